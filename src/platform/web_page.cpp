// The page's loop: SDL's canvas and events, the pacing shared with the window, the background.
#include "platform/web_page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <sstream>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/scenario.h"
#include "platform/web_storage.h"
#include "platform/window.h"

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
EM_JS(int, pageHidden, (), { return document.visibilityState === 'hidden' ? 1 : 0; });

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
    double timerAt = 0;
    bool background = false;
    bool shownFirst = false;
    std::string answer;       ///< what tw_web_check and tw_web_locate hand back, kept until the next call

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

    /// One turn: the events waiting, the ticks due, a frame if the picture changed; then the
    /// store's flushes copied out and the next wake set.
    void turn() {
        timer = 0;
        if (background || !app->running()) return;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) handle(event);
        const auto wake = pacing.turn(*app, emscripten_get_now(), true, [this](Engine& engine) {
            renderer->draw(engine);
            renderer->present();
        });
        web::persist();
        if (!shownFirst && pacing.presents() > 0) {
            shownFirst = true;
            firstFrameShown();
        }
        if (!wake) return;
        syncPointer();
        schedule(*wake);
    }

    /// Wakes the loop at a time on emscripten_get_now()'s clock, or sooner when already due.
    void schedule(double at) {
        if (timer != 0) {
            if (timerAt <= at) return;
            emscripten_clear_timeout(timer);
        }
        timerAt = at;
        const double delay = std::max(0.0, std::ceil(at - emscripten_get_now()));
        timer = emscripten_set_timeout([](void* self) { static_cast<Page*>(self)->turn(); }, delay, this);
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
    web::installStorage();
    AppOptions options;
    options.contentDir = "/content";
    options.saveDir = "/save";
    options.artPack = "/art/art.pack";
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
    app->boot();
    // Opening may have moved a damaged record aside: that reaches the browser's storage too.
    web::persist(true);
    page = new Page(std::move(app));  // lives as long as the page
    page->window = window;
    page->renderer = std::move(std::get<std::unique_ptr<Renderer>>(made));
    page->hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    page->arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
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
