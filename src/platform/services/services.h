// The outside services of the device, as the platform offers them to the game: advertising,
// push notifications, the rating prompt, opening an address, the rewarded video and the video
// player (one narrow interface each, in this folder). The game reaches all six through
// Engine::services(). This build has local stand-ins for all of them, made with the engine and
// playing the conditions it is given (conditions.h); what a player could see of them
// (a banner shown, an interstitial ready, a page opened) is read through observe(), which the
// scenario runner's `expect service` uses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/ads.h"
#include "platform/services/browser.h"
#include "platform/services/conditions.h"
#include "platform/services/push.h"
#include "platform/services/rating.h"
#include "platform/services/rewarded.h"
#include "platform/services/video.h"

namespace tw::platform {

class OutsideServices {
public:
    OutsideServices(Engine& engine, ServiceConditions conditions, FilmSource films);
    OutsideServices(const OutsideServices&) = delete;
    OutsideServices& operator=(const OutsideServices&) = delete;

    Advertising& advertising() { return ads_; }
    Push& push() { return push_; }
    RatingPrompt& rating() { return rating_; }
    Browser& browser() { return browser_; }
    RewardedVideo& rewardedVideo() { return rewarded_; }
    VideoService& videoService() { return *video_; }

    /// The stand-ins themselves, for tests that play the outside world's side.
    LocalAdvertising& localAdvertising() { return ads_; }
    LocalPush& localPush() { return push_; }
    LocalRatingPrompt& localRating() { return rating_; }
    LocalBrowser& localBrowser() { return browser_; }
    LocalRewardedVideo& localRewardedVideo() { return rewarded_; }

    const ServiceConditions& conditions() const { return conditions_; }

    /// What can be seen of the services, by key (observeKeys()); nothing for an unknown key.
    std::optional<std::string> observe(std::string_view key) const;
    /// The keys observe() answers, with their values, for messages and the README.
    static std::string_view observeKeys();

private:
    ServiceConditions conditions_;
    LocalAdvertising ads_;
    LocalPush push_;
    LocalRatingPrompt rating_;
    LocalBrowser browser_;
    LocalRewardedVideo rewarded_;
    std::unique_ptr<VideoService> video_;
};

}  // namespace tw::platform
