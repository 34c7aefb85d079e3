// The window and its loop: SDL video, events, cursors, screen saver and the tick pacing.
#include "platform/draw/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "platform/engine/log.h"

namespace tw::platform {

// --- pacing ----------------------------------------------------------------------------------

int TickPacer::due(double nowMs, std::uint64_t idle) {
    // Counted by division, so that waking at atMs(k) finds exactly k ticks due.
    const double behind = std::floor((nowMs - last_) / step_ + 1e-9);
    if (!(behind >= 1)) return 0;
    const double allowed = static_cast<double>(idle) + maxCatchUp_;
    const double run = std::min({behind, allowed, static_cast<double>(std::numeric_limits<int>::max())});
    // A stall: the ticks it swallowed are given up, keeping the phase of the step.
    if (behind > run) dropped_ += static_cast<std::uint64_t>(behind - run);
    last_ += behind * step_;
    return static_cast<int>(run);
}

bool LoopPacing::catchUp(App& app, double nowMs) {
    if (!app.running()) return false;
    std::uint64_t idle = 0;
    if (sleep_) {
        // The ticks before the first with work change nothing but the clock.
        const std::optional<std::uint64_t> untilDue = app.engine()->ticksUntilDue();
        idle = untilDue ? *untilDue - 1 : std::numeric_limits<std::uint64_t>::max();
    }
    const int due = ticks_.due(nowMs, idle);
    for (int i = 0; i < due && app.running(); ++i) app.engine()->tick();
    return app.running();
}

double LoopPacing::nextWorkMs(const Engine& engine) const {
    if (!sleep_) return ticks_.nextMs();
    const std::optional<std::uint64_t> untilDue = engine.ticksUntilDue();
    return untilDue ? ticks_.atMs(*untilDue) : std::numeric_limits<double>::infinity();
}

std::optional<double> LoopPacing::turn(App& app, double nowMs, bool visible,
                                       const std::function<void(Engine&)>& draw) {
    if (!catchUp(app, nowMs)) return std::nullopt;
    Engine& engine = *app.engine();
    const bool changed = stale_ || app.boots() != shownBoot_ || engine.revision() != shownRevision_;
    const double presentAt = lastPresentMs_ + refreshMs_;
    if (visible && changed && nowMs >= presentAt) {
        draw(engine);
        lastPresentMs_ = nowMs;
        shownBoot_ = app.boots();
        shownRevision_ = engine.revision();
        stale_ = false;
        ++presents_;
        return nextWorkMs(engine);
    }
    // A changed picture that must wait for its refresh wakes the loop then; nothing else
    // does before the next tick with work.
    return visible && changed ? std::min(nextWorkMs(engine), presentAt) : nextWorkMs(engine);
}

// --- pointer devices ---------------------------------------------------------------------------

bool PointerRouter::handle(Engine& engine, const SDL_Event& event, const StageMapping& mapping) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) return false;
        const Point at = mapping.fromWindow(b.x, b.y);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (source_ == Source::Finger) return false;
            source_ = Source::Mouse;
            engine.pointerPress(at);
        } else {
            if (source_ != Source::Mouse) return false;
            source_ = Source::None;
            engine.pointerRelease(at);
        }
        return true;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
        if (m.which == SDL_TOUCH_MOUSEID || source_ == Source::Finger) return false;
        engine.pointerMove(mapping.fromWindow(m.x, m.y));
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        if (f.touchId == SDL_MOUSE_TOUCHID) return false;
        const Point at = mapping.fromTouch(f.x, f.y);
        if (event.type == SDL_FINGERDOWN) {
            if (source_ != Source::None) return false;
            source_ = Source::Finger;
            touch_ = f.touchId;
            finger_ = f.fingerId;
            engine.pointerPress(at);
            return true;
        }
        if (source_ != Source::Finger || f.touchId != touch_ || f.fingerId != finger_) return false;
        if (event.type == SDL_FINGERMOTION) {
            engine.pointerMove(at);
        } else {
            source_ = Source::None;
            engine.pointerRelease(at);
        }
        return true;
    }
    default:
        return false;
    }
}

void PointerRouter::cancel(Engine& engine) {
    if (source_ == Source::None) return;
    source_ = Source::None;
    engine.cancelPointer();
}

std::optional<std::int64_t> PointerRouter::touchDevice() const {
    if (source_ != Source::Finger) return std::nullopt;
    return touch_;
}

void PointerRouter::fingersDown(Engine& engine, int count) {
    if (source_ == Source::Finger && count <= 0) cancel(engine);
}

bool openAddress(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        trace("APP", "cannot open \"" + url + "\": " + SDL_GetError());
        return false;
    }
    return true;
}

// --- the loop ------------------------------------------------------------------------------------

namespace {

constexpr int kMaxCatchUpTicks = 5;
constexpr int kDefaultRefreshHz = 60;

double clockMs() {
    static const double msPerCount = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) * msPerCount;
}

/// Sleeps until the time or the next event, whichever comes first. Rounded up to whole
/// milliseconds, so the loop does not wake just before the time and go round for nothing.
void waitUntil(double whenMs) {
    if (std::isinf(whenMs)) {
        SDL_WaitEvent(nullptr);
        return;
    }
    const double wait = whenMs - clockMs();
    // SDL takes an int of milliseconds: a wait of weeks is cut to about 24 days, then taken again.
    constexpr double kLongestWaitMs = 2.0e9;
    if (wait > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(std::min(wait, kLongestWaitMs))));
}

/// One refresh of the window's display: the least time between two presents, so the loop never
/// draws faster than the display shows, whether or not the present waits for the refresh (a
/// driver may claim vsync and not keep it). Counted from one draw's start to the next; with a
/// real vsync the present still meets every refresh while a frame takes less than one to draw.
double refreshMs(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : kDefaultRefreshHz;
    return 1000.0 / hz;
}

class Loop {
public:
    Loop(App& app, SDL_Window* window, Renderer& renderer, const WindowOptions& options)
        : app_(app), window_(window), renderer_(renderer), presented_(options.presented), woke_(options.woke), heard_(options.heard),
          pacing_(app.engine()->tickMs(), refreshMs(window), kMaxCatchUpTicks) {
        hand_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
        arrow_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    }
    ~Loop() {
        if (hand_ != nullptr) SDL_FreeCursor(hand_);
        if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    void run() {
        pacing_.reset(clockMs());
        syncSystem(*app_.engine(), true);
        while (app_.running()) {
            // The ticks slept through run before the events that woke the loop, as they would
            // have had the loop woken for each.
            if (!background_ && !pacing_.catchUp(app_, clockMs())) break;
            SDL_Event event;
            while (app_.running() && SDL_PollEvent(&event) != 0) handle(event);
            if (!app_.running()) break;
            if (background_) {
                // In the back the game's clock stands still and nothing is drawn; the next event
                // (coming to the front, quitting) wakes the loop.
                SDL_WaitEvent(nullptr);
                if (woke_) woke_();
                continue;
            }
            if (const auto device = router_.touchDevice()) {
                router_.fingersDown(*app_.engine(), SDL_GetNumTouchFingers(static_cast<SDL_TouchID>(*device)));
            }
            const auto wake = pacing_.turn(app_, clockMs(), !minimised_, [this](Engine& engine) {
                renderer_.draw(engine);
                renderer_.present();
                if (presented_) presented_(engine);
            });
            if (!wake) break;
            syncSystem(*app_.engine(), false);
            // No busy wait: sleep to the next tick with work, or to the refresh a changed
            // picture waits for, waking early for input; with nothing due, until input. While a
            // finger holds the pointer, each tick's look for a lost lift wakes it too.
            double wakeAt = *wake;
            if (router_.touchDevice()) wakeAt = std::min(wakeAt, clockMs() + app_.engine()->tickMs());
            waitUntil(wakeAt);
            if (woke_) woke_();
        }
    }

private:
    StageMapping mapping() const {
        StageMapping m;
        m.gameWidth = app_.content().width;
        m.gameHeight = app_.content().height;
        SDL_GetWindowSize(window_, &m.windowWidth, &m.windowHeight);
        return m;
    }

    void deactivate() {
        router_.cancel(*app_.engine());
        if (!active_) return;
        active_ = false;
        app_.deactivate();
    }

    void activate() {
        if (active_) return;
        active_ = true;
        app_.activate();
    }

    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
        if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            trace("APP", std::string("cannot change to ") + (full ? "a window" : "full screen") + ": " + SDL_GetError());
        }
    }

    /// Handles one event. What it changes in the game shows in the engine's revision; what
    /// the window loses (its contents, its size) is marked on the present pacer here.
    void handle(const SDL_Event& event) {
        if (heard_) heard_(event);
        Engine& engine = *app_.engine();
        switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            app_.quit();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            background_ = true;
            deactivate();
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            background_ = false;
            pacing_.reset(clockMs());  // the time spent in the back is not caught up
            lost();
            activate();
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            lost();
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                deactivate();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                activate();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                minimised_ = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_MAXIMIZED:
                minimised_ = false;
                lost();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                lost();
                break;
            default:
                break;
            }
            return;
        case SDL_KEYDOWN: {
            const SDL_Keysym& key = event.key.keysym;
            if (key.scancode == SDL_SCANCODE_AC_BACK) {
                engine.raise(AppEvent::Back);
                if (app_.running()) app_.quit();
                return;
            }
            const bool altEnter = (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
            if ((key.sym == SDLK_F11 || altEnter) && event.key.repeat == 0) toggleFullscreen();
            return;
        }
        default:
            router_.handle(engine, event, mapping());
            return;
        }
    }

    /// The window lost what it showed, or its surface went with a resize: the next frame is
    /// drawn and presented whole, even when the game's picture did not change.
    void lost() {
        renderer_.invalidate();
        pacing_.invalidate();
    }

    /// Brings the cursor, the pointer's visibility and the screen saver in line with the game.
    void syncSystem(const Engine& engine, bool force) {
        // The cursor can only change when the pointer moved or the picture did.
        const Point at = engine.pointer();
        if (force || at.x != cursorAt_.x || at.y != cursorAt_.y || engine.revision() != cursorRevision_) {
            cursorAt_ = at;
            cursorRevision_ = engine.revision();
            const bool hand = engine.wantsHandCursor(at);
            if (force || hand != hand_shown_) {
                SDL_SetCursor(hand ? hand_ : arrow_);
                hand_shown_ = hand;
            }
        }
        const bool pointerShown = engine.systemPointerVisible();
        if (force || pointerShown != pointer_shown_) {
            SDL_ShowCursor(pointerShown ? SDL_ENABLE : SDL_DISABLE);
            pointer_shown_ = pointerShown;
        }
        const bool awake = engine.keepAwake();
        if (force || awake != awake_) {
            if (awake) {
                SDL_DisableScreenSaver();
            } else {
                SDL_EnableScreenSaver();
            }
            awake_ = awake;
        }
    }

    App& app_;
    SDL_Window* window_;
    Renderer& renderer_;
    std::function<void(const Engine&)> presented_;
    std::function<void()> woke_;
    std::function<void(const SDL_Event&)> heard_;
    LoopPacing pacing_;
    PointerRouter router_;
    SDL_Cursor* hand_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
    Point cursorAt_;
    std::uint64_t cursorRevision_ = 0;
    bool active_ = false;
    bool background_ = false;
    bool minimised_ = false;
    bool hand_shown_ = false;
    bool pointer_shown_ = true;
    bool awake_ = false;
};

/// SDL's video subsystem for the life of the object.
class VideoSession {
public:
    VideoSession() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
    ~VideoSession() {
        if (ok_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace

bool invisibleVideoDriver(std::string_view chosen, const char* asked) {
    if (chosen != "offscreen" && chosen != "dummy") return false;
    return asked == nullptr || chosen != asked;
}

int runWindow(App& app, const FontFiles& fonts, std::ostream& err, const WindowOptions& options) {
    if (!app.running()) {
        err << "the game is not running: boot it before opening the window\n";
        return 2;
    }
    // The phone's back key reaches the game instead of closing the activity behind its back.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Going to the back must reach the loop at once so the store is flushed then: blocking
    // inside SDL until the return would leave the flush for later, or for never.
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    VideoSession video;
    const auto noWindow = [&err](const std::string& why) {
        err << "cannot open a window (" << why << "); without a display, run with --headless\n";
        return 2;
    };
    if (!video.ok()) return noWindow(SDL_GetError());
    // With no display at all, SDL quietly settles on a driver whose window nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (invisibleVideoDriver(driver ? driver : "", std::getenv("SDL_VIDEODRIVER"))) {
        return noWindow(std::string("no display: SDL fell back to its ") + driver + " driver");
    }

    const int w = options.width > 0 ? options.width : app.content().width;
    const int h = options.height > 0 ? options.height : app.content().height;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string title = options.title.empty() ? app.module().title : options.title;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (window == nullptr) return noWindow(SDL_GetError());

    int code = 0;
    {
        auto made = Renderer::forWindow(window, app.art(), fonts, options.present);
        if (auto* error = std::get_if<std::string>(&made)) {
            err << *error << "\n";
            code = 2;
        } else {
            Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
            Loop loop(app, window, renderer, options);
            loop.run();
        }
    }
    SDL_DestroyWindow(window);
    return code;
}

}  // namespace tw::platform
