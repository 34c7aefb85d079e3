/*
 * Simulates a rewarded video with two chained timers: show() schedules the start, and the start
 * schedules the finish kVideoMs later. Both use pending_, so one handle tells whether a video is
 * under way.
 */
#include "platform/services/rewarded.h"

#include "platform/engine/log.h"

namespace tw::platform {

LocalRewardedVideo::LocalRewardedVideo(Engine& engine, const ServiceConditions& conditions)
    : engine_(engine), conditions_(conditions) {}

// The timer callbacks capture this, so a waiting one must not outlive the object.
LocalRewardedVideo::~LocalRewardedVideo() { engine_.cancel(pending_); }

bool LocalRewardedVideo::supported() const {
    return conditions_.supported && conditions_.rewarded != RewardedBehaviour::Unsupported;
}

void LocalRewardedVideo::configure(std::string_view version, std::string_view appId, std::string_view zoneId) {
    trace("REWARDED", "configure version " + std::string(version) + ", application " + std::string(appId) +
                          ", zone " + std::string(zoneId));
    zone_ = zoneId;
}

bool LocalRewardedVideo::videoAvailable(std::string_view zoneId) const {
    return supported() && conditions_.network && conditions_.rewarded != RewardedBehaviour::NoVideo &&
           zoneId == zone_;
}

void LocalRewardedVideo::show(std::string_view zoneId) {
    trace("REWARDED", "show the video of zone " + std::string(zoneId));
    // videoAvailable() does not look at a running video, so that is checked separately; a refused
    // show() raises no event and is not counted.
    if (!videoAvailable(zoneId) || engine_.pending(pending_)) return;
    ++shows_;
    // Fixed when the video is shown; later changes to the conditions do not alter this result.
    const bool success = conditions_.rewarded == RewardedBehaviour::Plays;
    pending_ = engine_.after(0, [this, success](Engine& e) {
        if (started_) started_();
        pending_ = e.after(kVideoMs, [this, success](Engine&) {
            trace("REWARDED", success ? "the video played to its end" : "the video stopped before its end");
            if (finished_) finished_(success);
        });
    });
}

}  // namespace tw::platform
