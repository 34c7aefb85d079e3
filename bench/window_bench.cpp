// The game against bare SDL programs, side by side in one run, on the real room and the window's
// own renderer. Each measurement runs in a child process of its own (this program again, with
// --child MODE), repeated and interleaved with its bare counterpart; medians and spreads
// (min .. max) are printed, and every ratio again as the program's last lines.
//   BM_Idle     CPU time and wakes a second (the threads' voluntary context switches) of the
//               game's real window loop on the still title page and on the first wall with the
//               clock running, against a bare SDL program that draws once and waits on events.
//   BM_Frames   a frame of a drag on the first wall (the bar holding items, one dragged over
//               the room) and of the first close-up, each a tick, the tree walk and the draw in
//               a window, against a bare SDL program drawing what the player sees there, listed
//               by hand from the content (seenIn()), one call a piece; CPU per frame, the game's
//               pieces drawn, hidden and its draw calls.
//   BM_Start    the game's real start (content read, fonts found, booted, the window loop run)
//               to its first frame presented, and to the title page's first frame once the intro
//               has played in real time (and how late that is against the game clock), against a
//               bare SDL program that opens the window and draws the title's art and texts.
//   BM_Memory   peak resident size after visiting every wall and close-up in a window (the tour of
//               tour.h, drawing three frames after each of its steps), against a bare SDL program
//               that opens the same window and holds the same textures; "per_bare", and what the
//               game holds ("texture_MB", "textures", "evictions").
// Without a display (DISPLAY unset, or no X server there) the benchmarks are skipped. Run under
// Xvfb for figures that do not depend on a desktop:
//   xvfb-run -s "-screen 0 1280x800x24" build/release/bench/bench_window
// TW_BENCH_SHOTS=DIR writes the frames' last pictures there, the game's and the bare one's, to
// see that both draw the same; TW_BENCH_VERBOSE=1 lets the children's trace lines and errors
// through.
#include "fonts.h"
#include <SDL.h>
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
    fs::path path = fs::temp_directory_path() / ("tw-bench-window-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::unique_ptr<App> loadGame(const std::string& saveDir) {
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = saveDir;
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

/// The title page's picture, and its texts and pieces, written for the bare start-up.
void writeTitlePicture(const fs::path& file) {
    Scratch save;
    auto app = loadGame(save.path.string());
    runScript(*app, "boot\nwait 13000\nexpect screen playpage\n");
    std::ofstream out(file);
    for (const Drawn& d : pictureOf(*app->engine(), 960, 540)) {
        const Affine& m = d.world;
        const TextStyle st = d.style != nullptr ? *d.style : TextStyle{};
        out << (d.kind == NodeKind::Art ? "art" : "text") << '\t' << d.name << '\t' << d.size << '\t' << m.a << ' ' << m.b
            << ' ' << m.c << ' ' << m.d << ' ' << m.tx << ' ' << m.ty << '\t' << d.alpha << '\t' << st.width << ' '
            << st.height << ' ' << st.size << ' ' << st.color << ' ' << static_cast<int>(st.align) << ' ' << st.bold << '\n';
    }
}

// --- the children ----------------------------------------------------------------------------------

/// A resumed game on the first wall with seven items in the bar (four in its window), and, per
/// scene, an item of the bar dragged over the room ("drag") or the first close-up open ("closeup").
std::string sceneScript(const std::string& scene) {
    std::string steps =
        "boot\nwait 13000\nclick play_btn\nclick next_btns\nset record valueStoredArr [2,9,1,3,4,5,6]\n"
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
    auto made = Renderer::forWindow(window, app->art(), fonts());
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
              << st.frameDrawCalls << std::endl;
    _exit(0);
}

/// Bare SDL drawing the hand-listed pieces of the scene in the same window, one call a piece.
int childFramesBare(const std::string& scene, int frames) {
    auto [window, renderer] = bareWindow();
    BareTextures textures(renderer);
    std::vector<Drawn> picture = seenIn(scene);
    const auto frame = [&](int i) {
        if (scene == "drag") {
            const Point p = dragPoint(i);
            picture.back().world.tx = p.x;
            picture.back().world.ty = p.y;
        }
        textures.draw(picture);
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
    if (const char* shots = std::getenv("TW_BENCH_SHOTS")) {
        textures.draw(picture);
        std::vector<std::uint32_t> px(960 * 540);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 960 * 4);
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 960, 540, 32, 960 * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_SaveBMP(surf, (std::string(shots) + "/bare_" + scene + ".bmp").c_str());
        SDL_FreeSurface(surf);
    }
    std::cout << cpu / frames << ' ' << wall.count() / frames << ' ' << picture.size() << std::endl;
    _exit(0);
}

/// Every wall and close-up drawn in a window; prints the peak and what the renderer holds, and
/// writes the textures drawn (piece and bucket, text and size) for the bare program.
int childMemoryGame(const std::string& saveDir, const std::string& heldFile) {
    auto app = loadGame(saveDir);
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Window* window = SDL_CreateWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 540,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    auto made = Renderer::forWindow(window, app->art(), fonts());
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

/// The same window holding the textures the game drew, made by librsvg, cairo and SDL_ttf.
int childMemoryBare(const std::string& heldFile) {
    auto [window, renderer] = bareWindow();
    std::size_t bytes = 0;
    {
        BareTextures textures(renderer);
        std::ifstream in(heldFile);
        static const TextStyle plain{};
        static TextStyle strong{};
        strong.bold = true;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            int kind = 0, size = 0, bold = 0;
            fields >> kind >> size >> bold;
            std::string name;
            std::getline(fields >> std::ws, name);
            Drawn d;
            d.kind = static_cast<NodeKind>(kind);
            d.name = name;
            d.size = size;
            d.style = bold ? &strong : &plain;
            const BareTex& t = textures.of(d);
            int w = 0, h = 0;
            SDL_QueryTexture(t.texture, nullptr, nullptr, &w, &h);
            bytes += static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        }
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        finish(renderer);
        const auto [peak, now] = residentKb();
        std::cout << peak << ' ' << now << ' ' << bytes << std::endl;
    }
    return 0;
}

/// The game's real start: content read and checked, the fonts found, the game booted and its
/// window loop run; prints "first" when the first frame is presented and "title MS" (the game
/// clock's time) when the title page's first frame is, after the intro played in real time.
int childStartGame(const std::string& saveDir) {
    auto app = loadGame(saveDir);
    app->boot();
    WindowOptions options;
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

/// The bare start: the window, the title's pieces rasterised and its texts laid out, drawn once.
int childStartBare(const std::string& pictureFile) {
    auto [window, renderer] = bareWindow();
    BareTextures textures(renderer);
    std::vector<Drawn> picture;
    std::vector<std::unique_ptr<TextStyle>> styles;
    std::ifstream in(pictureFile);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, name, size, matrix, alpha, style;
        std::getline(f, kind, '\t');
        std::getline(f, name, '\t');
        std::getline(f, size, '\t');
        std::getline(f, matrix, '\t');
        std::getline(f, alpha, '\t');
        std::getline(f, style);
        Drawn d;
        d.kind = kind == "art" ? NodeKind::Art : NodeKind::Text;
        d.name = name;
        d.size = std::stoi(size);
        auto& st = *styles.emplace_back(std::make_unique<TextStyle>());
        std::istringstream sf(style);
        int align = 0;
        sf >> st.width >> st.height >> st.size >> st.color >> align >> st.bold;
        st.align = static_cast<TextAlign>(align);
        d.style = &st;
        std::istringstream m(matrix);
        m >> d.world.a >> d.world.b >> d.world.c >> d.world.d >> d.world.tx >> d.world.ty;
        d.alpha = std::stod(alpha);
        picture.push_back(d);
    }
    textures.draw(picture);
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
                    {"clock wall", {"idle-game", save.path.string(), "clock"}, {}, {}, {}, {}}};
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
    const auto& [title, bare, clock] = sides;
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
    ratio("clock_wall_wakes_per_s", clock.loop.median(), "<= 4");
    ratio("clock_wall_thread_switches_per_s", clock.all.median(), "none set: the driver's, at each present");
}

void BM_Memory(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    const std::string held = (save.path / "held.txt").string();
    long gamePeak = 0, barePeak = 0;
    double textureBytes = 0, textures = 0, evictions = 0, bareBytes = 0;
    for (auto _ : state) {
        {
            Child game({"memory-game", save.path.string(), held});
            const std::string answer = game.line();
            if (answer.empty()) {
                state.SkipWithError("the game's child failed (TW_BENCH_VERBOSE=1 shows why)");
                return;
            }
            std::istringstream in(answer);
            long now = 0;
            in >> gamePeak >> now >> textureBytes >> textures >> evictions;
            game.wait();
        }
        Child bare({"memory-bare", held});
        const std::string answer = bare.line();
        if (answer.empty()) {
            state.SkipWithError("the bare child failed (TW_BENCH_VERBOSE=1 shows why)");
            return;
        }
        std::istringstream in(answer);
        long now = 0;
        in >> barePeak >> now >> bareBytes;
        bare.wait();
    }
    state.counters["game_peak_MB"] = gamePeak / 1024.0;
    state.counters["bare_peak_MB"] = barePeak / 1024.0;
    state.counters["per_bare"] = barePeak > 0 ? static_cast<double>(gamePeak) / static_cast<double>(barePeak) : 0;
    state.counters["texture_MB"] = textureBytes / (1 << 20);
    state.counters["bare_texture_MB"] = bareBytes / (1 << 20);
    state.counters["textures"] = textures;
    state.counters["evictions"] = evictions;
}

void BM_Start(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    const fs::path picture = save.path / "title.txt";
    writeTitlePicture(picture);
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
              << "  bare window with the title drawn: " << bare.describe(1) << "\n";
    ratio("start_first_frame_per_bare", first.median() / bare.median(), "none set");
    ratio("start_title_late_ms", late.median(), "none set");
}

constexpr int kFrames = 300;
constexpr int kFrameRepetitions = 5;

void BM_Frames(benchmark::State& state, const char* scene) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    Spread game, bare;
    double pieces = 0, hidden = 0, calls = 0, bareCalls = 0;
    for (auto _ : state) {
        try {
            for (int r = 0; r < kFrameRepetitions; ++r) {
                // Alternating which goes first, so neither always meets a warmer machine.
                for (int side = 0; side < 2; ++side) {
                    const bool ofGame = (side + r) % 2 == 0;
                    Child child(ofGame ? std::vector<std::string>{"frames-game", save.path.string(), scene, std::to_string(kFrames)}
                                       : std::vector<std::string>{"frames-bare", scene, std::to_string(kFrames)});
                    std::istringstream in(child.line());
                    double cpu = -1, wall = 0;
                    in >> cpu >> wall;
                    if (cpu < 0) throw std::runtime_error(std::string("a child of ") + scene + " failed (TW_BENCH_VERBOSE=1 shows why)");
                    (ofGame ? game : bare).values.push_back(cpu * 1000);
                    if (ofGame) {
                        in >> pieces >> hidden >> calls;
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
              << " draw calls)\n"
              << "  bare: " << bare.describe(3) << " (" << bareCalls << " pieces, one call each)\n";
    ratio(std::string(scene) + "_cpu_per_bare", per(game.median(), bare.median()),
          std::string(scene) == "drag" ? "<= 1.2" : "<= 1");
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
            if (mode == "frames-game") return childFramesGame(a, b, std::stoi(c));
            if (mode == "frames-bare") return childFramesBare(a, std::stoi(b));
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
