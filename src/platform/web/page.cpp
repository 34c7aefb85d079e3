// The page's loop: SDL's canvas and events, the pacing shared with the window, the background.
#include "platform/web/page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/draw/render.h"
#include "platform/runner/recorder.h"
#include "platform/runner/scenario.h"
#include "platform/web/storage.h"
#include "platform/draw/window.h"

namespace tw::platform {

namespace {

constexpr int kMaxCatchUpTicks = 5;
/// Browsers draw at most once per display refresh; at least this often is assumed.
constexpr double kRefreshMs = 1000.0 / 60;

EM_JS(void, showFailure, (const char* message), {
    if (Module.twFail) Module.twFail(UTF8ToString(message));
});
EM_JS(void, firstFrameShown, (), {
    if (Module.twFirstFrame) Module.twFirstFrame();
});
EM_JS(void, screenShown, (const char* label), {
    if (Module.twScreenShown) Module.twScreenShown(UTF8ToString(label));
});
EM_JS(void, keepScreenOn, (int on), {
    if (Module.twKeepAwake) Module.twKeepAwake(on !== 0);
});
EM_JS(void, wakeSet, (double at, int wakes), {
    Module.twWakeAt = at;
    Module.twWakes = wakes;
});
/// The processor the page reports to the game (page.js: the browser's own word where it gives one,
/// else a phone's or tablet's system is taken for ARM, as nearly all are).
EM_JS(int, onArm, (), { return Module.twArch === 'ARM' ? 1 : 0; });
EM_JS(int, pageHidden, (), { return document.visibilityState === 'hidden' ? 1 : 0; });
/// A trace line, for developers: page.js puts it at the console's debug level (its log with ?trace).
EM_JS(void, traceToPage, (const char* line), {
    if (Module.twTrace) Module.twTrace(UTF8ToString(line));
});
/// The page was opened with ?record: the session is recorded, to be saved from the pause cover.
EM_JS(int, recordAsked, (), { return Module.twRecord ? 1 : 0; });
EM_JS(void, pauseShown, (int shown), {
    if (Module.twPauseShown) Module.twPauseShown(shown !== 0);
});

/// setTimeout takes a signed 32-bit count of milliseconds: a longer wait is taken in parts.
constexpr double kLongestWaitMs = 2.0e9;
constexpr double kNever = std::numeric_limits<double>::infinity();

struct Page {
    std::unique_ptr<App> app;
    SDL_Window* window = nullptr;
    std::unique_ptr<Renderer> renderer;
    LoopPacing pacing;
    PointerRouter router;
    SDL_Cursor* hand = nullptr;
    SDL_Cursor* arrow = nullptr;
    bool handShown = false;
    bool pointerShown = true;
    long timer = 0;           ///< the pending wake, 0 when none
    double timerAt = kNever;  ///< when it falls, on emscripten_get_now()'s clock
    int wakes = 0;            ///< turns run since the start (benchmarks count them)
    bool background = false;
    bool shownFirst = false;
    std::string shownScreen;  ///< the top-level clip's label in the latest frame presented
    int awake = -1;           ///< the screen kept on (1) or not (0) as last told to the page
    std::string answer;       ///< what tw_web_check and tw_web_locate hand back, kept until the next call
    /// With ?record: the session so far, as a script (recorder.h), and the recorder writing it.
    std::unique_ptr<std::string> recording;
    std::unique_ptr<SessionRecorder> recorder;
    std::unique_ptr<Screenshotter> pictures;  ///< draws the picture whose checksum ends the recording
    int pauseOnScreen = -1;   ///< the pause cover shown (1) or not (0) as last told to the page

    explicit Page(std::unique_ptr<App> a) : app(std::move(a)), pacing(app->engine()->tickMs(), kRefreshMs, kMaxCatchUpTicks) {}

    StageMapping mapping() const {
        StageMapping m;
        m.gameWidth = app->content().width;
        m.gameHeight = app->content().height;
        SDL_GetWindowSize(window, &m.windowWidth, &m.windowHeight);
        return m;
    }

    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            pacing.invalidate();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                pacing.invalidate();
            }
            return;
        default:
            router.handle(*app->engine(), event, mapping());
            return;
        }
    }

    void syncPointer() {
        Engine& e = *app->engine();
        const bool wantHand = e.wantsHandCursor(e.pointer());
        if (wantHand != handShown) {
            SDL_SetCursor(wantHand ? hand : arrow);
            handShown = wantHand;
        }
        const bool shown = e.systemPointerVisible();
        if (shown != pointerShown) {
            SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
            pointerShown = shown;
        }
    }

    /// Keeps the browser's screen on while the game asks for it (the page holds the lock
    /// only while it shows; page.js takes it again when the page comes back).
    void syncAwake() {
        const int on = app->engine()->keepAwake() ? 1 : 0;
        if (on == awake) return;
        awake = on;
        keepScreenOn(on);
    }

    /// With a recording, tells the page whether the pause cover shows, where the page offers
    /// the recording for saving.
    void syncPause() {
        if (!recorder || app->module().pauseCover.empty()) return;
        Engine& e = *app->engine();
        const ClipId cover = e.find(e.root(), app->module().pauseCover);
        const int shown = e.valid(cover) && e.shown(cover) ? 1 : 0;
        if (shown == pauseOnScreen) return;
        pauseOnScreen = shown;
        pauseShown(shown);
    }

    /// The recording as it stands, its end checks the game's state now (the ticks the loop is
    /// sleeping through run first).
    std::string recordingNow() {
        if (!recorder) return "";
        if (!background) pacing.catchUp(*app, emscripten_get_now());
        const PictureSumFn sum = [this](App& a, std::string& error) -> std::optional<std::string> {
            auto drawn = pictures->pixels(a);
            if (auto* e = std::get_if<std::string>(&drawn)) {
                error = *e;
                return std::nullopt;
            }
            return pictureChecksum(a.content().width, a.content().height, std::get<std::vector<std::uint32_t>>(drawn));
        };
        return *recording + recorder->endChecks(sum);
    }

    void presented(Engine& engine) {
        if (!shownFirst) {
            shownFirst = true;
            firstFrameShown();
        }
        const std::string_view label = engine.currentLabel(engine.root());
        if (label != shownScreen) {
            shownScreen = label;
            screenShown(shownScreen.c_str());
        }
    }

    /// One turn, when the loop wakes: the ticks slept through (before the events that woke it,
    /// as if the loop had woken for each), the events waiting, the ticks due, a frame if the
    /// picture changed; then the store's flushes copied out and the next wake set: at the next
    /// tick with work, or none at all while nothing is due until input, a resize or the page
    /// showing again wakes the loop.
    void turn() {
        timer = 0;
        timerAt = kNever;
        ++wakes;
        wakeSet(timerAt, wakes);
        if (background || !app->running()) return;
        if (pacing.catchUp(*app, emscripten_get_now())) {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0) handle(event);
        }
        const auto wake = pacing.turn(*app, emscripten_get_now(), true, [this](Engine& engine) {
            renderer->draw(engine);
            renderer->present();
            presented(engine);
        });
        web::persist();
        if (!wake) return;
        syncPointer();
        syncAwake();
        syncPause();
        schedule(*wake);
    }

    /// Wakes the loop at a time on emscripten_get_now()'s clock, or sooner when already due;
    /// +infinity sets no wake.
    void schedule(double at) {
        if (timer != 0) {
            if (timerAt <= at) return;
            emscripten_clear_timeout(timer);
            timer = 0;
            timerAt = kNever;
        }
        if (at < kNever) {
            const double delay = std::clamp(std::ceil(at - emscripten_get_now()), 0.0, kLongestWaitMs);
            // A wait cut short wakes to a turn with nothing due, which sets the rest.
            timerAt = at;
            timer = emscripten_set_timeout([](void* self) { static_cast<Page*>(self)->turn(); }, delay, this);
        }
        wakeSet(timerAt, wakes);
    }

    void wakeNow() { schedule(emscripten_get_now()); }

    void toBackground(bool back) {
        if (back == background || !app->running()) return;
        background = back;
        if (back) {
            router.cancel(*app->engine());
            app->deactivate();
            web::persist(true);
            if (timer != 0) emscripten_clear_timeout(timer);
            timer = 0;
            timerAt = kNever;
            wakeSet(timerAt, wakes);
        } else {
            pacing.reset(emscripten_get_now());  // the time in the back is not caught up
            pacing.invalidate();
            app->activate();
            wakeNow();
        }
    }
};

Page* page = nullptr;

}  // namespace

int runWebPage(const GameModule& module) {
    setTraceSink([](std::string_view line) { traceToPage(std::string(line).c_str()); });
    web::installStorage();
    AppOptions options;
    options.contentDir = "/content";
    options.saveDir = "/save";
    options.artPack = "/art/art.pack";
    options.architecture = onArm() != 0 ? "ARM" : "x86";
    auto loaded = App::load({module}, options);
    if (auto* error = std::get_if<std::string>(&loaded)) {
        showFailure(error->c_str());
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        showFailure((std::string("the canvas cannot be opened: ") + SDL_GetError()).c_str());
        return 2;
    }
    std::unique_ptr<App> app = std::move(std::get<std::unique_ptr<App>>(loaded));
    SDL_Window* window = SDL_CreateWindow(module.title.c_str(), 0, 0, app->content().width, app->content().height,
                                          SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        showFailure((std::string("the canvas cannot be opened: ") + SDL_GetError()).c_str());
        return 2;
    }
    const auto fonts = findDefaultFonts();
    if (auto* error = std::get_if<std::string>(&fonts)) {
        showFailure(error->c_str());
        return 2;
    }
    auto made = Renderer::forWindow(window, app->art(), std::get<FontFiles>(fonts));
    if (auto* error = std::get_if<std::string>(&made)) {
        showFailure(error->c_str());
        return 2;
    }
#ifdef TW_SOUND_DIR
    // The browser lets the audio start only at the first touch; until then the mixer plays into
    // a suspended context and the game's sound state goes on as if it were heard.
    app->setAudio(mixerAudio(app->content(), TW_SOUND_DIR));
#endif
    // With ?record the session is recorded from its boot, the record it opens included.
    std::unique_ptr<std::string> recording;
    std::unique_ptr<SessionRecorder> recorder;
    if (recordAsked() != 0) {
        recording = std::make_unique<std::string>();
        recorder = std::make_unique<SessionRecorder>(*app, [text = recording.get()](std::string_view t) { text->append(t); },
                                                     "the page");
    }
    app->boot();
    if (recorder) recorder->started();
    // Opening may have moved a damaged record aside: that reaches the browser's storage too.
    web::persist(true);
    page = new Page(std::move(app));  // lives as long as the page
    page->window = window;
    page->renderer = std::move(std::get<std::unique_ptr<Renderer>>(made));
    page->hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    page->arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (recorder) {
        page->recording = std::move(recording);
        page->recorder = std::move(recorder);
        page->pictures = std::make_unique<Screenshotter>(std::get<FontFiles>(fonts));
    }
    page->pacing.reset(emscripten_get_now());
    if (pageHidden() != 0) {
        page->background = true;
        page->app->deactivate();
    } else {
        page->app->activate();
        page->wakeNow();
    }
    return 0;
}

}  // namespace tw::platform

using tw::platform::page;

/// The canvas was letterboxed to width × height CSS pixels (page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void tw_web_resize(int width, int height) {
    if (page == nullptr) return;
    SDL_SetWindowSize(page->window, width, height);
    if (page->recorder) page->recorder->resized(width, height);
    page->pacing.invalidate();
    page->wakeNow();
}

/// A part of the art pack has landed beside its index (page.js): the pictures are looked for
/// again, and the next frame draws from the densest there are.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_web_art_arrived() {
    if (page == nullptr) return;
    page->app->art().refresh();
    page->pacing.invalidate();
    page->wakeNow();
}

/// The page was hidden or unloaded (1), or shows again (0).
extern "C" EMSCRIPTEN_KEEPALIVE void tw_web_background(int back) {
    if (page != nullptr) page->toBackground(back != 0);
}

/// Input arrived (page.js listens beside SDL): the loop runs now rather than at its next tick.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_web_wake() {
    if (page != nullptr && !page->background) page->wakeNow();
}

/// Runs scenario lines (no boot) on the running game: "" when they all pass, else the report.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_web_check(const char* lines) {
    using namespace tw::platform;
    if (page == nullptr) return "the game is not running";
    auto script = parseScript(lines, "page");
    if (auto* error = std::get_if<ScriptError>(&script)) {
        page->answer = error->describe();
        return page->answer.c_str();
    }
    // The game as it stands now: the ticks the loop is sleeping through run first.
    if (!page->background) page->pacing.catchUp(*page->app, emscripten_get_now());
    ScenarioRunner runner(*page->app);
    std::ostringstream out;
    page->answer = runner.run(std::get<Script>(script), out) == 0 ? std::string() : out.str();
    page->pacing.invalidate();
    page->wakeNow();
    return page->answer.c_str();
}

/// Where a target is, in game-area pixels ("x,y"), or why it cannot be aimed at ("! ...").
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_web_locate(const char* target) {
    using namespace tw::platform;
    if (page == nullptr || !page->app->running()) return "! the game is not running";
    const auto at = scenarioTargetPoint(*page->app->engine(), target);
    if (const auto* error = std::get_if<std::string>(&at)) {
        page->answer = "! " + *error;
    } else {
        const Point p = std::get<Point>(at);
        page->answer = std::to_string(p.x) + "," + std::to_string(p.y);
    }
    return page->answer.c_str();
}

/// The recorded session so far (?record), its end checks the game as it stands: "" when the page
/// records nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tw_web_recording() {
    if (page == nullptr) return "";
    page->answer = page->recordingNow();
    return page->answer.c_str();
}
