// Headless play: a long scripted game (an hour of game time: the tour of every wall and
// close-up of tour.h, lingering 5 s on each close-up, over and over) run as fast as the machine
// goes, and the whole game by the player's route (content/route/route.inc) from the
// first launch to the final page. Both start from the packed art, as the window build does.
// Reports game time per second of wall time ("x_real_time") and where the wall time went:
// "store_commit_pct" (the whole time inside the store's flushes, the floor the flush rule sets),
// "engine_pct" (ticks, input and the game's code), "store_pct" (the save store's own work in
// its flushes, SQLite included) and "kernel_pct" (system time and waiting in the flushes, which
// is the disk's fsync). The save folder is on the working directory's disk (run it from the
// build folder on the disk the saves would use), and on a memory file system (/dev/shm) where
// there is one, so the cost of the disk shows apart. The last lines give each x_real_time
// against its goal.
//
// "written_kb_per_game_hour": what the process sent to storage while it played, by the
// kernel's own count (write_bytes of /proc/self/io), per hour of game time; 0 on a memory
// file system, which sends nothing to a disk.
//
// Store::flush is wrapped at link time (see CMakeLists.txt) to time it; nothing else changes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/runner/cli.h"
#include "platform/runner/scenario.h"
#include "platform/store/store.h"
#include "shell/game_shell.h"
#include "tour.h"

namespace {

namespace fs = std::filesystem;
using namespace tw::platform;
using Clock = std::chrono::steady_clock;

constexpr double kGameMs = 3600.0 * 1000;  ///< an hour of game time
constexpr double kLingerMs = 5000;         ///< on each close-up

/// Bytes this process has caused to be sent to storage, by the kernel's count; -1 unknown.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value) {
        if (name == "write_bytes:") return value;
    }
    return -1;
}

double cpuSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

/// Time spent inside Store::flush: wall, and the system time within it.
struct FlushTimes {
    double wall = 0;
    double system = 0;
    long count = 0;
} flushes;

}  // namespace

// The store's flush, timed. The linker routes every call of Store::flush here.
extern "C" bool _ZN2tw8platform5Store5flushEv(Store* self);
extern "C" bool __real__ZN2tw8platform5Store5flushEv(Store* self);
extern "C" bool __wrap__ZN2tw8platform5Store5flushEv(Store* self) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    const bool ok = __real__ZN2tw8platform5Store5flushEv(self);
    const std::chrono::duration<double> took = Clock::now() - start;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    flushes.wall += took.count();
    flushes.system += cpuSeconds(after.ru_stime) - cpuSeconds(before.ru_stime);
    ++flushes.count;
    return ok;
}

namespace {

/// The long game: the tour of every wall and close-up, the close-ups held for kLingerMs, back
/// to the first wall after each round, until an hour of game time.
std::string longGame() {
    std::vector<std::string> tour = tw::bench::tourLines(static_cast<int>(kLingerMs));
    for (int i = 0; i < 4; ++i) {
        tour.push_back("click Left_btn");
        tour.push_back("wait 200");
    }
    std::string script;
    double ms = 0;
    const auto add = [&](const std::string& line) {
        script += line + "\n";
        if (line.starts_with("wait ")) ms += std::stod(line.substr(5));
    };
    for (const std::string& line : tw::bench::tourSetup()) add(line);
    while (ms < kGameMs) {
        for (const std::string& line : tour) add(line);
    }
    return script;
}

/// Game time per second of wall time, by where the saves went; printed as the last lines.
std::vector<std::pair<std::string, double>> realTimes;

void BM_HeadlessPlay(benchmark::State& state, const char* where, const char* what) {
    fs::path base = where[0] == '/' ? fs::path(where) : fs::current_path();
    if (!fs::is_directory(base)) {
        state.SkipWithError(("no " + base.string() + " here").c_str());
        return;
    }
    const fs::path saves = base / ("tw-bench-play-" + std::to_string(getpid()));
    const bool route = std::string(what) == "route";
    // The route is played from the first launch: a boot, then its steps.
    auto parsed = route ? loadScript(TW_CONTENT_DIR "/route/route.inc") : parseScript(longGame(), "long-game.scn");
    auto booting = parseScript("boot\n", "boot.scn");
    if (auto* e = std::get_if<ScriptError>(&parsed)) {
        state.SkipWithError(e->describe().c_str());
        return;
    }
    const Script& script = std::get<Script>(parsed);
    double wall = 0, user = 0, system = 0, gameMs = 0, written = 0;
    FlushTimes inFlush;
    for (auto _ : state) {
        fs::remove_all(saves);
        fs::create_directories(saves);
        AppOptions o;
        o.contentDir = TW_CONTENT_DIR;
        o.saveDir = saves.string();
        o.artPack = freshArtPack(TW_WINDOW_ART_DIR, TW_CONTENT_DIR);
        auto loaded = App::load({tw::shell::gameModule()}, o);
        if (auto* e = std::get_if<std::string>(&loaded)) {
            state.SkipWithError(e->c_str());
            return;
        }
        App& app = *std::get<std::unique_ptr<App>>(loaded);
        ScenarioRunner runner(app);
        std::ostringstream out;
        flushes = {};
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double writtenBefore = bytesWritten();
        const auto start = Clock::now();
        const int code = (route ? runner.run(std::get<Script>(booting), out) : 0) != 0 ? 1 : runner.run(script, out);
        written = bytesWritten() - writtenBefore;
        const std::chrono::duration<double> took = Clock::now() - start;
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (code != 0) {
            state.SkipWithError(out.str().c_str());
            return;
        }
        gameMs = app.engine()->now();
        wall = took.count();
        user = cpuSeconds(after.ru_utime) - cpuSeconds(before.ru_utime);
        system = cpuSeconds(after.ru_stime) - cpuSeconds(before.ru_stime);
        inFlush = flushes;
        state.SetIterationTime(wall);
    }
    fs::remove_all(saves);
    // Kernel: system time anywhere, and the time the process waited (for the disk, in the
    // flushes' fsync). Store: what is left of the flushes' time, their own work in user code.
    // Engine: the remainder, the game itself.
    const double waited = std::max(0.0, wall - user - system);
    const double kernel = system + waited;
    const double store = std::max(0.0, inFlush.wall - inFlush.system - waited);
    const double engine = std::max(0.0, wall - kernel - store);
    state.counters["game_hours"] = gameMs / 3.6e6;
    state.counters["wall_s"] = wall;
    state.counters["x_real_time"] = gameMs / 1000.0 / wall;
    realTimes.emplace_back(std::string(route ? "route_" : "hour_") + (where[0] == '/' ? "memory_fs" : "disk"), gameMs / 1000.0 / wall);
    state.counters["store_commit_pct"] = inFlush.wall / wall * 100;
    state.counters["engine_pct"] = engine / wall * 100;
    state.counters["store_pct"] = store / wall * 100;
    state.counters["kernel_pct"] = kernel / wall * 100;
    state.counters["flushes"] = static_cast<double>(inFlush.count);
    state.counters["written_kb_per_game_hour"] = written / 1024 / (gameMs / 3.6e6);
    state.counters["flush_ms"] = inFlush.count > 0 ? inFlush.wall / static_cast<double>(inFlush.count) * 1000 : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_HeadlessPlay, hour_disk, ".", "hour")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessPlay, hour_memory_fs, "/dev/shm", "hour")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessPlay, route_memory_fs, "/dev/shm", "route")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [where, times] : realTimes) {
        std::printf("ratio headless_%s_x_real_time = %.0f  (goal %s)\n", where.c_str(), times,
                    where == "hour_memory_fs"    ? ">= 20000"
                    : where == "route_memory_fs" ? ">= 5000"
                                                 : "none set: the disk's fsync, which the flush rule needs");
    }
    return 0;
}
