/*
 * Sets up advertising, push notifications and the rating prompt through the engine's services,
 * then passes the game's later requests on to them. Constructing AdCalls runs the three set-ups in
 * turn; each asks first whether its service can be used and otherwise traces that and returns, so
 * a device lacking one still gets the others. The services answer through callbacks, which trace
 * the event; closing an ad screen also loads the next interstitial. An interstitial therefore goes
 * round in a loop of preload, show and dismiss.
 */
#include "services/ads.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/services/services.h"
#include "services/ads_settings.h"

namespace tw::services {
namespace {

using platform::Engine;
using platform::trace;

// The conditions the rating service is given for offering its prompt, in its own order.
constexpr int kRatingConditions[3] = {0, 3, 0};

void setUpAdvertising(Engine& e) {
    platform::Advertising& ads = e.services().advertising();
    // Leaves before init, so on such a device no callback is handed over and no ad event is
    // traced.
    if (!ads.supported()) {
        trace("ADS", "set up advertising: not supported on this device");
        return;
    }
    trace("ADS", "set up advertising with banner unit " + std::string(settings::kBannerUnit));
    ads.init(std::string(settings::kBannerUnit),
             {.failedToReceive = [](Engine&, const std::string& reason) { trace("ADS", "failed to receive an ad: " + reason); },
              .received = [](Engine&) { trace("ADS", "ad received"); },
              .presentScreen = [](Engine&) { trace("ADS", "screen presented"); },
              .dismissScreen =
                  [](Engine& en) {
                      trace("ADS", "screen dismissed");
                      // Loads the next interstitial as soon as an ad screen closes, so that a
                      // later showPendingInterstitial can find one ready. This set-up does not
                      // request the first one itself; that takes a call to preloadInterstitialAd.
                      preloadInterstitialAd(en);
                  },
              .leaveApplication = [](Engine&) { trace("ADS", "leaving the application"); }});
}

void setUpPush(Engine& e) {
    platform::Push& push = e.services().push();
    // Both must hold: a device may support the service and still have notifications unavailable.
    if (!push.supported() || !push.notificationsAvailable()) {
        trace("PUSH", "set up push notifications: not available on this device");
        return;
    }
    trace("PUSH", "set up push notifications for application " + std::string(settings::kPushAppId));
    // Builds one tracing callback per event. The returned lambda keeps the pointer and not a copy
    // of the text, so `what` must outlive the service; the string literals passed below do.
    auto traced = [](const char* what) {
        return [what](Engine&, const std::string& data) { trace("PUSH", std::string(what) + ": " + data); };
    };
    push.init(std::string(settings::kPushAppId), std::string(settings::kPushSenderId), true,
              {.alertDismissed = traced("alert dismissed"),
               .foregroundNotification = traced("notification received in the foreground"),
               .resumedFromNotification = traced("application resumed from a notification"),
               .tokenRegistered = traced("device token registered"),
               .tokenFailed = traced("token registration failed")});
}

void setUpRating(Engine& e) {
    platform::RatingPrompt& rating = e.services().rating();
    if (!rating.supported()) {
        trace("RATE", "set up the rating prompt: not supported on this device");
        return;
    }
    trace("RATE", "set up the rating prompt for application " + std::string(settings::kRatingAppId));
    const platform::RatingPrompt::Texts texts{.title = std::string(RatingTexts::kTitle),
                                              .message = std::string(RatingTexts::kMessage),
                                              .rateButton = std::string(RatingTexts::kRate),
                                              .laterButton = std::string(RatingTexts::kLater),
                                              .neverButton = std::string(RatingTexts::kNever)};
    rating.create(std::string(settings::kRatingAppId), texts, kRatingConditions[0], kRatingConditions[1],
                  kRatingConditions[2],
                  {.rateChosen = [](Engine&) { trace("RATE", "rate chosen"); },
                   .laterChosen = [](Engine&) { trace("RATE", "later chosen"); },
                   .neverChosen = [](Engine&) { trace("RATE", "never chosen"); },
                   .networkUnavailable = [](Engine&) { trace("RATE", "network unavailable"); },
                   .promptDisplayed = [](Engine&) { trace("RATE", "prompt displayed"); }});
    // Reached only when the prompt is supported, and after create, so a launch is not reported to
    // a prompt that has not been set up. The listener captures nothing and takes the service from
    // the engine it is given.
    e.listenApp(platform::AppEvent::Invoke, [](Engine& en) {
        trace("RATE", "application launched");
        en.services().rating().applicationLaunched();
    });
}

}  // namespace

AdCalls::AdCalls(Engine& engine) : engine_(engine) {
    adIsVisible = true;
    // The set-ups use the engine's services at once, so these must be available before an AdCalls
    // is constructed.
    setUpAdvertising(engine);
    setUpPush(engine);
    setUpRating(engine);
}

void AdCalls::showAdBottomCenter() {
    trace("ADS", "show the bottom banner");
    engine_.services().advertising().showBannerBottomCenter();
}

void AdCalls::destroyAd() {
    trace("ADS", "remove the bottom banner");
    engine_.services().advertising().destroyBanner();
}

// The qualifier is needed: inside the class the bare name finds this member, which takes no
// argument, and the call would not compile.
void AdCalls::preloadInterstitialAd() { services::preloadInterstitialAd(engine_); }

void AdCalls::showPendingInterstitial() {
    platform::Advertising& ads = engine_.services().advertising();
    // When nothing is ready the request is dropped: it is neither queued nor turned into a load,
    // so the caller carries on without an ad and has to ask again later.
    if (!ads.interstitialReady()) {
        trace("ADS", "The interstitial is not yet preloaded!");
        return;
    }
    trace("ADS", "show the preloaded interstitial");
    ads.showInterstitial();
}

void AdCalls::showRatingsPageNow() { services::showRatingsPageNow(engine_); }

void preloadInterstitialAd(Engine& engine) {
    trace("ADS", "preload an interstitial");
    // A refused load is traced and not retried; the next attempt comes with the next call, from
    // the game or from a dismissed ad screen.
    if (!engine.services().advertising().loadInterstitial(std::string(settings::kInterstitialUnit), false)) {
        trace("ADS", "Can't load right now- did you wait for the old interstitial to finish?");
    }
}

void showRatingsPageNow(Engine& engine) {
    trace("RATE", "open the store's rating page");
    engine.services().rating().showRatingsPageNow();
}

// Has the shape of a pointer handler so that a button can take it directly; the event is ignored,
// and it does the same as AdCalls::showRatingsPageNow without needing an AdCalls.
void rateAction(Engine& engine, const platform::PointerEvent&) { showRatingsPageNow(engine); }

}  // namespace tw::services
