// What the outside world is like for the local stand-ins of the outside services: whether the
// device supports them and has a network, whether the advertising network has an ad to give,
// what the rewarded video does and whether the video player can be reached. The stand-ins play
// these conditions, so every failure the game must survive can be played in a test, from the
// command line (`--services no-fill,video-fails`) or from a script (`services LIST`): one table
// of words serves all three.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tw::platform {

/// What the rewarded video does when the game asks for it.
enum class RewardedBehaviour {
    Plays,        ///< started at once, finished with success after LocalRewardedVideo::kVideoMs
    Fails,        ///< started at once, finished without success after LocalRewardedVideo::kVideoMs
    NoVideo,      ///< supported, but no video is ever available
    Unsupported,  ///< the rewarded-video service alone does not run on this device
};

/// The defaults are a world in which everything works.
struct ServiceConditions {
    bool supported = true;       ///< the device has the services at all
    bool network = true;         ///< the device reaches the network
    bool adFill = true;          ///< the advertising network has an ad for every request
    bool notifications = true;   ///< push notifications are available on the device
    bool ratingPrompt = false;   ///< the rating service offers its prompt when the game is launched
    RewardedBehaviour rewarded = RewardedBehaviour::Plays;
    bool playerOffline = false;  ///< the video player loads but never becomes ready

    bool operator==(const ServiceConditions&) const = default;
};

/// One word of a list: its name, what it plays, and how it sets the conditions.
struct ServiceConditionWord {
    std::string_view name;
    std::string_view does;
    void (*apply)(ServiceConditions& conditions);
};

/// Every word a list may hold, in the order --help and the README give them.
std::span<const ServiceConditionWord> serviceConditionWords();

/// Reads a comma-separated list of words ("no-fill,no-network"), applied in order, so the last
/// word for a service counts; `normal` is every service working. Fails naming the unknown (or
/// empty) word and the words there are.
std::variant<ServiceConditions, std::string> parseServiceConditions(std::string_view list);

}  // namespace tw::platform
