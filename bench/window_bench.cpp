// The game against bare SDL, side by side in one run, on the real room:
//   BM_Idle     CPU time of the game's window loop on the still title page over N seconds, against
//               a bare SDL loop with the same window that waits for events (forever, and waking
//               at the game's 30 Hz step); "per_bare", "per_bare_30hz".
//   BM_Memory   peak resident size after visiting every wall and close-up in a window (the tour of
//               tour.h, drawing three frames after each of its steps), against a
//               bare SDL program that opens the same window and holds the same textures;
//               "per_bare", and what the game holds ("texture_MB", "textures", "evictions").
//   BM_Start    process start to the first frame of the title page presented in a window,
//               against a bare SDL program that opens the window and rasterises the title's art
//               and texts; median of five each, "per_bare".
//   BM_Scene    a frame of the busiest picture of each wall (its views, the bar full, a drag in
//               flight) drawn by the renderer, against bare SDL drawing the same textures with
//               the same transforms; offscreen, so it needs no display; "per_bare".
// Each window measurement runs in a child process of its own (this program again, with
// --child MODE), one after the other, so that their CPU time and peak memory are theirs alone.
// Without a display (DISPLAY unset, or no X server there) the window benchmarks are skipped.
// Run under Xvfb for figures that do not depend on a desktop:
//   xvfb-run -s "-screen 0 1280x800x24" build/release/bench/bench_window
// TW_BENCH_SHOTS=DIR writes each wall's busiest picture there as a PNG, to see what is drawn;
// TW_BENCH_VERBOSE=1 lets the children's trace lines and errors through.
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
#include "platform/render.h"
#include "platform/scenario.h"
#include "platform/window.h"
#include "shell/ads.h"
#include "tour.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace tw::platform;
using Clock = std::chrono::steady_clock;

constexpr int kIdleSeconds = 10;
constexpr int kStartRuns = 5;
constexpr int kBareTickMs = 33;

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

/// The game's own loop on the still title page, until it is told to quit (SIGTERM).
int childIdleGame(const std::string& saveDir) {
    auto app = loadGame(saveDir);
    runScript(*app, "boot\nwait 13000\nexpect screen playpage\n");
    return runWindow(*app, fonts(), std::cerr);
}

/// A bare loop: one frame, then waiting for events, forever or at a 30 Hz step, until SDL_QUIT.
int childIdleBare(bool stepped) {
    auto [window, renderer] = bareWindow();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    for (;;) {
        SDL_Event e;
        const int got = stepped ? SDL_WaitEventTimeout(&e, kBareTickMs) : SDL_WaitEvent(&e);
        if (got != 0 && e.type == SDL_QUIT) break;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    return 0;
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

/// From nothing to the title page's first frame presented; prints when it is on screen.
int childStartGame(const std::string& saveDir) {
    auto app = loadGame(saveDir);
    runScript(*app, "boot\nwait 13000\n");
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Window* window = SDL_CreateWindow("Tarrowind", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 540,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    auto found = findDefaultFonts();
    auto made = Renderer::forWindow(window, app->art(), std::get<FontFiles>(found));
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
    renderer.draw(*app->engine());
    renderer.present();
    (void)renderer.readPixels();  // waits until it is drawn
    std::cout << "shown" << std::endl;
    _exit(0);  // tearing down is not part of the start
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

/// CPU seconds a child uses over the measuring time, once its window is up.
double idleCpu(const std::vector<std::string>& args, int seconds) {
    Child child(args);
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the window is up and drawn
    const double before = child.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double after = child.cpuSeconds();
    child.quit();
    if (before < 0 || after < 0) throw std::runtime_error("the child " + args.front() + " ended early (TW_BENCH_VERBOSE=1 shows why)");
    return after - before;
}

void BM_Idle(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    // 1: SDL's software renderer for the game and the bare loops alike, a window without vsync.
    const bool software = state.range(0) == 1;
    if (software) {
        setenv("SDL_RENDER_DRIVER", "software", 1);
    } else {
        unsetenv("SDL_RENDER_DRIVER");
    }
    state.SetLabel(software ? "software renderer, no vsync" : "accelerated renderer");
    Scratch save;
    double game = 0, bare = 0, stepped = 0;
    for (auto _ : state) {
        try {
            game = idleCpu({"idle-game", save.path.string()}, kIdleSeconds);
            bare = idleCpu({"idle-bare"}, kIdleSeconds);
            stepped = idleCpu({"idle-bare-30hz"}, kIdleSeconds);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["seconds"] = kIdleSeconds;
    state.counters["game_cpu_ms"] = game * 1000;
    state.counters["game_core_pct"] = game / kIdleSeconds * 100;
    state.counters["bare_cpu_ms"] = bare * 1000;
    state.counters["bare_30hz_cpu_ms"] = stepped * 1000;
    if (bare > 0) state.counters["per_bare"] = game / bare;  // the bare wait may use no measurable time
    if (stepped > 0) state.counters["per_bare_30hz"] = game / stepped;
    unsetenv("SDL_RENDER_DRIVER");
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

double startSeconds(const std::vector<std::string>& args) {
    const auto t0 = Clock::now();
    Child child(args);
    const std::string line = child.line();
    const std::chrono::duration<double> took = Clock::now() - t0;
    if (line.empty()) throw std::runtime_error("the child " + args.front() + " failed (TW_BENCH_VERBOSE=1 shows why)");
    child.wait();
    if (line.rfind("shown", 0) != 0) throw std::runtime_error("the child did not show its frame");
    return took.count();
}

void BM_Start(benchmark::State& state) {
    if (skipWithoutDisplay(state)) return;
    Scratch save;
    const fs::path picture = save.path / "title.txt";
    writeTitlePicture(picture);
    std::vector<double> game, bare;
    for (auto _ : state) {
        try {
            for (int i = 0; i < kStartRuns; ++i) {
                game.push_back(startSeconds({"start-game", save.path.string()}));
                bare.push_back(startSeconds({"start-bare", picture.string()}));
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["game_ms"] = median(game) * 1000;
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["per_bare"] = median(game) / median(bare);
}

// --- the busiest scene, offscreen ---------------------------------------------------------------------

constexpr const char* kWalls[] = {"main", "f1", "f2", "f3", "f4"};

/// The game on a wall with the bar full (an item on each of its 25 positions, one page of them
/// in its window) and the flying item dragged over the middle of the room.
struct Busiest {
    Scratch save;
    std::unique_ptr<App> app = loadGame(save.path.string());

    explicit Busiest(int wall) {
        std::string steps = "boot\nwait 13000\nclick play_btn\nclick next_btns\n";
        for (int i = 0; i < wall; ++i) steps += "click Right_btn\nwait 200\n";
        steps += std::string("expect screen ") + kWalls[wall] + "\n";
        runScript(*app, steps);
        Engine& e = *app->engine();
        // Item n held at bar position n - 1: each slot on its anchor, the page in the window shows.
        const ClipId bar = e.find(e.root(), "pannals.content");
        for (int n = 1; n <= 25; ++n) {
            const ClipId slot = e.child(bar, "md" + std::to_string(n));
            const ClipId anchor = e.child(bar, "nn" + std::to_string(n - 1));
            if (!e.valid(slot) || !e.valid(anchor)) throw std::runtime_error("the bar has no slot or anchor " + std::to_string(n));
            e.setPosition(slot, e.x(anchor), e.y(anchor));
            e.setVisible(slot, true);
        }
        for (const ClipId called : e.findAll("called")) {
            e.setVisible(called, true);
            e.gotoAndStop(called, 5);
            e.pointerMove({480, 300});
            e.startDrag(called, true);
            e.raiseToTop(called);
        }
        e.pointerMove({500, 310});
    }
};

std::map<int, double> bareFrameSeconds;  ///< by wall, from BM_SceneBare

void BM_SceneBare(benchmark::State& state) {
    const int wall = static_cast<int>(state.range(0));
    Busiest scene(wall);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 540, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    {
        BareTextures textures(renderer);
        const std::vector<Drawn> picture = pictureOf(*scene.app->engine(), 960, 540);
        textures.draw(picture);  // textures made outside the timing, as the renderer's are
        const auto start = Clock::now();
        for (auto _ : state) {
            textures.draw(picture);
            SDL_RenderFlush(renderer);
        }
        const std::chrono::duration<double> spent = Clock::now() - start;
        bareFrameSeconds[wall] = spent.count() / static_cast<double>(state.iterations());
        state.counters["pieces"] = static_cast<double>(picture.size());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_Scene(benchmark::State& state) {
    const int wall = static_cast<int>(state.range(0));
    Busiest scene(wall);
    auto made = Renderer::offscreen(scene.app->art(), fonts(), 960, 540);
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
    renderer.draw(*scene.app->engine());
    if (const char* shots = std::getenv("TW_BENCH_SHOTS")) renderer.savePng(std::string(shots) + "/busiest_" + kWalls[wall] + ".png");
    const auto start = Clock::now();
    for (auto _ : state) {
        renderer.draw(*scene.app->engine());
        renderer.present();
    }
    const std::chrono::duration<double> spent = Clock::now() - start;
    const double mine = spent.count() / static_cast<double>(state.iterations());
    state.SetLabel(kWalls[wall]);
    if (const auto bare = bareFrameSeconds.find(wall); bare != bareFrameSeconds.end() && bare->second > 0) {
        state.counters["per_bare"] = mine / bare->second;
    }
}

}  // namespace

BENCHMARK(BM_Start)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        const std::string a = argc > 3 ? argv[3] : "";
        const std::string b = argc > 4 ? argv[4] : "";
        try {
            if (mode == "idle-game") return childIdleGame(a);
            if (mode == "idle-bare") return childIdleBare(false);
            if (mode == "idle-bare-30hz") return childIdleBare(true);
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
    // Each wall's bare frame right before the renderer's, so that the two meet the same machine.
    for (int wall = 0; wall < 5; ++wall) {
        benchmark::RegisterBenchmark("BM_SceneBare", BM_SceneBare)->Arg(wall)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Scene", BM_Scene)->Arg(wall)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
