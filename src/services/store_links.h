// The store links: the developer-page button, which opens the maker's page in the store, and the
// more-games panel, whose four game buttons open the store pages of the maker's other games and
// whose yes, no and rate buttons pop when pressed (the rate button also opens the rating page).
// Addresses are composed from the build settings alone (store_links_settings.h), every query
// value percent-encoded; nothing from the record or from input reaches them. Both clips stand on
// the title page and the final page.
#pragma once

#include <string>

#include "platform/engine/behaviour.h"

namespace tw::services {

/// The maker's developer page: its id and language in the query.
std::string developerPageAddress();
/// The store page of the game of button b<game>, 1 to 4; "" for any other number.
std::string gamePageAddress(int game);

/// The behaviours "developer_page" and "more_games".
void registerStoreLinkBehaviours(platform::BehaviourRegistry& registry);

}  // namespace tw::services
