// What recording a session costs: a minute of play in the first scene with a finger always on the
// glass (a move every tick, a press and a release every second: the most input a player gives),
// played with and without the recorder writing to a file in the background, and the same input on
// the engine's demo, where next to nothing runs behind it. Counts the process's
// processor time, the writer's thread included, and the bytes written per minute of play; the last
// lines give the recorder's share against its goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "platform/runner/recorder.h"
#include "platform/runner/scenario.h"
#include "demo/demo.h"
#include "shell/game_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace tw::platform;

constexpr int kTicksPerMinute = 30 * 60;

struct Played {
    double cpuMs = 0;
    double bytes = 0;
    double minutes = 0;
};
Played plain[2], recorded[2];  ///< by content: the game, the demo

/// One minute of the densest input, delivered between ticks as the window delivers it.
void minuteOfInput(Engine& e, int minute) {
    for (int t = 0; t < kTicksPerMinute; ++t) {
        const double phase = (minute * kTicksPerMinute + t) * 0.05;
        const Point at{480 + 300 * std::sin(phase), 260 + 120 * std::cos(phase * 0.7)};
        if (t % 30 == 0) e.pointerPress(at);
        e.pointerMove(at);
        if (t % 30 == 15) e.pointerRelease(at);
        e.tick();
    }
}

void BM_MinuteOfPlay(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    // The engine's demo: next to no game behind the input, so what the recorder costs stands out.
    const bool demo = state.range(1) != 0;
    const fs::path dir = fs::temp_directory_path() / ("bench-record-" + std::to_string(::getpid()));
    fs::create_directories(dir / "save");
    AppOptions o;
    o.contentDir = demo ? TW_CONTENT_DIR "/demo" : TW_CONTENT_DIR;
    o.saveDir = (dir / "save").string();
    auto loaded = App::load({demo ? tw::demo::module() : tw::shell::gameModule()}, o);
    if (auto* err = std::get_if<std::string>(&loaded)) {
        state.SkipWithError(err->c_str());
        return;
    }
    App& app = *std::get<std::unique_ptr<App>>(loaded);
    std::unique_ptr<BackgroundFile> file;
    std::unique_ptr<SessionRecorder> recorder;
    if (recording) {
        file = std::move(std::get<std::unique_ptr<BackgroundFile>>(BackgroundFile::open((dir / "session.scn").string())));
        recorder = std::make_unique<SessionRecorder>(app, [f = file.get()](std::string_view t) { f->append(t); }, "a benchmark");
    }
    ScenarioRunner runner(app);
    std::ostringstream out;
    // A game saved by the benchmark before in this folder is forgotten, so Play starts at once.
    const auto opening =
        parseScript(demo ? "boot\n" : "boot\nset record cframe absent\nwait 13000\nclick play_btn\nclick next_btns\nwait 1000\n", "opening.scn");
    if (runner.run(std::get<Script>(opening), out) != 0) {
        state.SkipWithError(out.str().c_str());
        return;
    }
    if (recorder) recorder->started();
    const std::uint64_t bytesBefore = file ? file->bytes() : 0;
    int minute = 0;
    for (auto _ : state) minuteOfInput(*app.engine(), minute++);
    if (recorder) recorder->finish({});
    const double bytes = file ? static_cast<double>(file->bytes() - bytesBefore) : 0;
    if (file) file->close();
    state.counters["bytes_per_minute"] = benchmark::Counter(bytes / minute);
    Played& p = recording ? recorded[demo] : plain[demo];
    p.minutes += minute;
    p.bytes += bytes;
    app.kill();
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_MinuteOfPlay)
    ->ArgNames({"recording", "demo"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The mean of repetitions when there are several, else the one run.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean") continue;
            const bool recording = r.benchmark_name().find("recording:1") != std::string::npos;
            const bool demo = r.benchmark_name().find("demo:1") != std::string::npos;
            (recording ? recordedCpuMs : plainCpuMs)[demo] = r.GetAdjustedCPUTime();  // per minute, in ms
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double plainCpuMs[2] = {}, recordedCpuMs[2] = {};
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");  // after the console reporter's last colour code
    const char* names[2] = {"the game's first scene", "the engine's demo"};
    double worst = 0;
    for (int demo = 0; demo < 2; ++demo) {
        if (recorded[demo].minutes == 0 || plain[demo].minutes == 0) continue;
        const double extraMs = reporter.recordedCpuMs[demo] - reporter.plainCpuMs[demo];
        worst = std::max(worst, extraMs);
        std::printf("recording in %s: %+.2f ms of processor time per minute of play (%.2f ms without it, %.2f with it), %.0f bytes\n",
                    names[demo], extraMs, reporter.plainCpuMs[demo], reporter.recordedCpuMs[demo],
                    recorded[demo].bytes / recorded[demo].minutes);
    }
    std::printf("ratio recording_cpu_share_of_a_core = %.4f%%  (goal <= 0.5%%: 300 ms in a minute's 60000)\n", std::max(0.0, worst) / 600.0);
    return 0;
}
