// The advertising network: a banner at the bottom of the screen and full-screen interstitials.
// The game only calls it and listens to its events; nothing it does is shown by the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/services/conditions.h"

namespace tw::platform {

class Engine;

class Advertising {
public:
    /// The network's events, raised on the game clock (never inside the call that caused them).
    struct Listener {
        std::function<void(Engine&, const std::string& reason)> failedToReceive;
        std::function<void(Engine&)> received;
        std::function<void(Engine&)> presentScreen;     ///< a full-screen ad covers the game
        std::function<void(Engine&)> dismissScreen;     ///< the player closed it
        std::function<void(Engine&)> leaveApplication;  ///< the player followed an ad out of the game
    };

    virtual ~Advertising() = default;
    virtual bool supported() const = 0;
    /// Sets the network up with the banner unit. Calls before it (or on a device without the
    /// network) do nothing.
    virtual void init(const std::string& bannerUnit, Listener listener) = 0;
    /// Asks for a standard banner, centred horizontally at the bottom. A banner asked for or
    /// shown already stays as it is.
    virtual void showBannerBottomCenter() = 0;
    /// Takes the banner away, or cancels the request for one.
    virtual void destroyBanner() = 0;
    /// Asks for an interstitial of the unit. False when refused at once: an earlier one is
    /// still loading or showing.
    virtual bool loadInterstitial(const std::string& unit, bool showWhenLoaded) = 0;
    virtual bool interstitialReady() const = 0;
    /// Shows the loaded interstitial; does nothing when none is ready.
    virtual void showInterstitial() = 0;
};

/// The stand-in: an ad arrives kLoadMs after it is asked for (when there is a network and a
/// fill). It draws nothing, so its interstitial is closed kInterstitialMs after it shows, as if
/// the player closed it at once.
class LocalAdvertising final : public Advertising {
public:
    static constexpr double kLoadMs = 500;
    static constexpr double kInterstitialMs = 100;

    enum class Banner { Hidden, Loading, Shown };
    enum class Interstitial { None, Loading, Ready, Showing };

    LocalAdvertising(Engine& engine, const ServiceConditions& conditions);
    ~LocalAdvertising() override;

    bool supported() const override;
    void init(const std::string& bannerUnit, Listener listener) override;
    void showBannerBottomCenter() override;
    void destroyBanner() override;
    bool loadInterstitial(const std::string& unit, bool showWhenLoaded) override;
    bool interstitialReady() const override;
    void showInterstitial() override;

    Banner banner() const { return banner_; }
    Interstitial interstitial() const { return interstitial_; }
    /// The calls the network has had, supported or not.
    struct Calls {
        int bannerRequests = 0;
        int bannerRemovals = 0;
        int interstitialLoads = 0;
        int interstitialShows = 0;
    };
    const Calls& calls() const { return calls_; }
    /// The player taps the banner and leaves the game for the ad (tests).
    void tapBanner();

private:
    Engine& engine_;
    const ServiceConditions& conditions_;
    bool initialised_ = false;
    Listener listener_;
    Banner banner_ = Banner::Hidden;
    Interstitial interstitial_ = Interstitial::None;
    Calls calls_;
    // Each request has a number; an answer that comes for an older one (the banner was removed
    // meanwhile) is dropped.
    std::uint64_t bannerRequest_ = 0;
    std::uint64_t interstitialRequest_ = 0;
};

const char* toString(LocalAdvertising::Banner banner);
const char* toString(LocalAdvertising::Interstitial interstitial);

}  // namespace tw::platform
