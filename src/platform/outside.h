// The outside services as the platform offers them to the game: the game asks the engine's
// outside() for each service it uses (a missing one is simply not there). The application
// gives every boot local stand-ins, whose behaviour is set per run: by tests through
// AppOptions::standIns and on the command line by `--services WORD,WORD` (the words of
// serviceWords()), so every failure a player can meet can be played here.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/rewarded.h"
#include "platform/video.h"

namespace tw::platform {

class Engine;

/// What the stand-ins do; the defaults are a world in which everything works.
struct StandInSettings {
    RewardedBehaviour rewarded = RewardedBehaviour::Plays;
    bool playerOffline = false;  ///< the video player loads but never becomes ready
};

/// One word of `--services`: its name, what it sets, and how.
struct ServiceWord {
    std::string_view word;
    std::string_view does;
    void (*apply)(StandInSettings& settings);
};

/// Every word `--services` takes.
std::span<const ServiceWord> serviceWords();

/// Parses "video-fails,player-offline"; fails naming the unknown word and the known ones.
std::variant<StandInSettings, std::string> parseServiceWords(std::string_view list);

struct Outside {
    std::function<std::unique_ptr<RewardedVideo>(Engine&)> rewardedVideo;
    std::function<std::unique_ptr<VideoService>(Engine&)> videoService;
};

}  // namespace tw::platform
