// The rewarded-video advertising service: a short advertisement the player chooses to watch for
// a reward. The game asks whether the service runs on this device, configures it once, asks
// whether a video is ready for a zone and shows it; the service tells when the video starts and
// when it finishes, with or without success. Its events come on the game's one thread, on the
// game clock, never inside the call that caused them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tw::platform {

class Engine;

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    virtual bool supported() const = 0;
    /// Once, before anything else is asked: the game's version ("1.0") and its identifiers.
    virtual void configure(std::string_view appVersion, std::string_view appId, std::string_view zoneId) = 0;
    virtual bool videoAvailable(std::string_view zoneId) const = 0;
    /// Starts the video of the zone; the started event follows, then the finished one.
    virtual void show(std::string_view zoneId) = 0;
    virtual void onStarted(std::function<void()> handler) = 0;
    /// success: the video was watched to its end.
    virtual void onFinished(std::function<void(bool success)> handler) = 0;
};

/// How the local stand-in behaves: a video is always ready and plays to its end, or the
/// failure rows a player can meet.
enum class RewardedBehaviour {
    Plays,        ///< started at once, finished with success after kStandInVideoMs
    Fails,        ///< started at once, finished without success after kStandInVideoMs
    NoVideo,      ///< supported, but no video is ever available
    Unsupported,  ///< the service does not run on this device
};

/// The stand-in's advertisement lasts this long on the game clock, in milliseconds.
inline constexpr double kStandInVideoMs = 3000;

/// The local stand-in, raising its events on the engine's clock and writing a trace line
/// ("REWARDED: ...") for every call.
std::unique_ptr<RewardedVideo> standInRewardedVideo(Engine& engine, RewardedBehaviour behaviour);

}  // namespace tw::platform
