// The kill at every flush: the whole game played by the player's route
// (content/route/route.inc), stopped without warning at each point where the record on
// disk changes, and finished from there by the same route, its done steps passed over.
//
//   route_kills [--sample N] [--seed S] [--inside K] [--lanes L] [--only I] [--content DIR]
//
// First one uninterrupted game is played, and the record is taken as it stands on disk after
// every flush. A kill at any moment leaves on disk what the latest flush wrote, so the record
// after each flush is a kill point; flushes that leave the record as the point before it, or
// change only the clock's keys (which a restore does not read), are counted but make no point
// of their own. Then, for every step of the route, kills at K moments inside it (3 unless given),
// spread over its waits, where its flights, drawers, lock openings, the light and the swaps
// play: the game is resumed from the record before the step, the route played up to that
// moment and the process killed there (the runner's `restart`: nothing pending is flushed).
//
// From every point the game boots on the record, resumes when the title page offers it, and
// plays the route: every point must reach the final page with no engine error, every record key
// of its type and range, and the items conserved in the record a restore repairs.
//
// --sample N plays N points drawn by the seed (printed, so a sample replays exactly); without it
// every point plays. --only I plays point I alone and prints what its run printed. The last line
// gives the figures.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inventory/inventory_bar.h"
#include "inventory/spots.h"
#include "platform/app.h"
#include "platform/engine/log.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"
#include "support/record_check.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using platform::App;
using platform::Script;
using platform::ScriptStep;
using platform::Store;
using platform::StoreValue;

using Record = std::map<std::string, StoreValue, std::less<>>;

const std::string kRoute = TW_CONTENT_DIR "/route/route.inc";

/// The keys of the clock, which the restore of a scene does not read.
bool clockKey(const std::string& key) { return key == "timerunss" || key == "min" || key == "sec" || key == "score"; }

bool sameProgress(const Record& a, const Record& b) {
    auto progress = [](const Record& r) {
        Record out;
        for (const auto& [key, value] : r) {
            if (!clockKey(key)) out.emplace(key, value);
        }
        return out;
    };
    return progress(a) == progress(b);
}


/// A kill point: the record on disk when the process dies, and for a kill inside a step, the
/// route's lines to play from that record before the kill, with the last wait cut short.
struct Point {
    std::string what;    ///< "after flush 17 (in step tablet3)", "inside step doll-lock at 600 ms"
    Record record;
    std::size_t upTo = 0;  ///< inside a step: play route lines [0, upTo), then wait `waitMs`; 0: none
    double waitMs = 0;
};

struct Options {
    long sample = -1;  ///< -1: every point
    unsigned seed = 0;
    int inside = 3;
    int lanes = 0;
    long only = -1;
    std::string content = TW_CONTENT_DIR;
};

class Game {
public:
    Game(const Options& o, fs::path save) : save_(std::move(save)) {
        platform::AppOptions appOptions;
        appOptions.contentDir = o.content;
        appOptions.saveDir = save_.string();
        auto loaded = App::load({shell::gameModule()}, appOptions);
        if (auto* error = std::get_if<std::string>(&loaded)) {
            error_ = *error;
            return;
        }
        app_ = std::move(std::get<std::unique_ptr<App>>(loaded));
        runner_ = std::make_unique<platform::ScenarioRunner>(*app_);
        spots_ = inventory::pickupSpots(app_->content());
    }
    const std::string& error() const { return error_; }
    App& app() { return *app_; }

    /// Runs script text; "" or what the runner printed on failure.
    std::string run(const std::string& text) {
        auto parsed = platform::parseScript(text, "kill.scn");
        if (auto* e = std::get_if<platform::ScriptError>(&parsed)) return e->describe();
        return run(std::get<Script>(parsed));
    }
    std::string run(const Script& script) {
        std::ostringstream out;
        return runner_->run(script, out) == 0 ? std::string() : out.str();
    }

    /// A save folder holding exactly this record, as a kill leaves it.
    void plant(const Record& record) {
        app_->kill();
        fs::remove_all(save_);
        fs::create_directories(save_);
        auto store = Store::open(save_.string(), app_->module().storeName);
        for (const auto& [key, value] : record) store->write(key, value);
        store->flush();
    }

    /// Once booted: past the intro, and the saved game resumed when the title page offers it.
    std::string resumeAfterBoot() {
        if (auto failed = run("wait 13000\n"); !failed.empty()) return failed;
        platform::Engine& e = *app_->engine();
        if (!e.shown(e.find(e.root(), "resumeBtn"))) return "";
        if (auto failed = run("click resumeBtn\nwait 600\n"); !failed.empty()) return failed;
        // As a player would, the route goes on once what the restore plays (an arrow, a first
        // opening) has ended and input is free again: for ten seconds at most.
        for (int waited = 0; app_->engine()->inputLocked() && waited < 100; ++waited) {
            if (auto failed = run("wait 100\n"); !failed.empty()) return failed;
        }
        return "";
    }

    /// What breaks the record's rules: a key out of type or range, an item lost or doubled
    /// once a restore has repaired the record (checked on a scratch copy).
    std::vector<std::string> recordProblems(const Record& record) {
        if (!scratch_) scratch_ = Store::open((save_.parent_path() / "scratch-never-written").string(), "copy");
        std::vector<std::string> gone;
        for (const auto& [key, value] : scratch_->values()) gone.push_back(key);
        for (const std::string& key : gone) scratch_->remove(key);
        for (const auto& [key, value] : record) scratch_->write(key, value);
        std::vector<std::string> out = recordKeyProblems(*scratch_);
        if (!record.contains("cframe")) return out;
        game::MyVar copy(*scratch_);
        inventory::repairRecord(copy, spots_);
        for (const std::string& p : inventory::conservationProblems(copy, spots_)) out.push_back("conservation: " + p);
        return out;
    }

    /// "" when the game shows the final page with its score, or what it shows instead.
    std::string atFinalPage() {
        platform::Engine& e = *app_->engine();
        const std::string label(e.currentLabel(e.root()));
        if (label != "finalpages") return "the route ended on the screen \"" + label + "\", not the final page";
        return "";
    }

private:
    fs::path save_;
    std::string error_;
    std::unique_ptr<App> app_;
    std::unique_ptr<platform::ScenarioRunner> runner_;
    std::vector<inventory::PickupSpot> spots_;
    std::unique_ptr<Store> scratch_;
};

/// The route's steps from a to b (b excluded), their step pairs counted from a.
Script slice(const Script& route, std::size_t a, std::size_t b) {
    Script s{route.file, {route.steps.begin() + static_cast<std::ptrdiff_t>(a), route.steps.begin() + static_cast<std::ptrdiff_t>(b)}};
    for (ScriptStep& step : s.steps) step.pair -= a;
    return s;
}

struct Survey {
    std::vector<Point> points;
    long flushes = 0;
    long flushPoints = 0;
    std::string failure;
};

/// Plays the whole game once and collects the kill points.
Survey survey(Game& game, const Script& route, int inside) {
    Survey out;
    std::vector<std::size_t> outer;
    for (std::size_t i = 0; i < route.steps.size(); ++i) {
        if (!opensStep(route.steps[i])) continue;
        outer.push_back(i);
        i = route.steps[i].pair;
    }
    std::string current = "boot";
    Record last;
    bool any = false;
    game.app().setFlushObserver([&](const Store& store) {
        ++out.flushes;
        Record now(store.values().begin(), store.values().end());
        if (any && sameProgress(now, last)) return;
        any = true;
        last = now;
        out.points.push_back({"after flush " + std::to_string(out.flushes) + " (in step " + current + ")", now, 0, 0});
    });
    game.plant({});
    if (auto failed = game.run("boot\n"); !failed.empty()) {
        out.failure = failed;
        return out;
    }
    // The record on disk as each step begins, for the kills inside it.
    std::vector<Record> before;
    for (const std::size_t begin : outer) {
        current = route.steps[begin].words[1];
        before.emplace_back(game.app().store()->values().begin(), game.app().store()->values().end());
        if (!out.points.empty()) before.back() = out.points.back().record;
        if (auto failed = game.run(slice(route, begin, route.steps[begin].pair + 1)); !failed.empty()) {
            out.failure = "the uninterrupted game failed in step " + current + ":\n" + failed;
            return out;
        }
    }
    game.app().setFlushObserver({});
    if (auto notThere = game.atFinalPage(); !notThere.empty()) {
        out.failure = "the uninterrupted game: " + notThere;
        return out;
    }
    out.flushPoints = static_cast<long>(out.points.size());

    // Kills inside each step, spread over the time its waits take.
    for (std::size_t k = 0; k < outer.size(); ++k) {
        const std::size_t begin = outer[k], end = route.steps[begin].pair;
        std::vector<std::pair<std::size_t, double>> waits;  // line, milliseconds
        double total = 0;
        for (std::size_t i = begin + 1; i < end; ++i) {
            const ScriptStep& s = route.steps[i];
            if (s.words.size() == 2 && s.words[0] == "wait") {
                waits.emplace_back(i, std::stod(s.words[1]));
                total += waits.back().second;
            }
        }
        for (int n = 0; n < inside && total > 0; ++n) {
            double at = total * (n + 0.5) / inside, before_ = 0;
            for (const auto& [line, ms] : waits) {
                if (at <= before_ + ms) {
                    Point p;
                    p.what = "inside step " + route.steps[begin].words[1] + ", " + std::to_string(std::lround(at)) +
                             " ms into its waits (line " + std::to_string(route.steps[line].line) + " of " +
                             fs::path(route.steps[line].file).filename().string() + ")";
                    p.record = before[k];
                    p.upTo = line;
                    p.waitMs = std::round(at - before_);
                    out.points.push_back(std::move(p));
                    break;
                }
                before_ += ms;
            }
        }
    }
    return out;
}

/// Plays one point; "" when it reached the final page with every rule kept.
std::string playPoint(Game& game, const Script& route, const Point& p) {
    for (const std::string& problem : game.recordProblems(p.record)) return "the record at the kill: " + problem;
    game.plant(p.record);
    std::string failed = game.run("boot\n");
    if (failed.empty()) failed = game.resumeAfterBoot();
    if (failed.empty() && p.upTo > 0) {
        // The game goes on from the record to the moment of the kill.
        Script upTo{route.file, {route.steps.begin(), route.steps.begin() + static_cast<std::ptrdiff_t>(p.upTo)}};
        failed = game.run(upTo);
        if (failed.empty()) failed = game.run("wait " + std::to_string(static_cast<long>(p.waitMs)) + "\n");
        if (!failed.empty()) failed = "before the kill:\n" + failed;
        // The kill: nothing pending is flushed; the next boot reads the record of the latest flush.
        if (failed.empty()) failed = game.run("restart\n");
        if (failed.empty()) {
            const Store& store = *game.app().store();
            for (const std::string& problem : game.recordProblems(Record(store.values().begin(), store.values().end()))) {
                failed = "the record after the kill: " + problem;
                break;
            }
        }
        if (failed.empty()) failed = game.resumeAfterBoot();
    }
    if (failed.empty()) failed = game.run(route);
    if (failed.empty()) failed = game.atFinalPage();
    return failed;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    o.seed = static_cast<unsigned>(std::random_device{}());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--sample" && hasValue) {
            o.sample = std::stol(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            o.seed = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (a == "--inside" && hasValue) {
            o.inside = std::stoi(argv[++i]);
        } else if (a == "--lanes" && hasValue) {
            o.lanes = std::stoi(argv[++i]);
        } else if (a == "--only" && hasValue) {
            o.only = std::stol(argv[++i]);
        } else if (a == "--content" && hasValue) {
            o.content = argv[++i];
        } else {
            std::cerr << "usage: route_kills [--sample N] [--seed S] [--inside K] [--lanes L] [--only I] [--content DIR]\n";
            return std::nullopt;
        }
    }
    if (o.lanes <= 0) o.lanes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return o;
}

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 2;
    const auto started = std::chrono::steady_clock::now();
    const fs::path base = fs::temp_directory_path() / ("tw-route-kills-" + std::to_string(getpid()));
    fs::remove_all(base);
    const platform::ScopedTraceSink quiet([](std::string_view) {});

    auto parsed = platform::loadScript(kRoute);
    if (auto* e = std::get_if<platform::ScriptError>(&parsed)) {
        std::cerr << e->describe() << "\n";
        return 2;
    }
    const Script& route = std::get<Script>(parsed);

    Survey found;
    {
        Game game(*options, base / "survey" / "save");
        if (!game.error().empty()) {
            std::cerr << game.error() << "\n";
            return 2;
        }
        found = survey(game, route, options->inside);
    }
    if (!found.failure.empty()) {
        std::cout << found.failure << "\npoints 0, reached the final page 0, failures 1\n";
        fs::remove_all(base);
        return 1;
    }
    const long all = static_cast<long>(found.points.size());
    std::vector<long> chosen(static_cast<std::size_t>(all));
    std::iota(chosen.begin(), chosen.end(), 0L);
    if (options->only >= 0) {
        chosen = {std::min(options->only, all - 1)};
    } else if (options->sample >= 0 && options->sample < all) {
        std::mt19937 random(options->seed);
        std::shuffle(chosen.begin(), chosen.end(), random);
        chosen.resize(static_cast<std::size_t>(options->sample));
        std::sort(chosen.begin(), chosen.end());
    }
    std::cout << "kills at every flush: " << found.flushes << " flushes of one whole game, " << found.flushPoints
              << " records of their own, " << all - found.flushPoints << " kills inside steps; playing "
              << chosen.size() << " points";
    if (options->sample >= 0) std::cout << " drawn with seed " << options->seed;
    std::cout << " (all: route_kills; one: route_kills --only I)\n";
    if (options->only >= 0) {
        // The point as script lines, to replay it by hand or make a scenario of it.
        const Point& p = found.points[static_cast<std::size_t>(chosen[0])];
        std::cout << "point " << chosen[0] << ", " << p.what << "; its record:\n";
        for (const auto& [key, value] : p.record) std::cout << "set record " << key << " " << platform::formatStoreValue(value) << "\n";
        if (p.upTo > 0) {
            std::cout << "then the route up to " << fs::path(route.steps[p.upTo].file).filename().string() << ":"
                      << route.steps[p.upTo].line << " and wait " << p.waitMs << " before the kill\n";
        }
    }
    std::cout.flush();

    // Lanes of their own processes, each with its own save folder, a share of the points each.
    const int lanes = std::max(1, std::min<int>(options->lanes, static_cast<int>(chosen.size())));
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int lane = 0; lane < lanes; ++lane) {
        int fds[2];
        if (pipe(fds) != 0) return 2;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Game game(*options, base / ("lane" + std::to_string(lane)) / "save");
            std::string report;
            for (std::size_t k = static_cast<std::size_t>(lane); k < chosen.size(); k += static_cast<std::size_t>(lanes)) {
                const long index = chosen[k];
                const std::string failed = game.error().empty() ? playPoint(game, route, found.points[static_cast<std::size_t>(index)]) : game.error();
                report += (failed.empty() ? "ok " : "fail ") + std::to_string(index) + "\n";
                if (!failed.empty()) report += failed + (failed.back() == '\n' ? "" : "\n");
                report += ".\n";
            }
            for (std::size_t done = 0; done < report.size();) {
                const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(fds[1]);
        pids.push_back(pid);
        pipes.push_back(fds[0]);
    }
    long played = 0, reached = 0, failures = 0;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipes[i], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        close(pipes[i]);
        int status = 0;
        waitpid(pids[i], &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
            std::cout << "lane " << i << " ended with status " << status << "\n";
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const bool ok = line.starts_with("ok ");
            const long index = std::stol(line.substr(line.find(' ') + 1));
            std::string detail;
            while (std::getline(in, line) && line != ".") detail += "    " + line + "\n";
            ++played;
            if (ok) {
                ++reached;
                continue;
            }
            ++failures;
            std::cout << "point " << index << ", " << found.points[static_cast<std::size_t>(index)].what
                      << ", did not reach the final page:\n" << detail;
        }
    }
    fs::remove_all(base);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "in " << std::lround(seconds) << " s over " << lanes << " lanes\n";
    std::cout << "points " << played << ", reached the final page " << reached << ", failures " << failures << "\n";
    return failures == 0 && played == static_cast<long>(chosen.size()) ? 0 : 1;
}

}  // namespace
}  // namespace tw::test

int main(int argc, char** argv) { return tw::test::main(argc, argv); }
