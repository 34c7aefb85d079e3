// Cost of a save: flushing 5 changed keys out of a 250-key record, against a bare SQLite commit of
// the same rows and a bare write + fsync of the same bytes. Each benchmark reports the median
// latency of one save ("median_us"); the store's also reports its ratio to the other two
// ("per_sqlite", "per_fsync") when they ran before it in the same process.
//
// The files live in a directory made under the working directory, so run this from a build
// directory on the disk the game's saves would use. Disk latency drifts, so for a fair ratio
// interleave repeated runs:
//   bench_store --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
// The store's ratio then compares it with the bare runs made just before it.
#include "platform/store/store.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tw::platform::Store;
using tw::platform::StoreValue;

constexpr int kKeys = 250;
constexpr std::array<int, 5> kChanged = {7, 61, 113, 167, 229};

std::string keyName(int index) { return "room." + std::to_string(index) + ".state"; }

/// The record's starting value for a key: an even spread of booleans, numbers, texts and lists.
StoreValue startValue(int index) {
    switch (index % 4) {
    case 0: return index % 8 == 0;
    case 1: return static_cast<double>(index);
    case 2: return "visited room " + std::to_string(index);
    default: return std::vector<int>{index, index + 1, index + 2};
    }
}

/// A scratch directory under the working directory, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() : path_(fs::current_path() / ("store-bench-" + std::to_string(getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Medians {
    double fsync = 0;   // seconds
    double sqlite = 0;  // seconds
} measured;

/// Times one call in seconds and hands it to the benchmark as the iteration's time.
template <typename Work>
void timeIteration(benchmark::State& state, std::vector<double>& samples, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    samples.push_back(took.count());
    state.SetIterationTime(took.count());
}

double reportMedian(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    const double median = samples[samples.size() / 2];
    state.counters["median_us"] = median * 1e6;
    return median;
}

void check(int code, int expected, sqlite3* db, const char* what) {
    if (code != expected) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void BM_BareFsync(benchmark::State& state) {
    const ScratchDir dir;
    const fs::path file = dir.path() / "bare.bin";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the scratch file");
        return;
    }
    // The same bytes the five rows carry: each key followed by its 8-byte number.
    std::string bytes;
    for (const int index : kChanged) bytes += keyName(index) + std::string(8, '\0');
    std::vector<double> samples;
    samples.reserve(state.max_iterations);
    double value = 0;
    for (auto _ : state) {
        value += 1;
        std::size_t at = 0;
        for (const int index : kChanged) {
            at += keyName(index).size();
            std::memcpy(bytes.data() + at, &value, sizeof value);
            at += sizeof value;
        }
        timeIteration(state, samples, [&] {
            if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
                ::fsync(fd) != 0) {
                state.SkipWithError("write or fsync failed");
            }
        });
    }
    ::close(fd);
    measured.fsync = reportMedian(state, samples);
}

void BM_BareSqliteCommit(benchmark::State& state) {
    const ScratchDir dir;
    sqlite3* db = nullptr;
    const std::string file = (dir.path() / "bare.db").string();
    check(sqlite3_open(file.c_str(), &db), SQLITE_OK, db, "open");
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                       "CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                       "value) WITHOUT ROWID",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, db, "schema");
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* commit = nullptr;
    check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), SQLITE_OK, db, "begin");
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO record(key, kind, value) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, "
                             "value = excluded.value",
                             -1, &upsert, nullptr),
          SQLITE_OK, db, "upsert");
    check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), SQLITE_OK, db, "commit");

    const auto run = [&](sqlite3_stmt* statement) {
        check(sqlite3_step(statement), SQLITE_DONE, db, "step");
        sqlite3_reset(statement);
    };
    // The same starting record as the store's, in the store's encoding.
    run(begin);
    for (int index = 0; index < kKeys; ++index) {
        const std::string key = keyName(index);
        const StoreValue value = startValue(index);
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        // The store's kinds follow the order of StoreValue's alternatives, counted from 1.
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()) + 1);
        if (const bool* flag = std::get_if<bool>(&value)) {
            sqlite3_bind_int(upsert, 3, *flag ? 1 : 0);
        } else if (const double* number = std::get_if<double>(&value)) {
            sqlite3_bind_double(upsert, 3, *number);
        } else if (const std::string* text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(upsert, 3, text->data(), static_cast<int>(text->size()),
                              SQLITE_TRANSIENT);
        } else {
            const auto& list = std::get<std::vector<int>>(value);
            const std::string joined = std::to_string(list[0]) + "," + std::to_string(list[1]) +
                                       "," + std::to_string(list[2]);
            sqlite3_bind_text(upsert, 3, joined.data(), static_cast<int>(joined.size()),
                              SQLITE_TRANSIENT);
        }
        run(upsert);
    }
    run(commit);

    std::vector<std::string> keys;
    for (const int index : kChanged) keys.push_back(keyName(index));
    std::vector<double> samples;
    samples.reserve(state.max_iterations);
    double value = 0;
    for (auto _ : state) {
        value += 1;
        timeIteration(state, samples, [&] {
            run(begin);
            for (const std::string& key : keys) {
                sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int(upsert, 2, 2);
                sqlite3_bind_double(upsert, 3, value);
                run(upsert);
            }
            run(commit);
        });
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(upsert);
    sqlite3_finalize(commit);
    sqlite3_close(db);
    measured.sqlite = reportMedian(state, samples);
}

void BM_StoreFlush(benchmark::State& state) {
    const ScratchDir dir;
    auto store = Store::open(dir.path().string(), "bench");
    for (int index = 0; index < kKeys; ++index) store->write(keyName(index), startValue(index));
    if (!store->flush()) {
        state.SkipWithError("the first flush failed");
        return;
    }
    std::vector<std::string> keys;
    for (const int index : kChanged) keys.push_back(keyName(index));
    std::vector<double> samples;
    samples.reserve(state.max_iterations);
    double value = 0;
    for (auto _ : state) {
        value += 1;
        for (const std::string& key : keys) store->write(key, value);
        timeIteration(state, samples, [&] {
            if (!store->flush()) state.SkipWithError("flush failed");
        });
    }
    const double median = reportMedian(state, samples);
    if (median > 0 && measured.sqlite > 0) state.counters["per_sqlite"] = median / measured.sqlite;
    if (median > 0 && measured.fsync > 0) state.counters["per_fsync"] = median / measured.fsync;
}

// Fixed iteration counts, so each benchmark runs once and its median comes from one run.
BENCHMARK(BM_BareFsync)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteCommit)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreFlush)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
