#include "platform/services/services.h"

#include <algorithm>
#include <array>

namespace tw::platform {
namespace {

using C = ServiceConditions;

// Each word except "normal" changes one field, so words for different fields combine. The three
// words that set rewarded overwrite each other: "video-fails,no-video" leaves NoVideo. "normal"
// resets everything, including what earlier words in the list set.
constexpr std::array kWords{
    ServiceConditionWord{"normal", "every service works (the default)", [](C& c) { c = {}; }},
    ServiceConditionWord{"no-network",
                         "the device has no network: ads, push registration, the rating page, the rewarded video and "
                         "the video player fail",
                         [](C& c) { c.network = false; }},
    ServiceConditionWord{"no-fill", "the advertising network has no ad to give", [](C& c) { c.adFill = false; }},
    ServiceConditionWord{"no-notifications", "push notifications are not available on the device",
                         [](C& c) { c.notifications = false; }},
    ServiceConditionWord{"rating-prompt", "the rating service offers its prompt when the game is launched",
                         [](C& c) { c.ratingPrompt = true; }},
    ServiceConditionWord{"unsupported", "the device has none of the services: every call to them does nothing",
                         [](C& c) { c.supported = false; }},
    ServiceConditionWord{"video-fails", "the rewarded video ends without success",
                         [](C& c) { c.rewarded = RewardedBehaviour::Fails; }},
    ServiceConditionWord{"no-video", "no rewarded video is ever available",
                         [](C& c) { c.rewarded = RewardedBehaviour::NoVideo; }},
    ServiceConditionWord{"video-unsupported", "the rewarded-video service does not run on this device",
                         [](C& c) { c.rewarded = RewardedBehaviour::Unsupported; }},
    ServiceConditionWord{"player-offline", "the walkthrough's video player never becomes ready",
                         [](C& c) { c.playerOffline = true; }},
};

}  // namespace

// The span points into an array of static storage duration, so callers may keep it.
std::span<const ServiceConditionWord> serviceConditionWords() { return kWords; }

// Gives the conditions, or a message for the first unknown word, in which case nothing applied so
// far is returned. Words must match exactly, with no trimming of spaces.
std::variant<ServiceConditions, std::string> parseServiceConditions(std::string_view list) {
    ServiceConditions c;
    std::size_t start = 0;
    // The test is <= so that an empty last word is still examined: "no-fill," has size 8, start
    // becomes 8, and the empty word is rejected. An empty list is rejected in the same way.
    while (start <= list.size()) {
        // With no comma left, find() gives npos and min() turns it into the list's size. For
        // "no-network,no-video" (19 characters) the words end at 10 and 19; start then becomes 20
        // and the loop ends.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view word = list.substr(start, comma - start);
        const auto found =
            std::find_if(kWords.begin(), kWords.end(), [&](const ServiceConditionWord& w) { return w.name == word; });
        if (found == kWords.end()) {
            std::string known;
            for (const ServiceConditionWord& w : kWords) known += (known.empty() ? "" : ", ") + std::string(w.name);
            return "unknown word \"" + std::string(word) + "\" (one of: " + known + ")";
        }
        found->apply(c);
        start = comma + 1;
    }
    return c;
}

// The services are given the member conditions_, not the parameter, which is gone once the
// constructor returns. Members are initialised in the order the class declares them, so
// conditions_ must stay declared ahead of the services.
OutsideServices::OutsideServices(Engine& engine, ServiceConditions conditions, FilmSource films)
    : conditions_(conditions), ads_(engine, conditions_), push_(engine, conditions_), rating_(engine, conditions_),
      browser_(conditions_), rewarded_(engine, conditions_),
      video_(localVideoService(engine, conditions_, std::move(films))) {}

// Kept by hand beside observe(): a key added or renamed there has to be changed in this text too.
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
    // Before any address is opened this gives an empty string, which differs from the nullopt of
    // an unknown key.
    if (key == "last_address") return browser_.opened().empty() ? "" : browser_.opened().back();
    return std::nullopt;
}

}  // namespace tw::platform
