/*
 * Answers the game's calls to the outside services with a trace line each and contacts no service.
 * The one call that touches the engine is armRateButton, which ties a button's press to rateNow,
 * so that press ends in a trace line too.
 */
#include "services/services.h"

#include "platform/controls.h"
#include "platform/log.h"

namespace tw::services {
namespace {

void rateNow(platform::Engine&, const platform::PointerEvent&) {
    platform::trace("RATE", "open the store's rating page");
}

}  // namespace

Services::Services(platform::Engine& engine) : engine_(engine) {
    // The order in which the shell sets up its services.
    platform::trace("ADS", "set up advertising");
    platform::trace("PUSH", "set up push notifications");
    platform::trace("RATE", "set up the rating prompt");
    platform::trace("REWARDED", "set up rewarded video");
}

void Services::preloadInterstitialAd() { platform::trace("ADS", "preload an interstitial"); }
void Services::showPendingInterstitial() { platform::trace("ADS", "show the preloaded interstitial"); }
void Services::showAdBottomCenter() { platform::trace("ADS", "show the bottom banner"); }
void Services::destroyAd() { platform::trace("ADS", "remove the bottom banner"); }

void Services::armRateButton(platform::ClipId button) {
    // rateNow is a free function that uses neither argument, so a press needs nothing from this
    // object.
    platform::armButton(engine_, button, platform::PointerEventType::Press, rateNow);
}

}  // namespace tw::services
