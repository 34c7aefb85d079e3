// Ticking the display tree headless: the cost of one tick for a tree of N playing clips, each
// with a keyframed child, as a scene full of animations would have.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"

namespace {

using namespace tw::platform;

struct Tree {
    ContentSet content;
    BoundActions actions;

    explicit Tree(int clips) {
        content.root = "Root";
        SymbolDef& spin = content.symbols["Spin"];
        spin.name = "Spin";
        spin.frameCount = 30;
        Placement part;
        part.kind = PlacementKind::Symbol;
        part.name = "part";
        part.ref = "Dot";
        part.firstFrame = 1;
        part.lastFrame = 30;
        part.keyframes = {Keyframe{1, Transform{}}, Keyframe{30, Transform{.x = 40, .rotation = 360}}};
        spin.placements.push_back(part);
        content.symbols["Dot"].name = "Dot";

        SymbolDef& root = content.symbols["Root"];
        root.name = "Root";
        for (int i = 0; i < clips / 2; ++i) {  // each Spin is two clips: itself and its part
            Placement p;
            p.kind = PlacementKind::Symbol;
            p.name = "s" + std::to_string(i);
            p.ref = "Spin";
            p.keyframes = {Keyframe{1, Transform{.x = static_cast<double>(i % 960)}}};
            root.placements.push_back(p);
        }
    }
};

void BM_Tick(benchmark::State& state) {
    const Tree tree(static_cast<int>(state.range(0)));
    Engine engine(tree.content, tree.actions, nullptr);
    engine.buildRoot();
    for (auto _ : state) engine.tick();
    state.counters["clips"] = static_cast<double>(state.range(0));
    state.counters["per_clip_ns"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

BENCHMARK(BM_Tick)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
