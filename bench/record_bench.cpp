// What recording a session costs: a minute of play in the first scene with a finger always on the
// glass (a move every tick, a press and a release every second: the most input a player gives),
// played with and without the recorder writing to a file in the background. Counts the process's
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
Played plain, recorded;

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
    const fs::path dir = fs::temp_directory_path() / ("bench-record-" + std::to_string(::getpid()));
    fs::create_directories(dir / "save");
    AppOptions o;
    o.contentDir = TW_CONTENT_DIR;
    o.saveDir = (dir / "save").string();
    auto loaded = App::load({tw::shell::gameModule()}, o);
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
    const auto opening = parseScript("boot\nwait 13000\nclick play_btn\nclick next_btns\nwait 1000\n", "opening.scn");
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
    Played& p = recording ? recorded : plain;
    p.minutes += minute;
    p.bytes += bytes;
    app.kill();
    fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_MinuteOfPlay)->ArgName("recording")->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const bool recording = r.benchmark_name().find("recording:1") != std::string::npos;
            (recording ? recordedCpuMs : plainCpuMs) = r.GetAdjustedCPUTime();  // per minute, in ms
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double plainCpuMs = 0, recordedCpuMs = 0;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (recorded.minutes > 0 && plain.minutes > 0) {
        const double extraMs = reporter.recordedCpuMs - reporter.plainCpuMs;
        std::printf("recording: %.1f ms of processor time per minute of play (%.2f ms without it, %.2f ms with it)\n", extraMs,
                    reporter.plainCpuMs, reporter.recordedCpuMs);
        std::printf("recording: %.0f bytes per minute of play (a move every tick, a press and a release every second)\n",
                    recorded.bytes / recorded.minutes);
        std::printf("ratio recording_cpu_share_of_a_core = %.4f%%  (goal <= 0.5%%: %.0f ms in a minute's 60000)\n",
                    std::max(0.0, extraMs) / 600.0, 300.0);
    }
    return 0;
}
