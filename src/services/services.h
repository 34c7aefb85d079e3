// The outside services the game only calls, the shell's side: advertising, push notifications
// and the rating prompt (ads.h) and the store links (store_links.h); the walkthrough is
// walkthrough.h. Made with the shell, in the order of their set-up; the shell calls its
// operations by name.
#pragma once

#include "platform/engine/engine.h"
#include "services/ads.h"

namespace tw::services {

class Services {
public:
    /// Sets up advertising, push notifications and the rating prompt, in order (the walkthrough,
    /// made after it, sets up rewarded video).
    explicit Services(platform::Engine& engine);

    AdCalls ads;  ///< advertising, push and rating: set up first

    void preloadInterstitialAd() { ads.preloadInterstitialAd(); }
    void showPendingInterstitial() { ads.showPendingInterstitial(); }
    void showAdBottomCenter() { ads.showAdBottomCenter(); }
    void destroyAd() { ads.destroyAd(); }
    /// Makes a rate button open the store's rating page on press.
    void armRateButton(platform::ClipId button);

private:
    platform::Engine& engine_;
};

}  // namespace tw::services
