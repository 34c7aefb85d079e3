// Advertising, push notifications and the rating prompt, the shell's side. Made with the shell,
// it sets the three services up in that order; its operations are the shell's calls at the
// game's moments (the banner in play, interstitials around the intro, the rating page from every
// rate button). Every call writes a trace line and goes to the platform's service; on a device
// without the service it is still made, and does nothing.
#pragma once

#include <string_view>

#include "platform/engine/engine.h"

namespace tw::services {

/// The rating prompt as the player reads it.
struct RatingTexts {
    static constexpr std::string_view kTitle = "Rate This App";
    static constexpr std::string_view kMessage = "If you like this app, please rate it!";
    static constexpr std::string_view kRate = "Rate Now";
    static constexpr std::string_view kLater = "Ask Me Later";
    static constexpr std::string_view kNever = "Don't ask again";
};

class AdCalls {
public:
    /// Sets up advertising, push notifications and the rating prompt, in that order.
    explicit AdCalls(platform::Engine& engine);

    /// Set once the advertising set-up has run (supported or not).
    bool adIsVisible = false;

    void showAdBottomCenter();
    void destroyAd();
    void preloadInterstitialAd();
    void showPendingInterstitial();
    void showRatingsPageNow();

private:
    platform::Engine& engine_;
};

/// The operations for handlers that hold only the engine.
void preloadInterstitialAd(platform::Engine& engine);
void showRatingsPageNow(platform::Engine& engine);
/// The rate action: a rate button's pointer press.
void rateAction(platform::Engine& engine, const platform::PointerEvent& event);

}  // namespace tw::services
