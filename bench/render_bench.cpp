// Cost of drawing: a frame of N textured clips drawn by the renderer, against bare SDL drawing the
// same N textures through the same transforms with SDL_RenderGeometry, both on the offscreen
// software renderer. The renderer's benchmark reports "per_raw", its time per frame over the bare
// one's (the engine's overhead), when the bare one of the same N ran before it in the process.
// Half the clips are turned (drawn as two triangles), half upright (SDL blits those as rects).
//
// BM_FirstFrame is the time from nothing to the demo's first picture: reading and checking the
// content, finding the fonts, booting, making the offscreen renderer and drawing one frame.
#include "fonts.h"
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "platform/app.h"
#include "platform/draw/render.h"

namespace {

namespace fs = std::filesystem;
using namespace tw::platform;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

const char* const kDotSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-16 -16 32 32'>"
    "<circle r='15' fill='#e0a030' stroke='#603000' stroke-width='2'/></svg>";

/// A root holding N clips, each placing the dot, spread over the game area.
ContentFiles scene(int n) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> x(20, kWidth - 20);
    std::uniform_real_distribution<double> y(20, kHeight - 20);
    std::uniform_real_distribution<double> s(0.6, 1.6);
    std::uniform_real_distribution<double> turn(0, 360);
    std::string placements;
    for (int i = 0; i < n; ++i) {
        if (i > 0) placements += ",";
        const double sc = s(rng);
        placements += "{\"symbol\":\"Item\",\"name\":\"i" + std::to_string(i) + "\",\"x\":" + std::to_string(x(rng)) +
                      ",\"y\":" + std::to_string(y(rng)) + ",\"scaleX\":" + std::to_string(sc) +
                      ",\"scaleY\":" + std::to_string(sc) +
                      ",\"rotation\":" + std::to_string(i % 2 == 0 ? turn(rng) : 0.0) + ",\"alpha\":0.9}";
    }
    ContentFiles files;
    files["game.json"] = R"({"root":"Bench","width":960,"height":540,"fps":30})";
    files["bench.json"] = "{\"symbols\":[{\"name\":\"Bench\",\"layers\":[[" + placements +
                          "]]},{\"name\":\"Item\",\"layers\":[[{\"art\":\"dot.svg\"}]]}]}";
    files["art/dot.svg"] = kDotSvg;
    return files;
}

using tw::bench::fonts;

/// The scene loaded into an engine, with its art.
struct Loaded {
    ContentSet content;
    BoundActions actions;
    std::unique_ptr<ArtLibrary> art;
    std::unique_ptr<Engine> engine;

    explicit Loaded(int n) {
        const ContentFiles files = scene(n);
        auto parsed = parseContent(files);
        if (auto* e = std::get_if<ContentError>(&parsed)) throw std::runtime_error(e->describe());
        content = std::get<ContentSet>(std::move(parsed));
        art = std::get<std::unique_ptr<ArtLibrary>>(ArtLibrary::create(files));
        engine = std::make_unique<Engine>(content, actions, art.get());
        engine->buildRoot();
    }
};

std::map<int, double> rawFrameSeconds;  ///< by N, from BM_RawSdl

void BM_RawSdl(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Loaded scene(n);
    const Engine& e = *scene.engine;
    std::vector<Transform> transforms;
    for (const ClipId c : e.children(e.root())) transforms.push_back(e.transform(c));

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    // One texture per scale bucket, as the renderer keeps them.
    std::map<int, std::pair<SDL_Texture*, const ArtImage*>> textures;
    const auto textureFor = [&](double scale) {
        const int eighths = static_cast<int>(std::lround(scaleBucket(scale) * 8));
        auto& slot = textures[eighths];
        if (slot.first == nullptr) {
            const ArtImage* image = scene.art->image("dot.svg", eighths / 8.0);
            slot.first = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image->width, image->height);
            SDL_UpdateTexture(slot.first, nullptr, image->pixels.data(), image->width * 4);
            SDL_SetTextureBlendMode(slot.first, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(slot.first, SDL_ScaleModeLinear);
            slot.second = image;
        }
        return slot;
    };
    static constexpr int kIndices[6] = {0, 1, 2, 1, 3, 2};
    const auto frame = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (const Transform& t : transforms) {
            const double r = t.rotation * std::numbers::pi / 180.0;
            const double a = std::cos(r) * t.scaleX, b = std::sin(r) * t.scaleX;
            const double c = -std::sin(r) * t.scaleY, d = std::cos(r) * t.scaleY;
            const auto [texture, image] = textureFor(std::max(std::hypot(a, b), std::hypot(c, d)));
            const double x0 = image->originX, y0 = image->originY;
            const double x1 = x0 + image->width / image->scale, y1 = y0 + image->height / image->scale;
            const auto at = [&](double x, double y) {
                return SDL_FPoint{static_cast<float>(a * x + c * y + t.x), static_cast<float>(b * x + d * y + t.y)};
            };
            const SDL_Color color{255, 255, 255, static_cast<Uint8>(std::lround(t.alpha * 255))};
            const SDL_Vertex v[4] = {{at(x0, y0), color, {0, 0}}, {at(x1, y0), color, {1, 0}},
                                     {at(x0, y1), color, {0, 1}}, {at(x1, y1), color, {1, 1}}};
            SDL_RenderGeometry(renderer, texture, v, 4, kIndices, 6);
        }
        SDL_RenderFlush(renderer);
    };
    frame();  // textures made outside the timing, as the renderer's are after its first frame
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    rawFrameSeconds[n] = spent.count() / static_cast<double>(state.iterations());
    for (auto& [bucket, slot] : textures) SDL_DestroyTexture(slot.first);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_Renderer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Loaded scene(n);
    auto made = Renderer::offscreen(*scene.art, fonts(), kWidth, kHeight);
    if (auto* e = std::get_if<std::string>(&made)) {
        state.SkipWithError(e->c_str());
        return;
    }
    Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
    renderer.draw(*scene.engine);
    renderer.present();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        renderer.draw(*scene.engine);
        renderer.present();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const double mine = spent.count() / static_cast<double>(state.iterations());
    if (const auto raw = rawFrameSeconds.find(n); raw != rawFrameSeconds.end() && raw->second > 0) {
        state.counters["per_raw"] = mine / raw->second;
    }
}

void BM_FirstFrame(benchmark::State& state) {
    const fs::path saves = fs::current_path() / "bench-render-saves";
    fs::create_directories(saves);
    const std::vector<GameModule> modules{tw::demo::module()};
    for (auto _ : state) {
        AppOptions options;
        options.contentDir = TW_CONTENT_DIR "/demo";
        options.saveDir = saves.string();
        auto loaded = App::load(modules, options);
        if (auto* e = std::get_if<std::string>(&loaded)) {
            state.SkipWithError(e->c_str());
            break;
        }
        App& app = *std::get<std::unique_ptr<App>>(loaded);
        auto found = findDefaultFonts();
        app.boot();
        auto made = Renderer::offscreen(app.art(), std::get<FontFiles>(found), app.content().width, app.content().height);
        Renderer& renderer = *std::get<std::unique_ptr<Renderer>>(made);
        renderer.draw(*app.engine());
        renderer.present();
        benchmark::DoNotOptimize(renderer.stats().frames);
    }
    std::error_code ec;
    fs::remove_all(saves, ec);
}

}  // namespace

BENCHMARK(BM_RawSdl)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Renderer)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
