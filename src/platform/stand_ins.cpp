/*
 * Turns a comma-separated list of words into settings and builds the factories that give a boot
 * its rewarded video and its video service. Each word in kWords carries its own small function
 * that changes one setting, and parseServiceWords applies them in order. The rewarded video takes
 * its behaviour when it is made and runs on two chained timers. The video service looks at the
 * app's options when a load completes and makes a player, which records a film from the module's
 * catalogue, follows the host clock and shows the film's engine inside a clip.
 */
#include "platform/stand_ins.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine.h"
#include "platform/film.h"
#include "platform/log.h"

namespace tw::platform {
namespace {

// --- the words of --services -----------------------------------------------------------------

constexpr std::array kWords{
    ServiceWord{"video-fails", "the rewarded video ends without success",
                [](StandInSettings& s) { s.rewarded = RewardedBehaviour::Fails; }},
    ServiceWord{"no-video", "no rewarded video is ever available",
                [](StandInSettings& s) { s.rewarded = RewardedBehaviour::NoVideo; }},
    ServiceWord{"video-unsupported", "the rewarded-video service does not run on this device",
                [](StandInSettings& s) { s.rewarded = RewardedBehaviour::Unsupported; }},
    ServiceWord{"player-offline", "the walkthrough's video player never becomes ready",
                [](StandInSettings& s) { s.playerOffline = true; }},
};

// --- rewarded video ----------------------------------------------------------------------------

class StandInRewarded final : public RewardedVideo {
public:
    // The behaviour is copied, so one object behaves the same for its whole life.
    StandInRewarded(Engine& engine, RewardedBehaviour behaviour) : engine_(engine), behaviour_(behaviour) {}
    ~StandInRewarded() override { engine_.cancel(pending_); }

    bool supported() const override { return behaviour_ != RewardedBehaviour::Unsupported; }
    void configure(std::string_view version, std::string_view appId, std::string_view zoneId) override {
        trace("REWARDED", "configure version " + std::string(version) + ", application " + std::string(appId) +
                              ", zone " + std::string(zoneId));
        zone_ = zoneId;
    }
    bool videoAvailable(std::string_view zoneId) const override {
        return supported() && behaviour_ != RewardedBehaviour::NoVideo && zoneId == zone_;
    }
    void show(std::string_view zoneId) override {
        trace("REWARDED", "show the video of zone " + std::string(zoneId));
        // pending_ covers the wait for the start and then the video itself, so a second show
        // meanwhile is only traced.
        if (!videoAvailable(zoneId) || engine_.pending(pending_)) return;
        const bool success = behaviour_ == RewardedBehaviour::Plays;
        // A delay of 0 still goes through the engine's timers, so started_ runs after show has
        // returned.
        pending_ = engine_.after(0, [this, success](Engine& e) {
            if (started_) started_();
            pending_ = e.after(kStandInVideoMs, [this, success](Engine&) {
                trace("REWARDED", success ? "the video played to its end" : "the video stopped before its end");
                if (finished_) finished_(success);
            });
        });
    }
    void onStarted(std::function<void()> handler) override { started_ = std::move(handler); }
    void onFinished(std::function<void(bool)> handler) override { finished_ = std::move(handler); }

private:
    Engine& engine_;
    RewardedBehaviour behaviour_;
    std::string zone_;
    TimerId pending_;
    std::function<void()> started_;
    std::function<void(bool)> finished_;
};

// --- the video player ------------------------------------------------------------------------

/// A film is held at 30 pictures a second of the player's clock while it plays.
constexpr double kPictureMs = 1000.0 / 30;
/// The film stays on its last moment this long, so the end can be seen.
constexpr double kFilmTailMs = 2000;
/// The stand-in initialises and becomes ready this long after it was asked to, on the game clock.
constexpr double kLoadMs = 100;

// Plays one film at a time. play, seekTo and pause keep baseMs_ and sinceMs_ so that positionMs
// can work out the time whenever asked; ticks only redraw and notice the end, so a late tick drops
// pictures without slowing the film.
class StandInPlayer final : public VideoPlayer {
public:
    StandInPlayer(Engine& host, const App& app, bool offline) : host_(host), app_(app), offline_(offline) {}
    // The timers call back into this object, and the host shows an engine that belongs to film_;
    // both ties are cut before the members go.
    ~StandInPlayer() override {
        host_.cancel(ticker_);
        host_.cancel(ready_);
        host_.setInset(clip_, nullptr, {});
    }

    /// The player raises "onReady" once it has been placed and subscribed to.
    void becomeReady() {
        if (offline_) return;
        ready_ = host_.after(kLoadMs, [this](Engine&) { raise(PlayerEvent::Ready, "{\"target\":\"player\"}"); });
    }

    void on(PlayerEvent event, std::function<void(const std::string&)> handler) override {
        handlers_[static_cast<std::size_t>(event)] = std::move(handler);
    }
    void placeInto(ClipId clip) override {
        host_.setInset(clip_, nullptr, {});
        clip_ = clip;
        show();
    }
    void cueVideoById(std::string_view videoId) override {
        trace("VIDEO", "cue video " + std::string(videoId));
        stopTicker();
        film_.reset();
        const auto& videos = app_.module().videos;
        // The first entry with this id wins; an id not in the catalogue ends in an Error event
        // with no film cued.
        const auto found = std::find_if(videos.begin(), videos.end(), [&](const auto& v) { return v.first == videoId; });
        if (found == videos.end()) {
            raise(PlayerEvent::Error, "no video " + std::string(videoId));
            return;
        }
        auto made = Film::record(app_, found->second, kFilmTailMs);
        if (auto* e = std::get_if<std::string>(&made)) {
            raise(PlayerEvent::Error, *e);
            return;
        }
        film_ = std::move(std::get<std::unique_ptr<Film>>(made));
        baseMs_ = 0;
        setState(PlayerState::Cued);
        raise(PlayerEvent::QualityChange, "medium");
        show();
    }
    void setSize(double width, double height) override {
        width_ = width;
        height_ = height;
        show();
    }
    void play() override {
        if (!film_ || state_ == PlayerState::Playing) return;
        // Playing again after the end starts over; from Paused or Cued it goes on from baseMs_.
        if (state_ == PlayerState::Ended) baseMs_ = 0;
        sinceMs_ = host_.now();
        ticker_ = host_.every(kPictureMs, [this](Engine&) { onPicture(); });
        setState(PlayerState::Playing);
        show();
    }
    void pause() override {
        if (!film_ || state_ != PlayerState::Playing) return;
        // positionMs must run before the state changes: with baseMs_ 2000, played from 10000 to
        // 10500 ms on the host clock, it stores 2500, but in the Paused state it would give 2000
        // back.
        baseMs_ = positionMs();
        stopTicker();
        setState(PlayerState::Paused);
    }
    void stop() override {
        if (!film_) return;
        stopTicker();
        baseMs_ = 0;
        setState(PlayerState::Cued);
        show();
    }
    void seekTo(double seconds) override {
        if (!film_) return;
        // For a film of 60000 ms, 12.5 seconds gives 12500, 90 gives 60000 and -1 gives 0.
        baseMs_ = std::clamp(seconds * 1000, 0.0, film_->durationMs());
        sinceMs_ = host_.now();
        show();
    }
    double duration() const override { return film_ ? film_->durationMs() / 1000 : 0; }
    double currentTime() const override { return film_ ? positionMs() / 1000 : 0; }
    PlayerState state() const override { return state_; }

    /// The copy of the game at the moment shown (tests).
    const Film* film() const { return film_.get(); }

private:
    double positionMs() const {
        const double at = state_ == PlayerState::Playing ? baseMs_ + host_.now() - sinceMs_ : baseMs_;
        return std::clamp(at, 0.0, film_->durationMs());
    }

    void onPicture() {
        if (positionMs() >= film_->durationMs()) {
            // Fixes the time at the end before leaving Playing; baseMs_ still holds the moment of
            // the last start or seek.
            baseMs_ = film_->durationMs();
            stopTicker();
            setState(PlayerState::Ended);
        }
        show();
    }

    /// Brings the film to the player's time and shows it in the clip.
    void show() {
        // Cueing and placing may come in either order: whichever comes second finds both and
        // draws.
        if (!film_ || !host_.valid(clip_)) return;
        const double at = positionMs();
        if (film_->restartsFor(at)) host_.setInset(clip_, nullptr, {});  // its engine is about to go
        // Skips the work when the film already stands at this moment, as when only the size
        // changed.
        if (at != film_->shownAt() || film_->engine() == nullptr) film_->showAt(at);
        host_.setInset(clip_, film_->engine(), Rect{0, 0, width_, height_});
    }

    void stopTicker() {
        host_.cancel(ticker_);
        ticker_ = {};
    }
    void setState(PlayerState s) {
        if (s == state_) return;
        state_ = s;
        raise(PlayerEvent::StateChange, std::to_string(static_cast<int>(s)));
    }
    // Calls the handler at once, inside the method that caused the event; an event without a
    // handler is dropped.
    void raise(PlayerEvent event, const std::string& data) {
        if (const auto& h = handlers_[static_cast<std::size_t>(event)]) h(data);
    }

    Engine& host_;
    const App& app_;
    bool offline_;
    ClipId clip_;
    double width_ = 640;
    double height_ = 360;
    std::unique_ptr<Film> film_;
    PlayerState state_ = PlayerState::Unstarted;
    double baseMs_ = 0;   ///< the film's moment when the player last started, paused or sought
    double sinceMs_ = 0;  ///< the host's time then
    TimerId ticker_;
    TimerId ready_;
    std::array<std::function<void(const std::string&)>, 4> handlers_;
};

class StandInService final : public VideoService {
public:
    StandInService(Engine& engine, const App& app) : engine_(engine), app_(app) {}
    ~StandInService() override { engine_.cancel(loading_); }

    void loadPlayer(std::string_view path, std::string_view query,
                    std::function<void(std::unique_ptr<VideoPlayer>)> initialised) override {
        trace("VIDEO", "load the player " + std::string(path) + "?" + std::string(query));
        engine_.cancel(loading_);
        loading_ = engine_.after(kLoadMs, [this, initialised = std::move(initialised)](Engine& e) {
            auto player = std::make_unique<StandInPlayer>(e, app_, app_.options().standIns.playerOffline);
            // The pointer is moved into the callback, so a reference is kept for becomeReady. The
            // receiver must still own the player when it returns; Ready follows kLoadMs later,
            // after it has placed the player and subscribed.
            StandInPlayer& p = *player;
            initialised(std::move(player));
            p.becomeReady();
        });
    }

private:
    Engine& engine_;
    const App& app_;
    TimerId loading_;
};

}  // namespace

std::string_view playerEventName(PlayerEvent event) {
    switch (event) {
    case PlayerEvent::Ready: return "onReady";
    case PlayerEvent::Error: return "onError";
    case PlayerEvent::StateChange: return "onStateChange";
    case PlayerEvent::QualityChange: return "onPlaybackQualityChange";
    }
    return "";
}

// The span points at a constant table, so it stays valid for the whole run.
std::span<const ServiceWord> serviceWords() { return kWords; }

// Cuts one word off the front of the list at a time and applies it. An empty list gives the
// default settings, and of two words for the same setting the later wins: "video-fails,no-video"
// ends as NoVideo. Spaces are not trimmed, so " no-video" is an unknown word.
std::variant<StandInSettings, std::string> parseServiceWords(std::string_view list) {
    StandInSettings settings;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view word = list.substr(0, comma);
        // Without a comma this was the last word, and the emptied list ends the loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        // Lets doubled, leading and trailing commas pass: "no-video,," holds one word.
        if (word.empty()) continue;
        const auto found = std::find_if(kWords.begin(), kWords.end(), [&](const ServiceWord& w) { return w.word == word; });
        if (found == kWords.end()) {
            // One unknown word rejects the whole list; settings already applied are discarded.
            std::string known;
            for (const ServiceWord& w : kWords) known += (known.empty() ? "" : ", ") + std::string(w.word);
            return "--services: unknown word \"" + std::string(word) + "\" (the words are " + known + ")";
        }
        found->apply(settings);
    }
    return settings;
}

std::unique_ptr<RewardedVideo> standInRewardedVideo(Engine& engine, RewardedBehaviour behaviour) {
    return std::make_unique<StandInRewarded>(engine, behaviour);
}

Outside standIns(const App& app) {
    Outside o;
    // Read when the factory is called, not when standIns is, so each new rewarded video takes the
    // options of that moment.
    o.rewardedVideo = [&app](Engine& e) { return standInRewardedVideo(e, app.options().standIns.rewarded); };
    o.videoService = [&app](Engine& e) { return std::make_unique<StandInService>(e, app); };
    return o;
}

}  // namespace tw::platform
