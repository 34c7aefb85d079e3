#include "services/services.h"

#include "platform/log.h"

namespace tw::services {
namespace {

void rateNow(platform::Engine&, const platform::PointerEvent&) {
    platform::trace("RATE", "open the store's rating page");
}

}  // namespace

void Services::preloadInterstitialAd() { platform::trace("ADS", "preload an interstitial"); }
void Services::showPendingInterstitial() { platform::trace("ADS", "show the preloaded interstitial"); }
void Services::showAdBottomCenter() { platform::trace("ADS", "show the bottom banner"); }
void Services::destroyAd() { platform::trace("ADS", "remove the bottom banner"); }

void Services::armRateButton(platform::ClipId button) {
    engine_.setHandCursor(button, true);
    engine_.setFocusExcluded(button, true);
    engine_.listen(button, platform::PointerEventType::Press, rateNow);
}

void Services::walk_fun(platform::Engine&, const platform::PointerEvent&) {
    platform::trace("WALKTHROUGH", "walkthrough button pressed");
}

}  // namespace tw::services
