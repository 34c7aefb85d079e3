/*
 * Plays an advertising network on the game clock, with one state for the banner and one for the
 * interstitial. A request moves its state to Loading and schedules an answer, which reads the
 * conditions and ends in an ad or a failure. Listener events go through raiseLater, so a handler
 * never runs inside the call that caused it. init has to come first: until then requests are only
 * counted and traced. Scheduled answers hold this object's address, so it must outlive them.
 */
#include "platform/services/ads.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/events.h"

namespace tw::platform {
namespace {

constexpr std::string_view kTag = "AD NETWORK";

// Why an ad request fails under the conditions; "" when an ad comes.
std::string refusal(const ServiceConditions& c) {
    // The network is checked first, so with neither network nor fill the reason given is the
    // missing connection.
    if (!c.network) return "no network connection";
    if (!c.adFill) return "no fill: the network has no ad to give";
    return "";
}

}  // namespace

// These texts are also what OutsideServices::observe reports, so changing one changes the values
// that its readers compare with.
const char* toString(LocalAdvertising::Banner banner) {
    switch (banner) {
        case LocalAdvertising::Banner::Hidden: return "hidden";
        case LocalAdvertising::Banner::Loading: return "loading";
        case LocalAdvertising::Banner::Shown: return "shown";
    }
    return "";
}

const char* toString(LocalAdvertising::Interstitial interstitial) {
    switch (interstitial) {
        case LocalAdvertising::Interstitial::None: return "none";
        case LocalAdvertising::Interstitial::Loading: return "loading";
        case LocalAdvertising::Interstitial::Ready: return "ready";
        case LocalAdvertising::Interstitial::Showing: return "showing";
    }
    return "";
}

LocalAdvertising::LocalAdvertising(Engine& engine, const ServiceConditions& conditions)
    : engine_(engine), conditions_(conditions) {}

LocalAdvertising::~LocalAdvertising() = default;

bool LocalAdvertising::supported() const { return conditions_.supported; }

void LocalAdvertising::init(const std::string& bannerUnit, Listener listener) {
    if (!supported()) {
        trace(kTag, "not on this device: set-up ignored");
        return;
    }
    initialised_ = true;
    // Handlers are looked up when an event is raised and copied into the queue, so a second init
    // leaves events already queued with the old handlers.
    listener_ = std::move(listener);
    trace(kTag, "set up with banner unit " + bannerUnit);
}

void LocalAdvertising::showBannerBottomCenter() {
    // Counted before any check, so the total includes requests that are ignored.
    ++calls_.bannerRequests;
    if (!initialised_) {
        trace(kTag, "not set up: banner request ignored");
        return;
    }
    if (banner_ != Banner::Hidden) {
        trace(kTag, std::string("banner already ") + toString(banner_));
        return;
    }
    banner_ = Banner::Loading;
    const std::uint64_t request = ++bannerRequest_;
    trace(kTag, "banner (standard, bottom centre) requested");
    engine_.after(kLoadMs, [this, request](Engine&) {
        // The state alone can't expose an old answer. Ask at 0 ms (request 1), remove at 200
        // (number 2) and ask again at once (request 3): at 500 the state is Loading, but 1 is not
        // 3, so the banner shows only at 700.
        if (request != bannerRequest_ || banner_ != Banner::Loading) return;
        const std::string why = refusal(conditions_);
        if (!why.empty()) {
            banner_ = Banner::Hidden;
            trace(kTag, "banner failed: " + why);
            raiseLater(engine_, listener_.failedToReceive, why);
            return;
        }
        banner_ = Banner::Shown;
        trace(kTag, "banner shown");
        raiseLater(engine_, listener_.received);
    });
}

void LocalAdvertising::destroyBanner() {
    ++calls_.bannerRemovals;
    if (!initialised_) {
        trace(kTag, "not set up: banner removal ignored");
        return;
    }
    // Makes the answer to a pending request out of date, which is how a load is cancelled; the
    // scheduled call still runs but changes nothing.
    ++bannerRequest_;
    if (banner_ != Banner::Hidden) trace(kTag, "banner removed");
    banner_ = Banner::Hidden;
}

bool LocalAdvertising::loadInterstitial(const std::string& unit, bool showWhenLoaded) {
    ++calls_.interstitialLoads;
    if (!initialised_) {
        trace(kTag, "not set up: interstitial request ignored");
        // True means only that no earlier interstitial stood in the way; no event follows here.
        return true;
    }
    // Ready is not refused: a new load gives up the ad that was waiting, and if it fails none is
    // left.
    if (interstitial_ == Interstitial::Loading || interstitial_ == Interstitial::Showing) {
        trace(kTag, std::string("interstitial refused: one is still ") + toString(interstitial_));
        return false;
    }
    interstitial_ = Interstitial::Loading;
    const std::uint64_t request = ++interstitialRequest_;
    trace(kTag, "interstitial of unit " + unit + " loading");
    engine_.after(kLoadMs, [this, request, showWhenLoaded](Engine&) {
        if (request != interstitialRequest_ || interstitial_ != Interstitial::Loading) return;
        const std::string why = refusal(conditions_);
        if (!why.empty()) {
            interstitial_ = Interstitial::None;
            trace(kTag, "interstitial failed: " + why);
            raiseLater(engine_, listener_.failedToReceive, why);
            return;
        }
        interstitial_ = Interstitial::Ready;
        trace(kTag, "interstitial ready");
        raiseLater(engine_, listener_.received);
        // Runs after the state is Ready, which showInterstitial requires, and adds to
        // interstitialShows like a call from the game. Loaded at 0 ms, the ad shows at 500 and
        // closes at 600.
        if (showWhenLoaded) showInterstitial();
    });
    return true;
}

bool LocalAdvertising::interstitialReady() const { return interstitial_ == Interstitial::Ready; }

void LocalAdvertising::showInterstitial() {
    ++calls_.interstitialShows;
    // Needs no check of initialised_, since Ready is reached only through a load made after init.
    if (interstitial_ != Interstitial::Ready) {
        trace(kTag, "no interstitial ready: nothing shown");
        return;
    }
    interstitial_ = Interstitial::Showing;
    const std::uint64_t request = interstitialRequest_;
    trace(kTag, "interstitial shown");
    raiseLater(engine_, listener_.presentScreen);
    engine_.after(kInterstitialMs, [this, request](Engine&) {
        if (request != interstitialRequest_ || interstitial_ != Interstitial::Showing) return;
        interstitial_ = Interstitial::None;
        trace(kTag, "interstitial closed by the player");
        raiseLater(engine_, listener_.dismissScreen);
    });
}

void LocalAdvertising::tapBanner() {
    if (banner_ != Banner::Shown) return;
    trace(kTag, "banner tapped: the player leaves for the ad");
    raiseLater(engine_, listener_.leaveApplication);
}

}  // namespace tw::platform
