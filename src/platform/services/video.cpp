#include "platform/services/video.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/runner/film.h"
#include "platform/engine/log.h"

namespace tw::platform {
namespace {

// --- the video player ------------------------------------------------------------------------

/// A film is held at 30 pictures a second of the player's clock while it plays.
constexpr double kPictureMs = 1000.0 / 30;
/// The film stays on its last moment this long, so the end can be seen.
constexpr double kFilmTailMs = 2000;
/// The stand-in initialises and becomes ready this long after it was asked to, on the game clock.
constexpr double kLoadMs = 100;

class StandInPlayer final : public VideoPlayer {
public:
    StandInPlayer(Engine& host, FilmSource films, bool offline)
        : host_(host), films_(std::move(films)), offline_(offline) {}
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
        if (!films_) {
            raise(PlayerEvent::Error, "no video " + std::string(videoId));
            return;
        }
        auto made = films_(videoId, kFilmTailMs);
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
        if (state_ == PlayerState::Ended) baseMs_ = 0;
        sinceMs_ = host_.now();
        ticker_ = host_.every(kPictureMs, [this](Engine&) { onPicture(); });
        setState(PlayerState::Playing);
        show();
    }
    void pause() override {
        if (!film_ || state_ != PlayerState::Playing) return;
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
            baseMs_ = film_->durationMs();
            stopTicker();
            setState(PlayerState::Ended);
        }
        show();
    }

    /// Brings the film to the player's time and shows it in the clip.
    void show() {
        if (!film_ || !host_.valid(clip_)) return;
        const double at = positionMs();
        if (film_->restartsFor(at)) host_.setInset(clip_, nullptr, {});  // its engine is about to go
        if (at != film_->shownAt() || film_->engine() == nullptr) film_->showAt(at);
        host_.setInset(clip_, film_->engine(), Rect{0, 0, width_, height_});
        showTouch(at);
    }

    /// The film's finger on the markers the clip holds, when it has them: "touch", a ring where
    /// the finger is (fading once it has lifted), and "trail1".."trailN", the points its drag
    /// passed, the newest at trail1. They are placed on the film's picture as the inset fits it.
    void showTouch(double at) {
        const ClipId ring = host_.child(clip_, "touch");
        if (!host_.valid(ring)) return;
        std::vector<ClipId> dots;
        for (int k = 1;; ++k) {
            const ClipId d = host_.child(clip_, "trail" + std::to_string(k));
            if (!host_.valid(d)) break;
            dots.push_back(d);
        }
        const std::optional<Touch> t = film_->touchAt(at);
        const Engine* copy = film_->engine();
        host_.setVisible(ring, t.has_value() && copy != nullptr);
        for (ClipId d : dots) host_.setVisible(d, false);
        if (!t || copy == nullptr) return;
        const double gw = copy->content().width;
        const double gh = copy->content().height;
        if (!(gw > 0 && gh > 0)) return;
        const double s = std::min(width_ / gw, height_ / gh);
        const double ox = (width_ - gw * s) / 2;
        const double oy = (height_ - gh * s) / 2;
        const auto place = [&](ClipId c, Point p) { host_.setPosition(c, ox + p.x * s, oy + p.y * s); };
        place(ring, t->at);
        host_.setAlpha(ring, t->down ? 1.0 : std::max(0.0, 1.0 - t->liftedMs / Film::kLiftShownMs));
        // The trail's points spread over the drag: every k-th from the newest.
        const std::size_t n = t->trail.size();
        if (dots.empty() || n == 0) return;
        const std::size_t step = std::max<std::size_t>(1, (n + dots.size() - 1) / dots.size());
        for (std::size_t k = 0; k < dots.size() && k * step < n; ++k) {
            place(dots[k], t->trail[n - 1 - k * step]);
            host_.setVisible(dots[k], true);
            host_.setAlpha(dots[k], 0.9 - 0.6 * static_cast<double>(k) / static_cast<double>(dots.size()));
        }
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
    void raise(PlayerEvent event, const std::string& data) {
        if (const auto& h = handlers_[static_cast<std::size_t>(event)]) h(data);
    }

    Engine& host_;
    FilmSource films_;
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
    StandInService(Engine& engine, const ServiceConditions& conditions, FilmSource films)
        : engine_(engine), conditions_(conditions), films_(std::move(films)) {}
    ~StandInService() override { engine_.cancel(loading_); }

    void loadPlayer(std::string_view path, std::string_view query,
                    std::function<void(std::unique_ptr<VideoPlayer>)> initialised) override {
        trace("VIDEO", "load the player " + std::string(path) + "?" + std::string(query));
        engine_.cancel(loading_);
        if (!conditions_.supported) {
            trace("VIDEO", "not on this device: the player never loads");
            return;
        }
        loading_ = engine_.after(kLoadMs, [this, initialised = std::move(initialised)](Engine& e) {
            const bool offline = conditions_.playerOffline || !conditions_.network;
            auto player = std::make_unique<StandInPlayer>(e, films_, offline);
            StandInPlayer& p = *player;
            initialised(std::move(player));
            p.becomeReady();
        });
    }

private:
    Engine& engine_;
    const ServiceConditions& conditions_;
    FilmSource films_;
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

std::unique_ptr<VideoService> localVideoService(Engine& engine, const ServiceConditions& conditions, FilmSource films) {
    return std::make_unique<StandInService>(engine, conditions, std::move(films));
}

}  // namespace tw::platform
