// What the outside world is like for the local stand-ins of the outside services: whether the
// device supports them, has a network, and whether the advertising network has an ad to give.
// The stand-ins play these conditions, so every failure the game must survive can be played in
// a test or from the command line (`--services no-fill,no-network`).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tw::platform {

struct ServiceConditions {
    bool supported = true;       ///< the device has the services at all
    bool network = true;         ///< the device reaches the network
    bool adFill = true;          ///< the advertising network has an ad for every request
    bool notifications = true;   ///< push notifications are available on the device
    bool ratingPrompt = false;   ///< the rating service offers its prompt when the game is launched

    bool operator==(const ServiceConditions&) const = default;
};

/// One condition word of the list: its name and what it plays.
struct ServiceConditionWord {
    std::string_view name;
    std::string_view does;
};

/// Every word a list may hold, in the order --help gives them.
std::span<const ServiceConditionWord> serviceConditionWords();

/// Reads a comma-separated list of condition words ("no-fill,no-network"); `normal` alone is
/// every service working. Fails naming the unknown word and the words there are.
std::variant<ServiceConditions, std::string> parseServiceConditions(std::string_view list);

}  // namespace tw::platform
