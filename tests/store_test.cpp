// Save store: values survive flush and reopen, a flush lands whole or not at all, damaged files
// are moved aside untouched, and failed flushes keep their changes for the next one.
#include "platform/log.h"
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Collects every trace line written while it lives.
struct TraceLines {
    std::vector<std::string> lines;
    ScopedTraceSink sink{[this](std::string_view line) { lines.emplace_back(line); }};

    std::size_t count(std::string_view fragment) const {
        std::size_t found = 0;
        for (const std::string& line : lines) found += line.find(fragment) != std::string::npos;
        return found;
    }
    std::string joined() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\n";
        return all;
    }
};

/// A direct SQLite connection, for making files the store did not write.
class RawDb {
public:
    explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK); }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    }
    std::string queryText(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return text;
    }
    /// Leaves the -wal file and its frames in place when closing, as a killed process would.
    void keepWalOnClose() {
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
};

/// Caps the size of any file this process writes, as a full disk would; SIGXFSZ is ignored so
/// the write fails with EFBIG instead of killing the test. Restores both when destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    void lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool lifted_ = false;
};

/// A fresh directory per test, removed afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string unique = std::string("tw-store-") + info->test_suite_name() + "-" +
                             info->name() + "-" + std::to_string(getpid());
        for (char& c : unique) {
            if (c == '/') c = '_';
        }
        dir_ = fs::temp_directory_path() / unique;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<Store> open() const { return Store::open(dir_.string(), "save"); }
    fs::path file(const std::string& suffix = "") const { return dir_ / ("save.db" + suffix); }

    /// The largest file in the directory, in bytes.
    std::uintmax_t largestFile() const {
        std::uintmax_t largest = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            largest = std::max(largest, entry.file_size());
        }
        return largest;
    }

    fs::path dir_;
};

// ---- round trips ----------------------------------------------------------------------------

TEST_F(StoreTest, EveryKindOfValueSurvivesFlushAndReopen) {
    const std::vector<std::pair<std::string, StoreValue>> table = {
        {"bool.true", true},
        {"bool.false", false},
        {"number.zero", 0.0},
        {"number.seven", 7.0},
        {"number.negative", -42.0},
        {"number.half", 0.5},
        {"number.third", 1.0 / 3.0},
        {"number.large", 9007199254740992.0},  // 2^53
        {"number.large-negative", -123456789012345.0},
        {"number.tiny", 5e-324},
        {"text.empty", std::string()},
        {"text.quotes", std::string("she said \"open\" \\ twice")},
        {"text.unicode", std::string("Schlüssel 鍵 🗝")},
        {"text.nul", std::string("a\0b", 3)},
        {"list.empty", std::vector<int>{}},
        {"list.one", std::vector<int>{42}},
        {"list.mixed", std::vector<int>{3, -1, 0, 17}},
        {"list.extremes", std::vector<int>{INT_MIN, INT_MAX}},
    };
    {
        auto store = open();
        store->write("replaced.kind", 1.0);
        for (const auto& [key, value] : table) store->write(key, value);
        store->write("replaced.kind", std::string("now text"));
        store->write("number.nan", std::nan(""));
        EXPECT_EQ(store->pendingCount(), table.size() + 2);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(store->pendingCount(), 0u);
    }
    TraceLines trace;
    auto store = open();
    for (const auto& [key, value] : table) {
        EXPECT_EQ(store->read(key), std::optional<StoreValue>(value)) << key;
    }
    EXPECT_EQ(store->read("replaced.kind"), std::optional<StoreValue>(std::string("now text")));
    const auto nan = store->read("number.nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
    EXPECT_EQ(store->values().size(), table.size() + 2);
    EXPECT_EQ(store->read("never.written"), std::nullopt);
    EXPECT_EQ(store->read(""), std::nullopt);
    EXPECT_TRUE(trace.lines.empty()) << trace.joined();
}

TEST_F(StoreTest, RemovedKeyIsGoneAfterFlushAndReopen) {
    {
        auto store = open();
        store->write("door.open", true);
        store->write("coins", 3.0);
        ASSERT_TRUE(store->flush());
        store->remove("door.open");
        store->remove("never.there");
        EXPECT_EQ(store->read("door.open"), std::nullopt);
        ASSERT_TRUE(store->flush());
    }
    auto store = open();
    EXPECT_EQ(store->read("door.open"), std::nullopt);
    EXPECT_EQ(store->read("coins"), std::optional<StoreValue>(3.0));
    EXPECT_EQ(RawDb(file()).queryText("SELECT count(*) FROM record"), "1");
}

TEST_F(StoreTest, ChangesNotFlushedAreLostWhenTheStoreIsDropped) {
    {
        auto store = open();
        store->write("kept", 1.0);
        store->write("changed", std::string("before"));
        ASSERT_TRUE(store->flush());
        store->write("changed", std::string("after"));
        store->write("added", true);
        store->remove("kept");
    }
    auto store = open();
    EXPECT_EQ(store->read("kept"), std::optional<StoreValue>(1.0));
    EXPECT_EQ(store->read("changed"), std::optional<StoreValue>(std::string("before")));
    EXPECT_EQ(store->read("added"), std::nullopt);
}

TEST_F(StoreTest, FlushWritesOnlyTheChangedKeysInWalMode) {
    auto store = open();
    store->write("a", 1.0);
    store->write("b", 2.0);
    ASSERT_TRUE(store->flush());
    {
        // Changed behind the store's back: a flush that rewrote every key would undo this.
        RawDb raw(file());
        EXPECT_EQ(raw.queryText("PRAGMA journal_mode"), "wal");
        raw.exec("UPDATE record SET value = 20.0 WHERE key = 'b'");
    }
    store->write("a", 10.0);
    ASSERT_TRUE(store->flush());
    store.reset();
    store = open();
    EXPECT_EQ(store->read("a"), std::optional<StoreValue>(10.0));
    EXPECT_EQ(store->read("b"), std::optional<StoreValue>(20.0));
}

TEST_F(StoreTest, MissingSaveDirectoryIsCreated) {
    const fs::path saves = dir_ / "saves";
    {
        auto store = Store::open(saves.string(), "slot");
        store->write("x", 1.0);
        ASSERT_TRUE(store->flush());
    }
    EXPECT_TRUE(fs::is_regular_file(saves / "slot.db"));
    EXPECT_EQ(Store::open(saves.string(), "slot")->read("x"), std::optional<StoreValue>(1.0));
}

// ---- failed flushes -------------------------------------------------------------------------

TEST_F(StoreTest, FailedFlushLeavesNoneOfItsBatchOnDisk) {
    TraceLines trace;
    {
        auto store = open();
        store->write("first.a", 1.0);
        store->write("first.b", std::string("kept"));
        ASSERT_TRUE(store->flush());

        store->write("second.a", 2.0);
        store->write("second.big", std::string(4 << 20, 'x'));
        store->write("second.z", std::vector<int>{1, 2});
        store->remove("first.a");
        FileSizeLimit limit(largestFile() + (64 << 10));
        EXPECT_FALSE(store->flush());
    }
    EXPECT_EQ(trace.count("STORE: [save.db] flush failed: "), 1u);

    auto store = open();
    EXPECT_EQ(store->read("first.a"), std::optional<StoreValue>(1.0));
    EXPECT_EQ(store->read("first.b"), std::optional<StoreValue>(std::string("kept")));
    EXPECT_EQ(store->read("second.a"), std::nullopt);
    EXPECT_EQ(store->read("second.big"), std::nullopt);
    EXPECT_EQ(store->read("second.z"), std::nullopt);
}

TEST_F(StoreTest, FailedFlushKeepsItsChangesForTheNextFlush) {
    TraceLines trace;
    const std::string big(4 << 20, 'y');
    {
        auto store = open();
        store->write("first", 1.0);
        ASSERT_TRUE(store->flush());

        store->write("second", 2.0);
        store->write("big", big);
        store->remove("first");
        FileSizeLimit limit(largestFile() + (64 << 10));
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->flush());  // the limit still holds: fails again, nothing is lost
        EXPECT_EQ(trace.count("flush failed"), 2u);
        EXPECT_EQ(store->pendingCount(), 3u);
        EXPECT_EQ(store->read("second"), std::optional<StoreValue>(2.0));
        EXPECT_EQ(store->read("first"), std::nullopt);

        limit.lift();
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(store->pendingCount(), 0u);
    }
    auto store = open();
    EXPECT_EQ(store->read("first"), std::nullopt);
    EXPECT_EQ(store->read("second"), std::optional<StoreValue>(2.0));
    EXPECT_EQ(store->read("big"), std::optional<StoreValue>(big));
}

TEST_F(StoreTest, UnopenableFileKeepsTheRecordInMemoryAndFlushRetriesTheOpen) {
    const fs::path saves = dir_ / "saves";
    writeBytes(saves, "a file where the save directory should be");
    TraceLines trace;
    auto store = Store::open(saves.string(), "slot");
    EXPECT_EQ(trace.count("STORE: [slot.db] cannot open the record"), 1u);

    store->write("x", 5.0);
    EXPECT_EQ(store->read("x"), std::optional<StoreValue>(5.0));
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(trace.count("STORE: [slot.db] flush failed"), 1u);
    EXPECT_EQ(store->pendingCount(), 1u);

    fs::remove(saves);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->pendingCount(), 0u);
    store.reset();
    EXPECT_EQ(Store::open(saves.string(), "slot")->read("x"), std::optional<StoreValue>(5.0));
    EXPECT_EQ(readBytes(saves / "slot.db").substr(0, 15),
              "SQLite format 3");
}

TEST_F(StoreTest, RecordOpenedLateKeepsTheChangesMadeInMemory) {
    {
        auto store = open();
        store->write("untouched", 1.0);
        store->write("changed", 1.0);
        store->write("removed", 1.0);
        ASSERT_TRUE(store->flush());
    }
    TraceLines trace;
    std::unique_ptr<Store> store;
    {
        // No room even for SQLite's shared index: the record cannot be opened yet.
        FileSizeLimit limit(0);
        store = open();
    }
    ASSERT_EQ(trace.count("cannot open the record"), 1u) << trace.joined();
    EXPECT_TRUE(store->values().empty());
    store->write("changed", 2.0);
    store->write("added", 3.0);
    store->remove("removed");

    ASSERT_TRUE(store->flush());
    const std::map<std::string, StoreValue, std::less<>> expected = {
        {"added", 3.0}, {"changed", 2.0}, {"untouched", 1.0}};
    EXPECT_EQ(store->values(), expected);
    store.reset();
    EXPECT_EQ(open()->values(), expected);
}

// ---- damaged and foreign files --------------------------------------------------------------

/// Writes a record of our own with enough rows to span several pages, closed cleanly.
void makeOwnRecord(const fs::path& dir) {
    auto store = Store::open(dir.string(), "save");
    for (int i = 0; i < 200; ++i) {
        store->write("key." + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    }
    ASSERT_TRUE(store->flush());
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path& dir)> make;
};

class DamagedFileTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsMovedAsideUntouchedAndTheStoreStartsEmpty) {
    GetParam().make(dir_);
    std::vector<std::pair<std::string, std::string>> before;  // suffix, bytes
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(file(suffix))) before.emplace_back(suffix, readBytes(file(suffix)));
    }
    ASSERT_FALSE(before.empty());

    TraceLines trace;
    auto store = open();
    EXPECT_TRUE(store->values().empty());
    ASSERT_EQ(trace.lines.size(), 1u);
    const std::string& line = trace.lines.front();
    EXPECT_EQ(line.rfind("STORE: [save.db] damaged record (", 0), 0u) << line;
    EXPECT_NE(line.find("; starting with an empty record"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const std::string marker = ") moved aside to ";
    const auto at = line.find(marker);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string movedName =
        line.substr(at + marker.size(), line.find(';', at) - at - marker.size());
    EXPECT_EQ(movedName.rfind("save.db.damaged-", 0), 0u) << movedName;

    for (const auto& [suffix, bytes] : before) {
        const fs::path moved = dir_ / (movedName + suffix);
        ASSERT_TRUE(fs::exists(moved)) << moved;
        // The -shm file is SQLite's shared index, rewritten by any reader; only the record and
        // its WAL must keep their bytes.
        if (std::string(suffix) != "-shm") {
            EXPECT_EQ(readBytes(moved), bytes) << suffix;
        }
    }

    store->write("fresh", true);
    ASSERT_TRUE(store->flush());
    store.reset();
    TraceLines again;
    EXPECT_EQ(open()->read("fresh"), std::optional<StoreValue>(true));
    EXPECT_TRUE(again.lines.empty()) << again.joined();
}

const DamageCase kDamageCases[] = {
    {"RandomBytes",
     [](const fs::path& dir) {
         std::mt19937 random(7);
         std::string bytes(3000, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         writeBytes(dir / "save.db", bytes);
     }},
    {"TextFile", [](const fs::path& dir) { writeBytes(dir / "save.db", "slot=3\nlevel=2\n"); }},
    {"HeaderOnly",
     [](const fs::path& dir) {
         writeBytes(dir / "save.db", std::string("SQLite format 3\0\x10\0\1\1", 20));
     }},
    {"Truncated",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         const std::string bytes = readBytes(dir / "save.db");
         writeBytes(dir / "save.db", bytes.substr(0, bytes.size() / 2));
     }},
    {"GarbageOverwritten",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         std::string bytes = readBytes(dir / "save.db");
         for (std::size_t i = 4096; i < 3 * 4096 && i < bytes.size(); ++i) {
             bytes[i] = static_cast<char>(i * 37);
         }
         writeBytes(dir / "save.db", bytes);
     }},
    {"ForeignSchemaWithWal",
     [](const fs::path& dir) {
         RawDb raw(dir / "save.db");
         raw.exec("PRAGMA journal_mode=WAL");
         raw.exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)");
         raw.exec("INSERT INTO notes(body) VALUES('left by another program')");
         raw.keepWalOnClose();
     }},
    {"OwnSchemaWithoutApplicationId",
     [](const fs::path& dir) {
         RawDb raw(dir / "save.db");
         raw.exec("CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "value) WITHOUT ROWID");
         raw.exec("PRAGMA user_version = 1");
     }},
    {"OwnRecordWithExtraTable",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         RawDb(dir / "save.db").exec("CREATE TABLE extra(x)");
     }},
    {"OwnRecordWithExtraColumn",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         RawDb(dir / "save.db").exec("ALTER TABLE record ADD COLUMN extra");
     }},
    {"NewerRecordVersion",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         RawDb(dir / "save.db").exec("PRAGMA user_version = 2");
     }},
};

INSTANTIATE_TEST_SUITE_P(Store, DamagedFileTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StoreTest, MovedAsideNameGetsACounterWhenTaken) {
    // Take the plain names for the seconds this test can run in, so the move must count.
    std::vector<fs::path> taken;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    for (int second = -1; second <= 30; ++second) {
        const std::time_t at = now + second;
        std::tm local{};
        localtime_r(&at, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        taken.push_back(dir_ / (std::string("save.db.damaged-") + stamp));
        writeBytes(taken.back(), "older damaged record");
    }
    writeBytes(file(), "not a database");
    TraceLines trace;
    const auto store = open();
    ASSERT_EQ(trace.count(".2; starting with an empty record"), 1u) << trace.joined();
    for (const fs::path& path : taken) EXPECT_EQ(readBytes(path), "older damaged record");
    std::size_t movedCopies = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        movedCopies += readBytes(entry.path()) == "not a database";
    }
    EXPECT_EQ(movedCopies, 1u);
}

TEST_F(StoreTest, RowsOfUnknownKindAreSkippedWithATraceLine) {
    {
        auto store = open();
        store->write("good", 1.0);
        ASSERT_TRUE(store->flush());
    }
    {
        RawDb raw(file());
        // 2^32 + 1 and 2^32 + 3 are "boolean" and "text" to a 32-bit read of the kind.
        raw.exec("INSERT INTO record VALUES('from.future', 99, x'00'), ('bad.list', 4, '1,,2'), "
                 "('bad.bool', 1, 5), ('wide.bool', 4294967297, 1), ('wide.text', 4294967299, 'x'), "
                 "('negative', -1, 1), ('real.kind', 1.5, 1)");
    }
    TraceLines trace;
    auto store = open();
    EXPECT_EQ(store->values().size(), 1u);
    EXPECT_EQ(store->read("good"), std::optional<StoreValue>(1.0));
    EXPECT_EQ(trace.lines.size(), 7u) << trace.joined();
    EXPECT_EQ(trace.count("skipped key \"from.future\": unknown kind 99"), 1u);
    EXPECT_EQ(trace.count("skipped key \"bad.list\""), 1u);
    EXPECT_EQ(trace.count("skipped key \"bad.bool\""), 1u);
    EXPECT_EQ(trace.count("skipped key \"wide.bool\": unknown kind 4294967297"), 1u);
    EXPECT_EQ(trace.count("skipped key \"wide.text\": unknown kind 4294967299"), 1u);
    EXPECT_EQ(trace.count("skipped key \"negative\": unknown kind -1"), 1u);
    EXPECT_EQ(trace.count("skipped key \"real.kind\": a kind that is not an integer"), 1u);
    EXPECT_EQ(trace.count("moved aside"), 0u);
}

// ---- formatting -----------------------------------------------------------------------------

TEST(FormatStoreValue, WritesValuesAsScenarioScriptsDo) {
    const std::vector<std::pair<StoreValue, std::string>> table = {
        {true, "true"},
        {false, "false"},
        {7.0, "7"},
        {-3.0, "-3"},
        {0.0, "0"},
        {9007199254740992.0, "9007199254740992"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {std::string("text"), "\"text\""},
        {std::string("a \"b\" \\c"), "\"a \\\"b\\\" \\\\c\""},
        {std::string(), "\"\""},
        {std::vector<int>{1, 2, 3}, "[1,2,3]"},
        {std::vector<int>{-4}, "[-4]"},
        {std::vector<int>{}, "[]"},
    };
    for (const auto& [value, text] : table) EXPECT_EQ(formatStoreValue(value), text);
}

}  // namespace
}  // namespace tw::platform
