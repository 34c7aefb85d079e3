/*
 * Turns a comma-separated list of condition words into a ServiceConditions value and gives it to
 * the local advertising, push, rating and browser services. Each word changes the same value in
 * turn, so later words act on what earlier ones left. OutsideServices::observe then reads the
 * state of those services back as text, by key.
 */
#include "platform/services.h"

#include <array>

namespace tw::platform {
namespace {

// A word added here needs its branch in apply too; without one, the error text would list it as
// known while the parser refuses it.
constexpr std::array<ServiceConditionWord, 6> kWords{{
    {"normal", "every service works (the default)"},
    {"no-network", "the device has no network: ads, push registration and the rating page fail"},
    {"no-fill", "the advertising network has no ad to give"},
    {"no-notifications", "push notifications are not available on the device"},
    {"rating-prompt", "the rating service offers its prompt when the game is launched"},
    {"unsupported", "the device has none of the services: every call to them does nothing"},
}};

bool apply(std::string_view word, ServiceConditions& c) {
    // Resets every condition, so "no-fill,normal" leaves adFill true while "normal,no-fill" leaves
    // it false.
    if (word == "normal") c = {};
    else if (word == "no-network") c.network = false;
    else if (word == "no-fill") c.adFill = false;
    else if (word == "no-notifications") c.notifications = false;
    else if (word == "rating-prompt") c.ratingPrompt = true;
    else if (word == "unsupported") c.supported = false;
    else return false;
    return true;
}

}  // namespace

std::span<const ServiceConditionWord> serviceConditionWords() { return kWords; }

std::variant<ServiceConditions, std::string> parseServiceConditions(std::string_view list) {
    ServiceConditions c;
    std::size_t start = 0;
    // The <= lets an empty last word be seen: "no-fill," has size 8, the comma at 7 moves start to
    // 8, and the empty word there is refused, as an empty list is. After the last word start
    // becomes size + 1, which ends the loop.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view word = list.substr(start, comma - start);
        if (!apply(word, c)) {
            std::string known;
            for (const ServiceConditionWord& w : kWords) known += (known.empty() ? "" : ", ") + std::string(w.name);
            return "unknown service condition \"" + std::string(word) + "\" (one of: " + known + ")";
        }
        start = comma + 1;
    }
    return c;
}

OutsideServices::OutsideServices(Engine& engine, ServiceConditions conditions)
    : conditions_(conditions), ads_(engine, conditions_), push_(engine, conditions_), rating_(engine, conditions_),
      browser_(conditions_) {}

std::string_view OutsideServices::observeKeys() {
    return "banner (hidden, loading, shown), interstitial (none, loading, ready, showing), push (off, registering, "
           "registered, failed), rating_prompt (shown, none), last_address (the address opened last), and the "
           "counts banner_requests, banner_removals, interstitial_loads, interstitial_shows, rating_pages, addresses";
}

std::optional<std::string> OutsideServices::observe(std::string_view key) const {
    if (key == "banner") return toString(ads_.banner());
    if (key == "interstitial") return toString(ads_.interstitial());
    if (key == "banner_requests") return std::to_string(ads_.calls().bannerRequests);
    if (key == "banner_removals") return std::to_string(ads_.calls().bannerRemovals);
    if (key == "interstitial_loads") return std::to_string(ads_.calls().interstitialLoads);
    if (key == "interstitial_shows") return std::to_string(ads_.calls().interstitialShows);
    if (key == "push") return toString(push_.state());
    if (key == "rating_prompt") return rating_.promptShown() ? "shown" : "none";
    if (key == "rating_pages") return std::to_string(rating_.ratingPages());
    if (key == "addresses") return std::to_string(browser_.opened().size());
    // Empty text means that nothing has been opened; an unknown key gives nullopt instead.
    if (key == "last_address") return browser_.opened().empty() ? "" : browser_.opened().back();
    return std::nullopt;
}

}  // namespace tw::platform
