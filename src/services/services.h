// The outside services the game only calls: advertising (bottom banner, interstitials), the
// rating prompt (the walkthrough is walkthrough.h). Until each service is connected, its calls are
// local stand-ins that write a trace line, so tests and QA can see that the game made them.
#pragma once

#include "platform/engine.h"

namespace tw::services {

class Services {
public:
    /// Sets up advertising, push notifications, the rating prompt and rewarded video, in order.
    explicit Services(platform::Engine& engine);

    void preloadInterstitialAd();
    void showPendingInterstitial();
    void showAdBottomCenter();
    void destroyAd();
    /// Makes a rate button open the store's rating page on press.
    void armRateButton(platform::ClipId button);

private:
    platform::Engine& engine_;
};

}  // namespace tw::services
