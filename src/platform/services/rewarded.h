// The rewarded-video advertising service: a short advertisement the player chooses to watch for
// a reward. The game asks whether the service runs on this device, configures it once, asks
// whether a video is ready for a zone and shows it; the service tells when the video starts and
// when it finishes, with or without success. Its events come on the game's one thread, on the
// game clock, never inside the call that caused them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/services/conditions.h"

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
    /// One handler each; a later one replaces it, an empty one removes it.
    virtual void onStarted(std::function<void()> handler) = 0;
    /// success: the video was watched to its end.
    virtual void onFinished(std::function<void(bool success)> handler) = 0;
};

/// The stand-in: a video is ready for the zone it was configured with unless the conditions say
/// otherwise (no network, no video, unsupported); shown, it starts on the next tick and finishes
/// kVideoMs later, with success unless the video fails. Writes a trace line ("REWARDED: ...")
/// for every call.
class LocalRewardedVideo final : public RewardedVideo {
public:
    /// The stand-in's advertisement lasts this long on the game clock, in milliseconds.
    static constexpr double kVideoMs = 3000;

    LocalRewardedVideo(Engine& engine, const ServiceConditions& conditions);
    ~LocalRewardedVideo() override;

    bool supported() const override;
    void configure(std::string_view appVersion, std::string_view appId, std::string_view zoneId) override;
    bool videoAvailable(std::string_view zoneId) const override;
    void show(std::string_view zoneId) override;
    void onStarted(std::function<void()> handler) override { started_ = std::move(handler); }
    void onFinished(std::function<void(bool)> handler) override { finished_ = std::move(handler); }

    /// Videos shown so far.
    int shows() const { return shows_; }

private:
    Engine& engine_;
    const ServiceConditions& conditions_;
    std::string zone_;
    TimerId pending_;
    int shows_ = 0;
    std::function<void()> started_;
    std::function<void(bool)> finished_;
};

}  // namespace tw::platform
