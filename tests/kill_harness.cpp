// The kill harness: the game, headless, plays a scripted game on a real save folder while it is
// SIGKILLed at random moments, again and again; after each kill the record on disk is checked.
//
//   kill_harness [--kills N] [--lanes L] [--seed S] [--content DIR] [--keep DIR] [--trace-writes]
//
// Each lane is a save folder of its own, played by one game process after another, each killed
// after a random delay (a fifth of them within the first milliseconds, where the record is opened
// and damaged files are moved aside; every eighth run starts on a planted damaged record, unless
// the last one planted is still being moved aside). The
// game process is a fork of the lane with the content already loaded; it runs the same App and
// scenario runner as the game's executable, with an observing SQLite VFS that notes in a journal
// the record each transaction carries ("B", whole before the first byte of the transaction is in
// the WAL), that transaction's commit once the WAL is synced after its commit frame ("C"), and
// every boot's record with whether it offered to resume ("R"); with --trace-writes, every write
// to the WAL ("W offset size") and every sync of it ("S") as well. After each kill the lane
// checks, on a copy of the files:
//   - integrity: SQLite's integrity check, and the store opens the record without moving it aside;
//   - every key is one of the game's, of its type and in its range;
//   - no flushed write is lost: the record is the last committed one or one in flight after it;
//   - the boots that the journal shows resumed exactly that record, offering to resume when it
//     holds a saved screen;
//   - a planted damaged record's files are all still somewhere in the folder, unchanged;
//   - items are conserved once the next boot's restore has repaired the record: every item on
//     its spot, in the bar, or used with its effect recorded, none twice, and the pieces of each
//     stacked item on their spots, in hand and placed adding up to its spots.
// A check that fails keeps the journal and the record's files beside the lane ("evidence-<kill>"),
// and a run that fails keeps its folders. The last line gives the figures; the exit code is 1
// when any check failed, a lane stopped short, or a game process could not be started.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/save_keys.h"
#include "inventory/inventory_bar.h"
#include "inventory/spots.h"
#include "platform/app.h"
#include "platform/engine/log.h"
#include "platform/runner/scenario.h"
#include "shell/game_shell.h"
#include "support/fault_vfs.h"
#include "support/record_check.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using platform::App;
using platform::Store;
using platform::StoreValue;

/// A record as key → value written the way scripts write values.
using Record = std::map<std::string, std::string>;

Record snapshot(const Store* store) {
    Record r;
    if (store == nullptr) return r;
    for (const auto& [key, value] : store->values()) r[key] = platform::formatStoreValue(value);
    return r;
}

// ---- the game process ---------------------------------------------------------------------

int journalFd = -1;
App* liveApp = nullptr;
bool inTransaction = false;
bool commitWritten = false;

/// One event, written with one call so that a kill leaves it whole or absent.
void note(const std::string& head, const Record* record) {
    std::string event = head + "\n";
    if (record != nullptr) {
        for (const auto& [key, value] : *record) event += key + "\t" + value + "\n";
    }
    event += ".\n";
    const ssize_t written = ::write(journalFd, event.data(), event.size());
    (void)written;
}

bool traceWrites = false;  // --trace-writes

/// Sees every write of the -wal file before it is made, and every sync after it. A WAL frame
/// header is written on its own, 24 bytes; bytes 4 to 7 hold the record's size in pages after a
/// commit, 0 in other frames.
///
/// "B" must be whole in the journal before the transaction's first byte reaches the WAL. A kill
/// just after a commit frame's header can leave that frame valid without its page ever being
/// written: in the log's second and later rounds the page may already lie there, byte for byte,
/// from an earlier transaction that wrote the same page at the same place (a scene left and
/// entered again). SQLite then rightly reads the transaction as committed, and a "B" noted after
/// that header, cut by the same kill, would leave the journal a commit behind the record.
void watchWal(const std::string&, const void* bytes, int size, long long offset) {
    if (traceWrites) note(offset < 0 ? "S" : "W " + std::to_string(offset) + " " + std::to_string(size), nullptr);
    if (offset < 0) {  // a sync: after the commit frame, the transaction is durable
        if (commitWritten) {
            note("C", nullptr);
            inTransaction = false;
            commitWritten = false;
        }
        return;
    }
    if (!inTransaction) {
        inTransaction = true;
        const Record r = snapshot(liveApp != nullptr ? liveApp->store() : nullptr);
        note("B", &r);
    }
    if (size == 24) {
        const auto* b = static_cast<const unsigned char*>(bytes);
        if ((b[4] | b[5] | b[6] | b[7]) != 0) commitWritten = true;
    }
}

class Player {
public:
    Player(App& app, unsigned seed) : app_(app), runner_(app), random_(seed) {}

    /// Boots (or restarts) and leaves the title page for the game, resuming when offered.
    void boot(bool restart) {
        run(restart ? "restart\nwait 13000\n" : "boot\nwait 13000\n");
        const platform::Engine& e = *app_.engine();
        const bool resume = e.shown(e.find(e.root(), "resumeBtn"));
        const Record r = snapshot(app_.store());
        note(resume ? "R 1" : "R 0", &r);
        if (resume && pick(10) != 0) {
            run("click resumeBtn\nwait 600\n");
        } else {
            // With a game saved, Play asks first, and the player answers "New game".
            run(resume ? "click play_btn\nclick new_game_ask.new_btn\nclick next_btns\n" : "click play_btn\nclick next_btns\n");
        }
    }

    /// Plays on until killed.
    [[noreturn]] void play() {
        for (;;) {
            switch (pick(12)) {
            case 0: case 1: case 2: run("wait " + std::to_string(500 + pick(3000)) + "\n"); break;
            case 3: run("click Right_btn\nwait 150\n"); break;
            case 4: run("click Left_btn\nwait 150\n"); break;
            case 5: case 6: case 7:
                run("click " + std::to_string(90 + pick(780)) + "," + std::to_string(60 + pick(420)) + "\nwait 120\n");
                break;
            case 8: run("click Down_btn\nwait 120\n"); break;
            case 9: run("deactivate\nwait 300\nactivate\nwait 300\n"); break;
            case 10: run("click pause_btn\nwait 700\nclick pause_btn\nwait 200\n"); break;
            default:
                if (pick(4) == 0) boot(true);  // the game closed and started again, no kill
                break;
            }
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void run(const std::string& text) {
        // A step that does not apply on the screen shown (a button not there) just fails.
        std::ostringstream ignored;
        runner_.run(std::get<platform::Script>(platform::parseScript(text, "kill.scn")), ignored);
    }

    App& app_;
    platform::ScenarioRunner runner_;
    std::mt19937 random_;
};

[[noreturn]] void gameProcess(App& app, FaultVfs& vfs, const fs::path& journal, unsigned seed) {
    journalFd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    liveApp = &app;
    vfs.watch("-wal", watchWal);
    const platform::ScopedTraceSink quiet([](std::string_view) {});
    Player player(app, seed);
    player.boot(false);
    player.play();
}

// ---- the checks ---------------------------------------------------------------------------

struct Event {
    char kind = 0;        // 'R', 'B' or 'C'
    bool resumed = false;  // R: the title page offered to resume
    Record record;
};

std::vector<Event> readJournal(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Event> events;
    std::string line;
    Event current;
    bool open = false;
    while (std::getline(in, line)) {
        if (!open) {
            current = Event{line.empty() ? '?' : line[0], line == "R 1", {}};
            open = true;
        } else if (line == ".") {
            events.push_back(current);
            open = false;
        } else if (const auto tab = line.find('\t'); tab != std::string::npos) {
            current.record[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return events;  // an event cut short by the kill is dropped
}

struct Figures {
    long kills = 0;
    long damaged = 0;
    long lostFlushedWrites = 0;
    long badBoots = 0;
    long boots = 0;
    long commits = 0;
    long planted = 0;
    long plantedKept = 0;
    long crashes = 0;            // game processes that ended before their kill
    long duringBoot = 0;         // kills before the title page was reached
    long duringTransaction = 0;  // kills between a transaction's first WAL write and its sync
    long movesCutShort = 0;      // kills in the middle of moving a damaged record aside
    long itemsNotConserved = 0;  // an item lost, held twice, or in two places after the restore
    long harnessErrors = 0;      // game processes not started, lanes stopped short
    long missingPlantedFiles = 0;  // checks that found a planted damaged file gone or changed

    void add(const Figures& o) {
        harnessErrors += o.harnessErrors;
        missingPlantedFiles += o.missingPlantedFiles;
        crashes += o.crashes;
        duringBoot += o.duringBoot;
        duringTransaction += o.duringTransaction;
        movesCutShort += o.movesCutShort;
        itemsNotConserved += o.itemsNotConserved;
        kills += o.kills;
        damaged += o.damaged;
        lostFlushedWrites += o.lostFlushedWrites;
        badBoots += o.badBoots;
        boots += o.boots;
        commits += o.commits;
        planted += o.planted;
        plantedKept += o.plantedKept;
    }
};

constexpr const char* kSuffixes[] = {"", "-wal", "-shm"};

/// Copies the record's files (those that exist) into a fresh folder.
void copyRecord(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const char* suffix : kSuffixes) {
        const fs::path file = from / (std::string("tarrowind.db") + suffix);
        if (fs::exists(file)) fs::copy_file(file, to / file.filename());
    }
}

std::string sqliteIntegrity(const fs::path& file) {
    if (!fs::exists(file)) return "ok";
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The keys where two records differ, as "key: a / b".
std::string difference(const Record& a, const Record& b) {
    std::string text;
    std::map<std::string, std::pair<std::string, std::string>> keys;
    for (const auto& [key, value] : a) keys[key].first = value;
    for (const auto& [key, value] : b) keys[key].second = value;
    for (const auto& [key, values] : keys) {
        if (values.first == values.second) continue;
        text += " " + key + ": " + (values.first.empty() ? "absent" : values.first) + " / " +
                (values.second.empty() ? "absent" : values.second) + ";";
    }
    return text;
}

class Lane {
public:
    Lane(App& app, FaultVfs& vfs, fs::path dir, unsigned seed, std::ostream& log)
        : app_(app), vfs_(vfs), dir_(std::move(dir)), random_(seed), log_(log),
          spots_(inventory::pickupSpots(app.content())) {}

    fs::path save() const { return dir_ / "save"; }

    Figures run(long kills) {
        Figures f;
        try {
            for (long k = 0; k < kills; ++k) once(f, k);
        } catch (const std::exception& error) {  // a file the checks could not copy or read, say
            ++f.harnessErrors;
            log_ << "kill " << f.kills << ": the lane stopped: " << error.what() << "\n";
        }
        // A planted record whose move aside no boot has finished yet: its files must be there.
        if (!planted_.empty() && allPlantedFilesKept()) ++f.plantedKept;
        return f;
    }

private:
    void once(Figures& f, long k) {
        const bool plantNow = k % 8 == 7 && planted_.empty();
        if (plantNow) {
            plant();
            expected_ = {};
            ++f.planted;
        }
        const bool early = k % 5 == 0 || plantNow;
        const auto delay = std::chrono::microseconds(
            early ? std::uniform_int_distribution<int>(0, 4000)(random_)
                  : std::uniform_int_distribution<int>(0, 400000)(random_));
        const unsigned seed = static_cast<unsigned>(random_());

        const fs::path journal = dir_ / "journal";
        fs::remove(journal);
        std::cout.flush();
        const pid_t child = fork();
        if (child == 0) gameProcess(app_, vfs_, journal, seed);
        if (child < 0) {
            // No game to kill (kill(-1) would signal every process there is): the kill is not made.
            ++f.harnessErrors;
            log_ << "kill " << f.kills + 1 << ": no game process could be started: " << std::strerror(errno) << "\n";
            return;
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ++f.kills;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            // It ended before the kill: a crash, a sanitizer's report, or a step that exited.
            ++f.crashes;
            log_ << "kill " << f.kills << ": the game ended by itself (status " << status << ")\n";
        }
        check(f, readJournal(journal));
    }

    /// A damaged record with its companions, as a phone's storage might leave it.
    void plant() {
        std::string bytes(8192, '\0');
        for (char& c : bytes) c = static_cast<char>(random_());
        planted_["tarrowind.db"] = bytes;
        planted_["tarrowind.db-wal"] = bytes.substr(0, 4120);
        planted_["tarrowind.db-shm"] = bytes.substr(0, 1024);
        for (const char* suffix : kSuffixes) fs::remove(save() / (std::string("tarrowind.db") + suffix));
        for (const auto& [name, content] : planted_) std::ofstream(save() / name, std::ios::binary) << content;
    }

    bool allPlantedFilesKept() const {
        std::size_t found = 0;
        for (const auto& entry : fs::recursive_directory_iterator(save())) {
            if (!entry.is_regular_file()) continue;
            const auto planted = planted_.find(entry.path().filename().string());
            found += planted != planted_.end() && readAll(entry.path()) == planted->second;
        }
        return found == planted_.size();
    }

    /// Part of a planted record is still beside the record, or in a move aside cut short.
    bool plantedLeftovers() const {
        if (planted_.empty()) return false;
        if (fs::exists(save() / "tarrowind.db.moving-aside")) return true;
        for (const auto& [name, content] : planted_) {
            if (fs::exists(save() / name) && readAll(save() / name) == content) return true;
        }
        return false;
    }

    /// The checks that failed so far.
    static long failures(const Figures& f) {
        return f.damaged + f.lostFlushedWrites + f.badBoots + f.itemsNotConserved + f.missingPlantedFiles;
    }

    void check(Figures& f, const std::vector<Event>& events) {
        const long failedBefore = failures(f);
        // Every planted file stays somewhere in the save folder, byte for byte, and a boot
        // finishes moving them aside.
        const bool leftovers = plantedLeftovers();
        f.movesCutShort += fs::exists(save() / "tarrowind.db.moving-aside");
        if (!planted_.empty()) {
            if (!allPlantedFilesKept()) {
                ++f.missingPlantedFiles;
                log_ << "kill " << f.kills << ": a planted damaged file is missing\n";
                planted_.clear();
            } else if (!leftovers) {
                ++f.plantedKept;
                planted_.clear();
            }
        }

        // The boots resumed what the record held then.
        Record committed = expected_;
        std::vector<Record> inFlight;
        for (const Event& e : events) {
            if (e.kind == 'R') {
                ++f.boots;
                        const std::string cframe = e.record.contains("cframe") ? e.record.at("cframe") : "";
                const bool saved = cframe.size() == 1 && cframe >= "4" && cframe <= "9";
                if (e.record != committed || e.resumed != saved) {
                    ++f.badBoots;
                    log_ << "kill " << f.kills << ": a boot " << (e.resumed ? "offering" : "not offering")
                         << " to resume read / the record held:" << difference(e.record, committed) << "\n";
                }
            } else if (e.kind == 'B') {
                inFlight.push_back(e.record);
            } else if (e.kind == 'C' && !inFlight.empty()) {
                committed = inFlight.back();
                inFlight.clear();
                ++f.commits;
            }
        }

        f.duringBoot += std::none_of(events.begin(), events.end(), [](const Event& e) { return e.kind == 'R'; });
        f.duringTransaction += !inFlight.empty();

        // What the next boot will read, from a copy so that the files stay as the kill left them.
        const fs::path copy = dir_ / "copy";
        copyRecord(save(), copy);
        const std::string integrity = leftovers ? std::string("ok") : sqliteIntegrity(copy / "tarrowind.db");
        copyRecord(save(), copy);
        std::vector<std::string> traces;
        Record onDisk;
        {
            const platform::ScopedTraceSink sink([&](std::string_view line) { traces.emplace_back(line); });
            const auto store = Store::open(copy.string(), "tarrowind");
            for (const auto& [key, value] : store->values()) {
                if (const auto problem = keyProblem(key, value)) {
                    ++f.damaged;
                    log_ << "kill " << f.kills << ": key " << key << ": " << *problem << "\n";
                }
            }
            onDisk = snapshot(store.get());
            // Every item in one place once the next boot's restore has repaired what a stop
            // in the middle of a move leaves (on the copy; the files stay as the kill left them).
            if (store->values().contains("cframe")) {
                game::MyVar record(*store);
                inventory::repairRecord(record, spots_);
                for (const std::string& problem : inventory::conservationProblems(record, spots_)) {
                    ++f.itemsNotConserved;
                    log_ << "kill " << f.kills << ": " << problem << "\n";
                }
            }
        }
        bool movedAside = false;
        for (const std::string& line : traces) movedAside = movedAside || line.find("moved aside") != std::string::npos;
        if (integrity != "ok" || (movedAside && !leftovers)) {
            ++f.damaged;
            log_ << "kill " << f.kills << ": damaged record (" << integrity << ")\n";
            for (const std::string& line : traces) log_ << "    " << line << "\n";
        }

        // The record is the last committed one, or one in flight after it.
        bool explained = onDisk == committed;
        for (const Record& r : inFlight) explained = explained || onDisk == r;
        if (!explained) {
            ++f.lostFlushedWrites;
            log_ << "kill " << f.kills << ": the record / the last committed one:" << difference(onDisk, committed)
                 << "\n";
        }
        expected_ = onDisk;
        if (failures(f) != failedBefore) keepEvidence(f.kills, events);
    }

    /// Keeps the journal and the record's files of a failed check beside the lane, and logs the
    /// journal's events in order, so that the failure can be read after the run.
    void keepEvidence(long kill, const std::vector<Event>& events) {
        const fs::path kept = dir_ / ("evidence-" + std::to_string(kill));
        copyRecord(save(), kept);
        std::error_code ignored;
        fs::copy_file(dir_ / "journal", kept / "journal", ignored);
        std::string kinds;
        for (const Event& e : events) {
            if (e.kind == 'B' || e.kind == 'C' || e.kind == 'R') kinds += std::string(1, e.kind) + " ";
        }
        log_ << "    journal: " << kinds << "(kept in " << kept.filename().string() << ")\n";
    }

    App& app_;
    FaultVfs& vfs_;
    fs::path dir_;
    std::mt19937 random_;
    std::ostream& log_;
    Record expected_;  // the record as the previous check found it
    std::vector<inventory::PickupSpot> spots_;
    std::map<std::string, std::string> planted_;  // a planted damaged record not yet all moved aside
};

struct Options {
    long kills = 1000;
    int lanes = 0;
    unsigned seed = 0;
    std::string content = TW_CONTENT_DIR;
    std::string keep;
    bool traceWrites = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    o.seed = static_cast<unsigned>(std::random_device{}());
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--kills" && hasValue) {
            o.kills = std::stol(argv[++i]);
        } else if (a == "--lanes" && hasValue) {
            o.lanes = std::stoi(argv[++i]);
        } else if (a == "--seed" && hasValue) {
            o.seed = static_cast<unsigned>(std::stoul(argv[++i]));
        } else if (a == "--content" && hasValue) {
            o.content = argv[++i];
        } else if (a == "--keep" && hasValue) {
            o.keep = argv[++i];
        } else if (a == "--trace-writes") {
            o.traceWrites = true;
        } else {
            std::cerr << "usage: kill_harness [--kills N] [--lanes L] [--seed S] [--content DIR] [--keep DIR] "
                         "[--trace-writes]\n";
            return std::nullopt;
        }
    }
    if (o.lanes <= 0) o.lanes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return o;
}

/// A lane's process and the kills it was given.
struct LaneProcess {
    int number = 0;
    pid_t pid = 0;
    int output = -1;  // the read end of its pipe
    long kills = 0;
};

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) return 2;
    const fs::path base = options->keep.empty()
                              ? fs::temp_directory_path() / ("tw-kill-" + std::to_string(getpid()))
                              : fs::path(options->keep);
    fs::remove_all(base);
    fs::create_directories(base);
    traceWrites = options->traceWrites;

    std::cout << "kill harness: " << options->kills << " kills over " << options->lanes << " lanes, seed "
              << options->seed << "\n";
    std::vector<LaneProcess> lanes;
    for (int lane = 0; lane < options->lanes; ++lane) {
        const long share = options->kills / options->lanes + (lane < options->kills % options->lanes ? 1 : 0);
        int fds[2];
        if (pipe(fds) != 0) return 2;
        std::cout.flush();
        const pid_t pid = fork();
        if (pid < 0) {
            std::cout << "lane " << lane << ": could not be started: " << std::strerror(errno) << "\n";
            close(fds[0]);
            close(fds[1]);
            continue;
        }
        if (pid == 0) {
            close(fds[0]);
            const fs::path dir = base / ("lane" + std::to_string(lane));
            fs::create_directories(dir / "save");
            platform::AppOptions appOptions;
            appOptions.contentDir = options->content;
            appOptions.saveDir = (dir / "save").string();
            auto loaded = App::load({shell::gameModule()}, appOptions);
            if (auto* error = std::get_if<std::string>(&loaded)) {
                std::cerr << *error << "\n";
                _exit(2);
            }
            FaultVfs vfs;  // no faults: it only watches, in the game processes
            std::ostringstream log;
            Lane l(*std::get<std::unique_ptr<App>>(loaded), vfs, dir, options->seed + static_cast<unsigned>(lane), log);
            const Figures f = l.run(share);
            std::ostringstream out;
            out << f.kills << ' ' << f.damaged << ' ' << f.lostFlushedWrites << ' ' << f.badBoots << ' ' << f.boots
                << ' ' << f.commits << ' ' << f.planted << ' ' << f.plantedKept << ' ' << f.duringBoot << ' '
                << f.duringTransaction << ' ' << f.crashes << ' ' << f.movesCutShort << ' ' << f.itemsNotConserved << ' '
                << f.harnessErrors << ' ' << f.missingPlantedFiles << '\n'
                << log.str();
            const std::string text = out.str();
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(0);  // the lane's copy of the application is not torn down
        }
        close(fds[1]);
        lanes.push_back({lane, pid, fds[0], share});
    }

    Figures total;
    total.harnessErrors = options->lanes - static_cast<long>(lanes.size());  // lanes not started
    for (const LaneProcess& lane : lanes) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(lane.output, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        }
        close(lane.output);
        int status = 0;
        while (waitpid(lane.pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::istringstream in(text);
        Figures f;
        in >> f.kills >> f.damaged >> f.lostFlushedWrites >> f.badBoots >> f.boots >> f.commits >> f.planted >>
            f.plantedKept >> f.duringBoot >> f.duringTransaction >> f.crashes >> f.movesCutShort >> f.itemsNotConserved >>
            f.harnessErrors >> f.missingPlantedFiles;
        const bool whole = static_cast<bool>(in);
        std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (rest.size() > 1) std::cout << "lane " << lane.number << ":" << rest;
        if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || f.kills != lane.kills) {
            // A lane that died (a signal, the system's memory killer) or stopped short says so,
            // so that no run fails without a word.
            if (!whole) f = Figures{};
            ++f.harnessErrors;
            std::cout << "lane " << lane.number << ": "
                      << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                              : "ended with status " + std::to_string(WEXITSTATUS(status)))
                      << " after reporting " << f.kills << " of its " << lane.kills << " kills\n";
        }
        total.add(f);
    }

    const bool failed = total.damaged != 0 || total.itemsNotConserved != 0 || total.lostFlushedWrites != 0 || total.badBoots != 0 || total.crashes != 0 ||
                        total.harnessErrors != 0 || total.plantedKept != total.planted || total.kills != options->kills;
    if (!failed && options->keep.empty()) {
        fs::remove_all(base);
    } else if (failed) {
        std::cout << "the lanes' folders, with the evidence of each failed check, are kept in " << base.string() << "\n";
    }
    std::cout << "killed while booting " << total.duringBoot << ", inside a transaction " << total.duringTransaction
              << ", while moving a damaged record aside " << total.movesCutShort
              << "; game processes that ended before their kill " << total.crashes
              << "; harness errors " << total.harnessErrors << "\n";
    std::cout << "boots checked " << total.boots << " (" << total.badBoots << " wrong), commits seen " << total.commits
              << ", planted damaged records " << total.planted << " (all files kept: " << total.plantedKept << ")\n";
    std::cout << "kills " << total.kills << ", damaged " << total.damaged << ", lost flushed writes "
              << total.lostFlushedWrites << ", items not conserved " << total.itemsNotConserved << "\n";
    return failed ? 1 : 0;
}

}  // namespace
}  // namespace tw::test

int main(int argc, char** argv) { return tw::test::main(argc, argv); }
