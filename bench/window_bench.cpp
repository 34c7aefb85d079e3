// The game against bare SDL programs, side by side in one run, on the real room and the window's
// own renderer. Each measurement runs in a child process of its own (this program again, with
// --child MODE), repeated and interleaved with its bare counterpart; medians and spreads
// (min .. max) are printed, and every ratio again as the program's last lines. The bare
// programs are what a strong SDL programmer would write to show the same picture, so that each
// ratio can come out worse than 1: they show screenshots of the game's own picture (taken
// offscreen before the children start) as one texture.
//   BM_Idle     CPU time and wakes a second (the threads' voluntary context switches) of the
//               game's real window loop on the still title page and on the first wall with the
//               clock running, against a bare SDL program that draws once and waits on events,
//               and against a bare clock: the wall's screenshot shown once, then each second
//               only the clock's 110 × 36 rectangle repainted with the new digits.
//   BM_Frames   a frame of a drag on the first wall (the bar holding items, one dragged over
//               the room) and of the first close-up, each a tick, the tree walk and the draw in
//               a window, against a bare SDL program showing the screenshot of the same
//               picture as one texture (and for the drag, the dragged item's quad over it);
//               CPU per frame, the game's pieces drawn, hidden and its draw calls, and which
//               way its window presents (WindowPresent: the kept texture copied whole on the
//               GPU's back buffer, or the repainted rectangles sent from the window's surface).
//   BM_Start    the game's real start (content read, fonts found, booted, the window loop run)
//               to its first frame presented, and to the title page's first frame once the intro
//               has played in real time (and how late that is against the game clock), against a
//               bare SDL program that opens the window and shows one PNG of the title page.
//   BM_Memory   resident and proportional size (RSS, PSS) of the game's window loop on the still
//               title page, and peak resident size after visiting every wall and close-up in a
//               window (the tour of tour.h, drawing three frames after each of its steps),
//               against a bare SDL program that opens the same window and holds only the
//               visible picture, one texture of the title page; what the game holds
//               ("texture_MB", "textures", "evictions").
// Without a display (DISPLAY unset, or no X server there) the benchmarks are skipped. Run under
// Xvfb for figures that do not depend on a desktop:
//   xvfb-run -s "-screen 0 1280x800x24" build/release/bench/bench_window
// TW_BENCH_PRESENT=accelerated or surface makes the game's windows present that way instead of
// the one the renderer picks for the machine, to compare the two. TW_BENCH_SHOTS=DIR writes the frames' last pictures there, the game's and the bare one's, to
// see that both draw the same; TW_BENCH_VERBOSE=1 lets the children's trace lines and errors
// through.
#include "fonts.h"
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/app.h"
#include "platform/draw/render.h"
#include "platform/runner/cli.h"
#include "platform/runner/scenario.h"
#include "platform/draw/window.h"
#include "shell/game_shell.h"
#include "tour.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tw::platform;
using Clock = std::chrono::steady_clock;

constexpr int kIdleSeconds = 10;

// --- shared -----------------------------------------------------------------------------------

using tw::bench::fonts;

/// A folder of its own under the temporary folder, removed afterwards.
struct Scratch {
    fs::path path;
    explicit Scratch(const std::string& what = "save")
        : path(fs::temp_directory_path() / ("tw-bench-window-" + std::to_string(getpid()) + "-" + what)) {
        fs::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::unique_ptr<App> loadGame(const std::string& saveDir) {
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = saveDir;
    o.artPack = freshArtPack(TW_WINDOW_ART_DIR, TW_CONTENT_DIR);
    auto loaded = App::load({tw::shell::gameModule()}, o);
    if (auto* e = std::get_if<std::string>(&loaded)) throw std::runtime_error(*e);
    return std::move(std::get<std::unique_ptr<App>>(loaded));
}

void runScript(App& app, const std::string& text) {
    ScenarioRunner runner(app);
    std::ostringstream out;
    auto parsed = parseScript(text, "bench.scn");
    if (auto* e = std::get_if<ScriptError>(&parsed)) throw std::runtime_error(e->describe());
    if (runner.run(std::get<Script>(parsed), out) != 0) throw std::runtime_error(out.str());
}

bool haveDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool real = driver != nullptr && !invisibleVideoDriver(driver, std::getenv("SDL_VIDEODRIVER"));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

/// Peak and current resident size of this process, in kB, from /proc.
std::pair<long, long> residentKb() {
    std::ifstream in("/proc/self/status");
    long peak = 0;
    long now = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) peak = std::stol(line.substr(6));
        if (line.starts_with("VmRSS:")) now = std::stol(line.substr(6));
    }
    return {peak, now};
}

/// This process's proportional resident size, in kB (its share of pages it shares).
long proportionalKb() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Pss:")) return std::stol(line.substr(4));
    }
    return 0;
}

// --- what a picture draws ------------------------------------------------------------------------

/// One piece or text of a picture as the renderer draws it: where, how large, how opaque.
struct Drawn {
    NodeKind kind = NodeKind::Art;
    std::string name;        ///< the piece, or the text
    int size = 0;            ///< art: the scale bucket in 1/8; text: glyph pixels
    const TextStyle* style = nullptr;
    Affine world;            ///< local units to output pixels
    double alpha = 1;
    std::optional<SDL_Rect> clip;
};

/// The engine's picture as a list, walked as the renderer walks it, for an output of w × h.
std::vector<Drawn> pictureOf(const Engine& e, int w, int h) {
    std::vector<Drawn> out;
    const auto walk = [&](auto&& self, ClipId id, const Affine& parent, double parentAlpha, std::optional<SDL_Rect> clip) -> void {
        const NodeView v = e.nodeView(id);
        if (!v.visible) return;
        if (v.mask != nullptr) {
            const Rect box = parent.applyToRect(*v.mask);
            SDL_Rect r{static_cast<int>(std::floor(box.x)), static_cast<int>(std::floor(box.y)), 0, 0};
            r.w = static_cast<int>(std::ceil(box.x + box.w)) - r.x;
            r.h = static_cast<int>(std::ceil(box.y + box.h)) - r.y;
            if (clip) SDL_IntersectRect(&*clip, &r, &r);
            clip = r;
        }
        const double alpha = parentAlpha * std::clamp(v.transform.alpha, 0.0, 1.0);
        if (alpha <= 0) return;
        const Transform& t = v.transform;
        const Affine world = Affine::of(t.x, t.y, t.scaleX, t.scaleY, t.rotation).then(parent);
        if (v.kind == NodeKind::Art) {
            out.push_back({NodeKind::Art, std::string(v.art), static_cast<int>(std::lround(scaleBucket(world.maxScale()) * 8)),
                           nullptr, world, alpha, clip});
        } else if (v.kind == NodeKind::Text) {
            if (v.style == nullptr || v.text.empty()) return;
            const int px = std::clamp(static_cast<int>(std::lround(v.style->size * world.maxScale())), 1, 512);
            out.push_back({NodeKind::Text, std::string(v.text), px, v.style, world, alpha, clip});
        } else {
            for (const ClipId c : e.childrenView(id)) self(self, c, world, alpha, clip);
        }
    };
    const ContentSet& c = e.content();
    walk(walk, e.root(), Affine{static_cast<double>(w) / c.width, 0, 0, static_cast<double>(h) / c.height, 0, 0}, 1.0,
         std::nullopt);
    return out;
}

// --- bare SDL: its own rasterising, textures and drawing -----------------------------------------

/// A texture and the local units it covers.
struct BareTex {
    SDL_Texture* texture = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
};

/// Rasterises an SVG file with librsvg and cairo at a scale and uploads it; the pixels are freed.
BareTex bareArt(SDL_Renderer* r, const std::string& file, double scale) {
    BareTex t;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
    if (handle == nullptr) throw std::runtime_error("cannot read " + file);
    rsvg_handle_set_dpi(handle, 96);
    gboolean hw = FALSE, hh = FALSE, hv = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle box{0, 0, 0, 0};
    rsvg_handle_get_intrinsic_dimensions(handle, &hw, &lw, &hh, &lh, &hv, &box);
    if (!hv) {
        double pw = 0, ph = 0;
        rsvg_handle_get_intrinsic_size_in_pixels(handle, &pw, &ph);
        box = RsvgRectangle{0, 0, pw, ph};
    }
    const int w = std::max(1, static_cast<int>(std::ceil(box.width * scale - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(box.height * scale - 1e-9)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -box.x, -box.y);
    rsvg_handle_render_document(handle, cr, &box, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    t.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t.texture, nullptr, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    t.x = box.x;
    t.y = box.y;
    t.w = w / scale;
    t.h = h / scale;
    return t;
}

/// The textures of a picture, made once per piece and bucket and per text and size.
struct BareTextures {
    SDL_Renderer* renderer;
    TTF_Font* regular = nullptr;
    TTF_Font* bold = nullptr;
    std::map<std::pair<std::string, int>, BareTex> art;
    std::map<std::tuple<std::string, int, bool>, BareTex> text;

    explicit BareTextures(SDL_Renderer* r) : renderer(r) {
        TTF_Init();
        regular = TTF_OpenFont(fonts().regular.c_str(), 16);
        bold = TTF_OpenFont(fonts().bold.c_str(), 16);
    }
    ~BareTextures() {
        for (auto& [k, t] : art) SDL_DestroyTexture(t.texture);
        for (auto& [k, t] : text) SDL_DestroyTexture(t.texture);
        TTF_CloseFont(regular);
        TTF_CloseFont(bold);
        TTF_Quit();
    }
    const BareTex& of(const Drawn& d) {
        if (d.kind == NodeKind::Art) {
            auto& t = art[{d.name, d.size}];
            if (t.texture == nullptr) t = bareArt(renderer, TW_CONTENT_DIR "/art/" + d.name, d.size / 8.0);
            return t;
        }
        auto& t = text[{d.name, d.size, d.style->bold}];
        if (t.texture == nullptr) {
            TTF_Font* font = d.style->bold ? bold : regular;
            TTF_SetFontSize(font, d.size);
            SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, d.name.c_str(), SDL_Color{255, 255, 255, 255}, 0);
            t.texture = SDL_CreateTextureFromSurface(renderer, s);
            const double unit = d.style->size / d.size;
            t.w = s->w * unit;
            t.h = s->h * unit;
            t.x = d.style->align == TextAlign::Left ? 2 : d.style->align == TextAlign::Center ? (d.style->width - t.w) / 2 : d.style->width - 2 - t.w;
            t.y = (d.style->height - t.h) / 2;
            SDL_FreeSurface(s);
        }
        return t;
    }
    void draw(const std::vector<Drawn>& picture) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawOver(picture);
    }
    void drawOver(const std::vector<Drawn>& picture) {
        static constexpr int kIndices[6] = {0, 1, 2, 1, 3, 2};
        for (const Drawn& d : picture) {
            const BareTex& t = of(d);
            const auto at = [&](double x, double y) {
                const Point p = d.world.apply({x, y});
                return SDL_FPoint{static_cast<float>(p.x), static_cast<float>(p.y)};
            };
            SDL_Color c{255, 255, 255, static_cast<Uint8>(std::lround(d.alpha * 255))};
            if (d.kind == NodeKind::Text) {
                c = SDL_Color{static_cast<Uint8>(d.style->color >> 16), static_cast<Uint8>(d.style->color >> 8),
                              static_cast<Uint8>(d.style->color), c.a};
            }
            const SDL_Vertex v[4] = {{at(t.x, t.y), c, {0, 0}}, {at(t.x + t.w, t.y), c, {1, 0}},
                                     {at(t.x, t.y + t.h), c, {0, 1}}, {at(t.x + t.w, t.y + t.h), c, {1, 1}}};
            SDL_RenderSetClipRect(renderer, d.clip ? &*d.clip : nullptr);
            SDL_RenderGeometry(renderer, t.texture, v, 4, kIndices, 6);
        }
        SDL_RenderSetClipRect(renderer, nullptr);
    }
};

/// Opens the window the game opens: the game area's size, resizable, high-DPI aware, with an
/// accelerated renderer with vsync or else a software one.
std::pair<SDL_Window*, SDL_Renderer*> bareWindow() {
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Window* w = SDL_CreateWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 540,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r == nullptr) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (w == nullptr || r == nullptr) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
    return {w, r};
}

/// Makes sure a presented frame has been drawn: reading a pixel back waits for the renderer.
void finish(SDL_Renderer* r) {
    std::uint32_t pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
}

/// A PNG as a texture, drawn without blending (a whole picture).
SDL_Texture* barePicture(SDL_Renderer* r, const std::string& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (s == nullptr) throw std::runtime_error("cannot read " + file + ": " + IMG_GetError());
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    if (t == nullptr) throw std::runtime_error("cannot make a texture of " + file);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

std::string sceneScript(const std::string& scene);

/// The game's pictures the bare programs show, taken offscreen: "title.png" (the title page),
/// "wall.png" (the first wall with the bar filled, as the drag starts from it and the clock
/// shows on it) and "closeup.png" (the first close-up open).
void writeScreens(const fs::path& dir) {
    for (const auto& [name, script] : {std::pair<std::string, std::string>{"title", "boot\nwait 13000\nexpect screen playpage\n"},
                                       {"wall", sceneScript("clock")},
                                       {"closeup", sceneScript("closeup")}}) {
        Scratch save;
        auto app = loadGame(save.path.string());
        runScript(*app, script);
        Screenshotter shoot(fonts());
        if (std::string error = shoot(*app, (dir / (name + ".png")).string()); !error.empty()) throw std::runtime_error(error);
    }
}

// --- the children ----------------------------------------------------------------------------------

/// How the game's windows present: as TW_BENCH_PRESENT says, else as the renderer picks.
WindowPresent gamePresent() {
    const char* asked = std::getenv("TW_BENCH_PRESENT");
    const std::string how = asked != nullptr ? asked : "";
    if (how == "accelerated") return WindowPresent::Accelerated;
    if (how == "surface") return WindowPresent::Surface;
    if (!how.empty() && how != "auto") throw std::runtime_error("TW_BENCH_PRESENT is auto, accelerated or surface, not " + how);
    return WindowPresent::Auto;
}

/// A resumed game on the first wall with seven items in the bar (the saved game of the run
/// before forgotten first, so that Play starts at once without asking) (four in its window), and, per
/// scene, an item of the bar dragged over the room ("drag") or the first close-up open ("closeup").
std::string sceneScript(const std::string& scene) {
    std::string steps =
        "boot\nset record cframe absent\nwait 13000\nclick play_btn\nclick next_btns\nset record valueStoredArr [2,9,1,3,4,5,6]\n"
        "set record cloth1Num 1\nset record GlassCount 2\nrestart\nwait 13000\nclick resumeBtn\nwait 600\n"
        "expect screen main\n";
    if (scene == "drag") return steps + "press pannals.content.md2\nmove 500,300\n";
    if (scene == "closeup") return steps + "click Clip1.mv1\nwait 500\nexpect Clip1.mv1 frame 2\n";
    if (scene == "clock") return steps;
    throw std::runtime_error("no scene " + scene);
}

void printWakes(const std::vector<long long>& wakes) {
    std::cout << "wakes";
    for (const long long t : wakes) std::cout << ' ' << t;
    std::cout << std::endl;
}

/// The game's own loop on a still screen ("title": the title page; "clock": the first wall
/// with the clock running), until it is told to quit (SIGTERM).
/// Prints when each wake came (steady clock nanoseconds), on one line, once told to quit.
int childIdleGame(const std::string& saveDir, const std::string& screen) {
    auto app = loadGame(saveDir);
    runScript(*app, screen == "title" ? std::string("boot\nwait 13000\nexpect screen playpage\n") : sceneScript(screen));
    std::vector<long long> wakes;
    WindowOptions options;
    options.present = gamePresent();
    options.woke = [&wakes] { wakes.push_back(Clock::now().time_since_epoch().count()); };
    const int code = runWindow(*app, fonts(), std::cerr, options);
    printWakes(wakes);
    return code;
}

/// A bare loop: one frame, then waiting for events until SDL_QUIT.
int childIdleBare() {
    auto [window, renderer] = bareWindow();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::vector<long long> wakes;
    for (;;) {
        SDL_Event e;
        const int got = SDL_WaitEvent(&e);
        wakes.push_back(Clock::now().time_since_epoch().count());
        if (got != 0 && e.type == SDL_QUIT) break;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    printWakes(wakes);
    return 0;
}

/// The bare clock: the wall's screenshot shown once, then at each second only the clock's
/// rectangle repainted (the screenshot's pixels there, the new digits over them) and presented.
int childIdleBareClock(const std::string& wallPng) {
    auto [window, renderer] = bareWindow();
    SDL_Texture* wall = barePicture(renderer, wallPng);
    TTF_Init();
    TTF_Font* font = TTF_OpenFont(fonts().bold.c_str(), 24);
    SDL_RenderCopy(renderer, wall, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    std::vector<long long> wakes;
    const SDL_Rect box{730, 22, 110, 36};
    Uint64 next = SDL_GetTicks64() + 1000;
    for (int second = 1;; ++second) {
        SDL_Event e;
        bool quit = false;
        for (;;) {
            const Uint64 now = SDL_GetTicks64();
            const int got = now >= next ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(next - now));
            wakes.push_back(Clock::now().time_since_epoch().count());
            if (got != 0 && e.type == SDL_QUIT) quit = true;
            if (quit || SDL_GetTicks64() >= next) break;
        }
        if (quit) break;
        next += 1000;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%02d:%02d", second / 60 % 100, second % 60);
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, digits, SDL_Color{0xF4, 0xE6, 0xC8, 255});
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
        const SDL_Rect at{box.x + (box.w - s->w) / 2, box.y + (box.h - s->h) / 2, s->w, s->h};
        SDL_FreeSurface(s);
        SDL_RenderSetClipRect(renderer, &box);
        SDL_RenderCopy(renderer, wall, &box, &box);
        SDL_RenderCopy(renderer, t, nullptr, &at);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderPresent(renderer);
        SDL_DestroyTexture(t);
    }
    TTF_CloseFont(font);
    TTF_Quit();
    SDL_DestroyTexture(wall);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    printWakes(wakes);
    return 0;
}

// --- what a player sees, listed by hand --------------------------------------------------------------

/// One piece placed by hand: the art, its top-left or registration point, its scale.
struct Seen {
    const char* art;
    double x, y, sx = 1, sy = 1;
};

/// The clock's text as it shows on every wall.
const TextStyle& clockStyle() {
    static const TextStyle style = [] {
        TextStyle t;
        t.width = 110;
        t.height = 36;
        t.size = 24;
        t.color = 0xFFF4E6C8;
        t.align = TextAlign::Center;
        t.bold = true;
        return t;
    }();
    return style;
}

/// Read off the content by hand, not from the game's picture: what the player sees of a scene,
/// bottom first. The bar, the clock and the buttons of every wall, then per scene the first
/// wall with its nine spots, lamps and door leaf and the dragged cloth on top; or the first
/// close-up: its backdrop, the cupboard and its door, and the down arrow.
std::vector<Drawn> seenIn(const std::string& scene) {
    std::vector<Seen> pieces;
    if (scene == "drag") {
        pieces = {{"walls/main/wall_main.svg", 0, 0}, {"walls/main/mv1.svg", 150, 160}, {"walls/main/mv2.svg", 270, 200},
                  {"walls/main/mv3.svg", 270, 350},   {"walls/main/mv5.svg", 370, 100}, {"walls/main/mv7.svg", 540, 70},
                  {"walls/main/mv4.svg", 540, 330},   {"walls/main/mv8.svg", 680, 320}, {"walls/main/mv9.svg", 780, 300},
                  {"walls/main/mv6.svg", 790, 250},   {"walls/lamp_off.svg", 205, 135}, {"walls/lamp_off.svg", 600, 300},
                  {"walls/lamp_off.svg", 720, 280},   {"walls/parts/leaf.svg", 290, 95, 0.6, 0.5}};
    } else {
        // The cupboard and its door stand in the close-up's zoomed layer.
        const auto zoomed = [](const char* art, double x, double y, double sx, double sy) {
            constexpr double kX = -184.4, kY = -158.5, kScale = 1.457;
            return Seen{art, kX + kScale * x, kY + kScale * y, kScale * sx, kScale * sy};
        };
        pieces = {{"walls/closeup_bg.svg", 0, 0}, zoomed("walls/main/mv1.svg", 421.1, 120.1, 1.071, 1.071),
                  zoomed("walls/parts/leaf.svg", 432.9, 141.5, 0.46, 2.57)};
    }
    const std::vector<Seen> bar = {
        {"bar/bar_bg.svg", -2, 66},        {"bar/slot_bg.svg", 40, 179.4}, {"items/item1.svg", 40, 179.4},
        {"bar/slot_bg.svg", 40, 248.8},    {"items/item4.svg", 40, 248.8}, {"bar/slot_bg.svg", 40, 318.2},
        {"items/item5.svg", 40, 318.2},    {"bar/slot_bg.svg", 40, 387.6}, {"items/item6.svg", 40, 387.6},
        {"bar/bar_up.svg", 40, 42, 1.45, 1.45}, {"bar/bar_down.svg", 40, 458, 1.45, 1.45}};
    pieces.insert(pieces.end(), bar.begin(), bar.end());
    if (scene == "closeup") pieces.insert(pieces.end(), {{"bar/slot_bg.svg", 40, 110}, {"items/item2.svg", 40, 110}});
    pieces.push_back({scene == "drag" ? "shell/arrow_right.svg" : "shell/arrow_down.svg", scene == "drag" ? 916.0 : 520.0,
                      scene == "drag" ? 270.0 : 500.0});
    pieces.push_back({"shell/clock_bg.svg", 730, 20});
    std::vector<Drawn> out;
    const auto add = [&out](const Seen& p) {
        out.push_back({NodeKind::Art, p.art, static_cast<int>(std::lround(scaleBucket(std::max(p.sx, p.sy)) * 8)), nullptr,
                       Affine{p.sx, 0, 0, p.sy, p.x, p.y}, 1.0, std::nullopt});
    };
    for (const Seen& p : pieces) add(p);
    out.push_back({NodeKind::Text, "00:00", 24, &clockStyle(), Affine{1, 0, 0, 1, 730, 22}, 1.0, std::nullopt});
    for (const Seen& p : std::vector<Seen>{{"shell/walk_btn.svg", 860, 40}, {"shell/rate_btn.svg", 916, 500}, {"shell/pause_icon.svg", 916, 40}}) add(p);
    if (scene == "drag") add({"items/item2.svg", 500, 300});
    return out;
}

/// Where the dragged item is on frame i: a slow loop over the middle of the room.
Point dragPoint(int i) { return {400 + 150 * std::cos(i * 0.05), 280 + 100 * std::sin(i * 0.05)}; }

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

constexpr int kWarmFrames = 30;

/// The game's frames of a scene in a window: each a tick, the pointer's move for a drag, the
/// tree walk and the draw. Prints the CPU and wall time per frame and the latest frame's pieces,
/// hidden pieces and draw calls.
int childFramesGame(const std::string& saveDir, const std::string& scene, int frames) {
    auto app = loadGame(saveDir);
    runScript(*app, sceneScript(scene));
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Window* window = SDL_CreateWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 540,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    auto made = Renderer::forWindow(window, app->art(), fonts(), gamePresent());
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
    Engine& e = *app->engine();
    const auto frame = [&](int i) {
        if (scene == "drag") e.pointerMove(dragPoint(i));
        e.tick();
        renderer.draw(e);
        renderer.present();
        SDL_PumpEvents();
    };
    for (int i = 0; i < kWarmFrames; ++i) frame(i);
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) frame(kWarmFrames + i);
    (void)renderer.readPixels();  // waits until the last is drawn
    const std::chrono::duration<double> wall = Clock::now() - t0;
    const double cpu = processCpuSeconds() - cpu0;
    const RenderStats st = renderer.stats();
    if (const char* shots = std::getenv("TW_BENCH_SHOTS")) renderer.savePng(std::string(shots) + "/game_" + scene + ".png");
    std::cout << cpu / frames << ' ' << wall.count() / frames << ' ' << st.framePieces << ' ' << st.frameHidden << ' '
              << st.frameDrawCalls << ' ' << (renderer.presentsSurface() ? "surface" : "accelerated") << std::endl;
    _exit(0);
}

/// Bare SDL showing the scene's screenshot as one texture in the same window, and for a drag
/// the dragged item's quad over it.
int childFramesBare(const std::string& scene, int frames, const std::string& screens) {
    auto [window, renderer] = bareWindow();
    BareTextures textures(renderer);
    SDL_Texture* picture = barePicture(renderer, screens + "/" + (scene == "drag" ? "wall" : "closeup") + ".png");
    std::vector<Drawn> item = seenIn(scene);
    item.erase(item.begin(), item.end() - 1);  // the dragged item, the last piece of a drag
    const auto frame = [&](int i) {
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        if (scene == "drag") {
            const Point p = dragPoint(i);
            item.back().world.tx = p.x;
            item.back().world.ty = p.y;
            textures.drawOver(item);
        }
        SDL_RenderPresent(renderer);
        SDL_PumpEvents();
    };
    for (int i = 0; i < kWarmFrames; ++i) frame(i);
    const double cpu0 = processCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) frame(kWarmFrames + i);
    finish(renderer);
    const std::chrono::duration<double> wall = Clock::now() - t0;
    const double cpu = processCpuSeconds() - cpu0;
    std::cout << cpu / frames << ' ' << wall.count() / frames << ' ' << (scene == "drag" ? 2 : 1) << std::endl;
    _exit(0);
}

/// Every wall and close-up drawn in a window; prints the peak and what the renderer holds, and
/// writes the textures drawn (piece and bucket, text and size) for the bare program.
int childMemoryGame(const std::string& saveDir, const std::string& heldFile) {
    auto app = loadGame(saveDir);
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Window* window = SDL_CreateWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 540,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    auto made = Renderer::forWindow(window, app->art(), fonts(), gamePresent());
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
    std::set<std::tuple<int, std::string, int, bool>> drawn;
    ScenarioRunner runner(*app);
    std::ostringstream log;
    std::vector<std::string> lines = tw::bench::tourSetup();
    for (const std::string& line : tw::bench::tourLines()) lines.push_back(line);
    for (const std::string& line : lines) {
        auto step = parseScript(line, "tour.scn");
        if (auto* e = std::get_if<ScriptError>(&step)) throw std::runtime_error(e->describe());
        if (runner.run(std::get<Script>(step), log) != 0) throw std::runtime_error(log.str());
        // A few frames of each step: what the step's animations show on the way.
        for (int i = 0; i < 3; ++i) {
            app->engine()->tick();
            renderer.draw(*app->engine());
            renderer.present();
            for (const Drawn& d : pictureOf(*app->engine(), renderer.outputWidth(), renderer.outputHeight())) {
                drawn.insert({static_cast<int>(d.kind), d.name, d.size, d.style != nullptr && d.style->bold});
            }
            SDL_PumpEvents();
        }
    }
    const RenderStats s = renderer.stats();
    const auto [peak, now] = residentKb();
    std::ofstream out(heldFile);
    for (const auto& [kind, name, size, bold] : drawn) out << kind << '\t' << size << '\t' << bold << '\t' << name << '\n';
    std::cout << peak << ' ' << now << ' ' << s.textureBytes << ' ' << s.cachedTextures << ' ' << s.evictions << ' '
              << drawn.size() << std::endl;
    return 0;
}

/// The same window holding only the visible picture: one texture of the title page, shown.
int childMemoryBare(const std::string& titlePng) {
    auto [window, renderer] = bareWindow();
    SDL_Texture* picture = barePicture(renderer, titlePng);
    for (int i = 0; i < 3; ++i) {
        SDL_RenderCopy(renderer, picture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        SDL_PumpEvents();
    }
    finish(renderer);
    const auto [peak, now] = residentKb();
    std::cout << peak << ' ' << now << ' ' << proportionalKb() << ' ' << 960 * 540 * 4 << std::endl;
    _exit(0);
}

/// The game's window loop on the still title page: RSS and PSS once it has drawn it.
int childMemoryTitle(const std::string& saveDir) {
    auto app = loadGame(saveDir);
    runScript(*app, "boot\nwait 13000\nexpect screen playpage\n");
    WindowOptions options;
    options.present = gamePresent();
    int shown = 0;
    options.presented = [&shown](const Engine&) { ++shown; };
    options.woke = [&shown] {
        if (shown == 0) return;
        const auto [peak, now] = residentKb();
        std::cout << peak << ' ' << now << ' ' << proportionalKb() << std::endl;
        _exit(0);
    };
    // A wake after the first present: the still page wakes for nothing, so an event is sent.
    std::thread poke([] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    });
    poke.detach();
    return runWindow(*app, fonts(), std::cerr, options);
}

/// The game's real start: content read and checked, the fonts found, the game booted and its
/// window loop run; prints "first" when the first frame is presented and "title MS" (the game
/// clock's time) when the title page's first frame is, after the intro played in real time.
int childStartGame(const std::string& saveDir) {
    auto app = loadGame(saveDir);
    app->boot();
    WindowOptions options;
    options.present = gamePresent();
    bool first = true;
    options.presented = [&first](const Engine& e) {
        if (first) std::cout << "first" << std::endl;
        first = false;
        if (e.currentLabel(e.root()) == "playpage") {
            std::cout << "title " << e.now() << std::endl;
            _exit(0);  // tearing down is not part of the start
        }
    };
    return runWindow(*app, fonts(), std::cerr, options);
}

/// The bare start: the window, one PNG of the title page read and shown.
int childStartBare(const std::string& titlePng) {
    auto [window, renderer] = bareWindow();
    SDL_Texture* picture = barePicture(renderer, titlePng);
    SDL_RenderCopy(renderer, picture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    finish(renderer);
    std::cout << "shown" << std::endl;
    _exit(0);
}

// --- the parent: children spawned and measured -----------------------------------------------------

/// A child running this program with --child and the arguments; its stdout comes through a pipe.
struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;

    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // The game's trace lines would drown the table; a child that fails says so by its
        // missing answer.
        if (std::getenv("TW_BENCH_VERBOSE") == nullptr) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
        std::vector<std::string> all{"/proc/self/exe", "--child"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start a child");
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fdopen(fds[0], "r");
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out != nullptr) fclose(out);
    }
    std::string line() {
        char buffer[4096];
        return fgets(buffer, sizeof buffer, out) != nullptr ? std::string(buffer) : std::string();
    }
    /// CPU time the child has used so far (user and system), in seconds.
    double cpuSeconds() const {
        clockid_t clock;
        timespec ts{};
        if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }
    /// Times its threads have gone to sleep and woken so far (voluntary context switches): the
    /// main thread's (the loop's own), and all of its threads' (a driver's too).
    std::pair<long, long> wakes() const {
        const auto of = [](const fs::path& status) {
            std::ifstream in(status);
            for (std::string line; std::getline(in, line);) {
                if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
            }
            return 0L;
        };
        const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
        long all = 0;
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(tasks, ec)) all += of(task.path() / "status");
        return {of(tasks / std::to_string(pid) / "status"), all};
    }
    /// Asks it to quit as a window is closed and waits; its exit status.
    int quit() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    int wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

/// The folder of the game's screenshots for the bare programs, taken once for the run.
const fs::path& screens() {
    static Scratch folder("screens");
    static const bool taken = (writeScreens(folder.path), true);
    (void)taken;
    return folder.path;
}

bool skipWithoutDisplay(benchmark::State& state) {
    static const bool display = haveDisplay();
    if (!display) state.SkipWithError("no display: run under Xvfb (xvfb-run) for the window benchmarks");
    return !display;
}

/// Median and spread of repeated measurements.
struct Spread {
    std::vector<double> values;
    double median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    std::string describe(int digits = 2) const {
        if (values.empty()) return "-";
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(digits);
        out << median() << " [" << *lo << " .. " << *hi << "]";
        return out.str();
    }
};

/// The ratios every benchmark leaves, printed as the program's last lines.
std::vector<std::string> ratios;

void ratio(const std::string& name, double value, const std::string& goal) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(3);
    out << "ratio " << name << " = " << value << "  (goal " << goal << ")";
    ratios.push_back(out.str());
}

/// A ratio of two costs; a bare cost too small for the clock counts as a microsecond, so that a
/// game that costs more than nothing shows a large ratio rather than none.
double per(double game, double bare) { return game / std::max(bare, 1e-6); }

constexpr int kRepetitions = 3;

/// What a child costs over the measuring time, once its window is up and drawn.
struct IdleCost {
    double cpuMs = 0;
    double loopWakes = 0;  ///< a second: the loop's own wakes from its sleep
    double mainSwitches = 0;  ///< a second: its main thread's voluntary context switches
    double allSwitches = 0;   ///< a second: all its threads' (a GPU driver's too)
};

IdleCost idleCost(const std::vector<std::string>& args, int seconds) {
    Child child(args);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = child.cpuSeconds();
    const auto switchesBefore = child.wakes();
    const long long from = Clock::now().time_since_epoch().count();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long to = Clock::now().time_since_epoch().count();
    const double after = child.cpuSeconds();
    const auto switchesAfter = child.wakes();
    kill(child.pid, SIGTERM);
    std::istringstream line(child.line());
    child.wait();
    std::string word;
    line >> word;
    if (before < 0 || after < 0 || word != "wakes") {
        throw std::runtime_error("the child " + args.front() + " ended early (TW_BENCH_VERBOSE=1 shows why)");
    }
    long woke = 0;
    for (long long t; line >> t;) woke += t >= from && t < to ? 1 : 0;
    const double s = seconds;
    return {(after - before) * 1000, woke / s, (switchesAfter.first - switchesBefore.first) / s,
            (switchesAfter.second - switchesBefore.second) / s};
}

void BM_Idle(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    // The game on the still title page and on a wall with the clock running, and the bare event
    // wait, one after the other in each repetition.
    struct Side {
        const char* name;
        std::vector<std::string> args;
        Spread cpu, loop, main, all;
    };
    Side sides[] = {{"title page", {"idle-game", save.path.string(), "title"}, {}, {}, {}, {}},
                    {"bare wait ", {"idle-bare"}, {}, {}, {}, {}},
                    {"clock wall", {"idle-game", save.path.string(), "clock"}, {}, {}, {}, {}},
                    {"bare clock", {"idle-bare-clock", (screens() / "wall.png").string()}, {}, {}, {}, {}}};
    for (auto _ : state) {
        try {
            for (int r = 0; r < kRepetitions; ++r) {
                for (Side& side : sides) {
                    const IdleCost c = idleCost(side.args, kIdleSeconds);
                    side.cpu.values.push_back(c.cpuMs);
                    side.loop.values.push_back(c.loopWakes);
                    side.main.values.push_back(c.mainSwitches);
                    side.all.values.push_back(c.allSwitches);
                }
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const auto& [title, bare, clock, bareClock] = sides;
    state.counters["title_cpu_ms"] = title.cpu.median();
    state.counters["title_wakes_s"] = title.loop.median();
    state.counters["clock_cpu_ms"] = clock.cpu.median();
    state.counters["clock_wakes_s"] = clock.loop.median();
    state.counters["bare_cpu_ms"] = bare.cpu.median();
    std::cout << "idle over " << kIdleSeconds << " s, median [min .. max] of " << kRepetitions << ":\n";
    for (const Side& side : sides) {
        std::cout << "  " << side.name << ": CPU ms " << side.cpu.describe(3) << "; a second: the loop wakes "
                  << side.loop.describe() << ", context switches of its main thread " << side.main.describe()
                  << ", of all its threads " << side.all.describe() << "\n";
    }
    ratio("idle_title_cpu_per_bare", title.cpu.median() == 0 && bare.cpu.median() == 0 ? 1.0 : per(title.cpu.median(), bare.cpu.median()),
          "<= 1.2; 1 when both are 0");
    ratio("idle_title_wakes_per_s", title.loop.median(), "<= 1");
    ratio("idle_title_thread_switches_per_s", title.all.median(), "<= 1");
    ratio("clock_wall_cpu_per_bare_clock", per(clock.cpu.median(), bareClock.cpu.median()), "<= 2");
    ratio("clock_wall_wakes_per_s", clock.loop.median(), "<= 4");
    ratio("clock_wall_thread_switches_per_s", clock.all.median(), "none set: the driver's, at each present");
}

void BM_Memory(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    const std::string held = (save.path / "held.txt").string();
    Spread titleRss, titlePss, bareRss, barePss, tourPeak;
    double textureBytes = 0, textures = 0, evictions = 0;
    const auto answer = [](Child& child, const char* what) {
        std::string line = child.line();
        if (line.empty()) throw std::runtime_error(std::string("the ") + what + " child failed (TW_BENCH_VERBOSE=1 shows why)");
        return std::istringstream(line);
    };
    for (auto _ : state) {
        try {
            for (int r = 0; r < kRepetitions; ++r) {
                {
                    Child game({"memory-title", save.path.string()});
                    auto in = answer(game, "title page's");
                    long peak = 0, now = 0, pss = 0;
                    in >> peak >> now >> pss;
                    titleRss.values.push_back(now / 1024.0);
                    titlePss.values.push_back(pss / 1024.0);
                    game.wait();
                }
                {
                    Child bare({"memory-bare", (screens() / "title.png").string()});
                    auto in = answer(bare, "bare");
                    long peak = 0, now = 0, pss = 0;
                    in >> peak >> now >> pss;
                    bareRss.values.push_back(now / 1024.0);
                    barePss.values.push_back(pss / 1024.0);
                    bare.wait();
                }
            }
            Child tour({"memory-game", save.path.string(), held});
            auto in = answer(tour, "tour's");
            long peak = 0, now = 0;
            in >> peak >> now >> textureBytes >> textures >> evictions;
            tourPeak.values.push_back(peak / 1024.0);
            tour.wait();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["title_rss_MB"] = titleRss.median();
    state.counters["bare_rss_MB"] = bareRss.median();
    state.counters["tour_peak_MB"] = tourPeak.median();
    state.counters["texture_MB"] = textureBytes / (1 << 20);
    state.counters["textures"] = textures;
    state.counters["evictions"] = evictions;
    std::cout << "memory, MB, median [min .. max] of " << kRepetitions << ":\n"
              << "  game on the still title page: RSS " << titleRss.describe(1) << ", PSS " << titlePss.describe(1) << "\n"
              << "  bare window holding the title: RSS " << bareRss.describe(1) << ", PSS " << barePss.describe(1) << "\n"
              << "  game's peak over the tour:     RSS " << tourPeak.describe(1) << " (textures held " << textureBytes / (1 << 20)
              << " MB)\n";
    ratio("memory_title_rss_per_bare", per(titleRss.median(), bareRss.median()), "<= 1.3");
    ratio("memory_title_pss_per_bare", per(titlePss.median(), barePss.median()), "<= 1.3");
    ratio("memory_tour_peak_per_bare", per(tourPeak.median(), bareRss.median()), "none set: every wall's textures, within the budget");
}

void BM_Start(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    const fs::path picture = screens() / "title.png";
    Spread first, title, late, bare;
    for (auto _ : state) {
        try {
            for (int r = 0; r < kRepetitions; ++r) {
                {
                    const auto t0 = Clock::now();
                    Child game({"start-game", save.path.string()});
                    const std::string firstLine = game.line();
                    const std::chrono::duration<double, std::milli> firstMs = Clock::now() - t0;
                    const std::string titleLine = game.line();
                    const std::chrono::duration<double, std::milli> titleMs = Clock::now() - t0;
                    game.wait();
                    if (!firstLine.starts_with("first") || !titleLine.starts_with("title ")) {
                        throw std::runtime_error("the game's child did not show its frames (TW_BENCH_VERBOSE=1 shows why)");
                    }
                    first.values.push_back(firstMs.count());
                    title.values.push_back(titleMs.count());
                    // The title page shows when the game's clock says; what the loop adds past that.
                    late.values.push_back(titleMs.count() - firstMs.count() - std::stod(titleLine.substr(6)));
                }
                const auto t0 = Clock::now();
                Child child({"start-bare", picture.string()});
                const std::string line = child.line();
                const std::chrono::duration<double, std::milli> took = Clock::now() - t0;
                child.wait();
                if (!line.starts_with("shown")) throw std::runtime_error("the bare child did not show its frame");
                bare.values.push_back(took.count());
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["first_frame_ms"] = first.median();
    state.counters["title_ms"] = title.median();
    state.counters["bare_ms"] = bare.median();
    std::cout << "start, median [min .. max] of " << kRepetitions << ", ms:\n"
              << "  game to its first frame:         " << first.describe(1) << "\n"
              << "  game to the title page's first:  " << title.describe(1) << " (after the intro, late by "
              << late.describe(1) << ")\n"
              << "  bare window showing one PNG:      " << bare.describe(1) << "\n";
    ratio("start_first_frame_per_bare", first.median() / bare.median(), "<= 1.2");
    ratio("start_title_late_ms", late.median(), "none set");
}

constexpr int kFrames = 300;
constexpr int kFrameRepetitions = 5;

void BM_Frames(benchmark::State& state, const char* scene) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    Spread game, bare;
    double pieces = 0, hidden = 0, calls = 0, bareCalls = 0;
    std::string present;
    for (auto _ : state) {
        try {
            for (int r = 0; r < kFrameRepetitions; ++r) {
                // Alternating which goes first, so neither always meets a warmer machine.
                for (int side = 0; side < 2; ++side) {
                    const bool ofGame = (side + r) % 2 == 0;
                    Child child(ofGame ? std::vector<std::string>{"frames-game", save.path.string(), scene, std::to_string(kFrames)}
                                       : std::vector<std::string>{"frames-bare", scene, std::to_string(kFrames), screens().string()});
                    std::istringstream in(child.line());
                    double cpu = -1, wall = 0;
                    in >> cpu >> wall;
                    if (cpu < 0) throw std::runtime_error(std::string("a child of ") + scene + " failed (TW_BENCH_VERBOSE=1 shows why)");
                    (ofGame ? game : bare).values.push_back(cpu * 1000);
                    if (ofGame) {
                        in >> pieces >> hidden >> calls >> present;
                    } else {
                        in >> bareCalls;
                    }
                    child.wait();
                }
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.SetLabel(scene);
    state.counters["game_cpu_ms_frame"] = game.median();
    state.counters["bare_cpu_ms_frame"] = bare.median();
    state.counters["pieces"] = pieces;
    state.counters["hidden"] = hidden;
    state.counters["draw_calls"] = calls;
    state.counters["bare_draw_calls"] = bareCalls;
    std::cout << scene << ", CPU ms a frame over " << kFrames << " frames, median [min .. max] of " << kFrameRepetitions << ":\n"
              << "  game: " << game.describe(3) << " (" << pieces << " pieces drawn, " << hidden << " hidden, " << calls
              << " draw calls; presenting: " << present << ")\n"
              << "  bare: " << bare.describe(3) << " (" << bareCalls << " quads: the screenshot" << (bareCalls > 1 ? " and the item" : "")
              << ")\n";
    ratio(std::string(scene) + "_cpu_per_bare", per(game.median(), bare.median()), "<= 1.2");
}

}  // namespace

BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, drag, "drag")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, closeup, "closeup")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        const std::string a = argc > 3 ? argv[3] : "";
        const std::string b = argc > 4 ? argv[4] : "";
        const std::string c = argc > 5 ? argv[5] : "";
        try {
            if (mode == "idle-game") return childIdleGame(a, b);
            if (mode == "idle-bare") return childIdleBare();
            if (mode == "idle-bare-clock") return childIdleBareClock(a);
            if (mode == "memory-title") return childMemoryTitle(a);
            if (mode == "frames-game") return childFramesGame(a, b, std::stoi(c));
            if (mode == "frames-bare") return childFramesBare(a, std::stoi(b), c);
            if (mode == "memory-game") return childMemoryGame(a, b);
            if (mode == "memory-bare") return childMemoryBare(a);
            if (mode == "start-game") return childStartGame(a);
            if (mode == "start-bare") return childStartBare(a);
        } catch (const std::exception& e) {
            std::cerr << "bench_window child " << mode << ": " << e.what() << "\n";
            return 2;
        }
        std::cerr << "bench_window: no child mode " << mode << "\n";
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& line : ratios) std::cout << line << "\n";
    return 0;
}
