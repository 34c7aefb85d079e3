// Art library: what the first hit test or draw of a piece costs, from parsed SVG to pixels.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/draw/art.h"

namespace {

using tw::platform::ArtLibrary;
using tw::platform::ContentError;
using tw::platform::ContentFiles;

/// The demo's own pieces: a 960x540 backdrop and a 100x100 button.
const ContentFiles& demoArt() {
    static const ContentFiles files = [] {
        ContentFiles read;
        for (const char* name : {"background.svg", "button.svg"}) {
            std::ifstream in(std::string(TW_CONTENT_DIR "/demo/art/") + name, std::ios::binary);
            if (!in) throw std::runtime_error(std::string("cannot read demo art ") + name);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            read.emplace(std::string("art/") + name, bytes.str());
        }
        return read;
    }();
    return files;
}

std::unique_ptr<ArtLibrary> freshLibrary() {
    auto result = ArtLibrary::create(demoArt());
    if (auto* error = std::get_if<ContentError>(&result)) throw std::runtime_error(error->message);
    return std::move(std::get<std::unique_ptr<ArtLibrary>>(result));
}

// Pieces cache their pixels, so every iteration starts from a library that has drawn nothing.
void BM_FirstMask(benchmark::State& state, const char* piece) {
    for (auto _ : state) {
        state.PauseTiming();
        auto art = freshLibrary();
        state.ResumeTiming();
        benchmark::DoNotOptimize(art->mask(piece));
        state.PauseTiming();
        art.reset();
        state.ResumeTiming();
    }
}

void BM_FirstImage(benchmark::State& state, const char* piece) {
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto art = freshLibrary();
        state.ResumeTiming();
        benchmark::DoNotOptimize(art->image(piece, scale));
        state.PauseTiming();
        art.reset();
        state.ResumeTiming();
    }
}

void BM_Load(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(freshLibrary());
}

void BM_CachedMaskLookup(benchmark::State& state) {
    const auto art = freshLibrary();
    art->mask("background.svg");
    for (auto _ : state) benchmark::DoNotOptimize(art->mask("background.svg")->at(480, 270));
}

}  // namespace

BENCHMARK_CAPTURE(BM_FirstMask, scene_960x540, "background.svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstMask, button_100x100, "button.svg")->Unit(benchmark::kMicrosecond);
// Scale in hundredths: 100 is one pixel per unit, 200 a phone screen at twice the game area.
BENCHMARK_CAPTURE(BM_FirstImage, scene_960x540, "background.svg")->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstImage, button_100x100, "button.svg")->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedMaskLookup);

BENCHMARK_MAIN();
