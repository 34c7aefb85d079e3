// Save store: values survive flush and reopen, a flush lands whole or not at all, damaged files
// are moved aside untouched, and failed flushes keep their changes for the next one.
#include "support/store_fixture.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using platform::formatStoreValue;

// ---- round trips ----------------------------------------------------------------------------

TEST_F(StoreTest, EveryKindOfValueSurvivesFlushAndReopen) {
    // The numbers sit where a careless encoding slips: 1.0 / 3.0 has no finite decimal form,
    // 5e-324 is the smallest positive double, and INT_MIN and INT_MAX are the ends of a list
    // element's range. "text.nul" gives its length of 3 explicitly, because a string built from
    // the bare literal would stop at the NUL and hold just "a".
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
        // Written as a number here and as text further down, all before one flush. The last write
        // must win, and pendingCount() must count keys rather than calls: 18 table rows plus this
        // key and "number.nan" make 20, although write() runs 21 times.
        store->write("replaced.kind", 1.0);
        for (const auto& [key, value] : table) store->write(key, value);
        store->write("replaced.kind", std::string("now text"));
        // NaN stays out of the table because it never compares equal to itself, so the equality
        // loop would fail even on a perfect round trip. It gets its own isnan check after the
        // reopen.
        store->write("number.nan", std::nan(""));
        EXPECT_EQ(store->pendingCount(), table.size() + 2);
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(store->pendingCount(), 0u);
    }
    // Capturing starts before the reopen, so anything said while loading is caught. The last check
    // of this test then proves that a sound record loads without a single line.
    TraceLines trace;
    auto store = open();
    for (const auto& [key, value] : table) {
        // StoreValue equality compares the held type before the value, so a boolean that came back
        // as 1.0, or an empty list that came back as empty text, would fail here.
        EXPECT_EQ(store->read(key), std::optional<StoreValue>(value)) << key;
    }
    EXPECT_EQ(store->read("replaced.kind"), std::optional<StoreValue>(std::string("now text")));
    const auto nan = store->read("number.nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
    EXPECT_EQ(store->values().size(), table.size() + 2);
    // A key that was never written and the empty key both read as no value, and neither of them
    // adds a trace line.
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
        // Removing a key the store never had must not make the next flush fail.
        store->remove("never.there");
        // The removal shows in read() at once, before any flush, since reads are answered from
        // memory.
        EXPECT_EQ(store->read("door.open"), std::nullopt);
        ASSERT_TRUE(store->flush());
    }
    auto store = open();
    EXPECT_EQ(store->read("door.open"), std::nullopt);
    EXPECT_EQ(store->read("coins"), std::optional<StoreValue>(3.0));
    // Counts the rows in the file itself. A removal kept as a marker row would also read as no
    // value through the store, but the count would then be 2 instead of the single row for
    // "coins".
    EXPECT_EQ(RawDb(file()).queryText("SELECT count(*) FROM record"), "1");
}

TEST_F(StoreTest, ChangesNotFlushedAreLostWhenTheStoreIsDropped) {
    {
        auto store = open();
        store->write("kept", 1.0);
        store->write("changed", std::string("before"));
        ASSERT_TRUE(store->flush());
        // One change of each sort is left unflushed: an overwrite, a new key and a removal.
        // Leaving the block destroys the store, which must not flush by itself, so the reopened
        // record shows the state of the first flush.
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
    // The store still has 2.0 for "b" in memory while the file now says 20.0. Just "a" is pending,
    // so the flush may touch that row alone; a full rewrite would put 2.0 back.
    store->write("a", 10.0);
    ASSERT_TRUE(store->flush());
    // The old store has to go first. In store = open() the right side runs before the old store is
    // released, so without this two stores would have the file open at once.
    store.reset();
    store = open();
    EXPECT_EQ(store->read("a"), std::optional<StoreValue>(10.0));
    EXPECT_EQ(store->read("b"), std::optional<StoreValue>(20.0));
}

TEST_F(StoreTest, MissingSaveDirectoryIsCreated) {
    const fs::path saves = dir_ / "saves";
    {
        // open() takes the folder and a bare name and adds the ".db" itself, which is why the
        // check below looks for slot.db.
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
        // 4 << 20 is 4,194,304 bytes, far beyond the room granted below, while the other changes
        // of the batch are tiny. Those would fit by themselves, so finding any of them on disk
        // afterwards would mean that part of a batch had landed.
        store->write("second.big", std::string(4 << 20, 'x'));
        store->write("second.z", std::vector<int>{1, 2});
        store->remove("first.a");
        // Measured after the first flush, so everything already on disk fits and growth is capped
        // at 64 << 10, which is 65,536 bytes. The order matters: set before the first flush, the
        // limit could make that one fail too.
        FileSizeLimit limit(largestFile() + (64 << 10));
        EXPECT_FALSE(store->flush());
    }
    EXPECT_EQ(trace.count("STORE: [save.db] flush failed: "), 1u);

    auto store = open();
    // "first.a" was removed in the failed batch, so its old value must be back. Deletions are
    // undone together with the writes.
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
        EXPECT_EQ(trace.count("flush failed"), 1u);  // a run of failures says why once
        // The three are "second", "big" and the removal of "first". A removal counts as a change
        // like a write does, and two failed attempts neither drop nor double an entry.
        EXPECT_EQ(store->pendingCount(), 3u);
        // Between failures the store answers with the newest state in memory, including the
        // removal, although the disk still has the old one.
        EXPECT_EQ(store->read("second"), std::optional<StoreValue>(2.0));
        EXPECT_EQ(store->read("first"), std::nullopt);

        limit.lift();
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(store->pendingCount(), 0u);
        // The recovery line carries the number of failures in the run, two here, so the log tells
        // how long saving was down even though the failures in between were not each reported.
        EXPECT_EQ(trace.count("saving again after 2 failed flushes"), 1u);
    }
    auto store = open();
    EXPECT_EQ(store->read("first"), std::nullopt);
    EXPECT_EQ(store->read("second"), std::optional<StoreValue>(2.0));
    EXPECT_EQ(store->read("big"), std::optional<StoreValue>(big));
}

TEST_F(StoreTest, UnopenableFileKeepsTheRecordInMemoryAndFlushRetriesTheOpen) {
    const fs::path saves = dir_ / "saves";
    // With a plain file at this path the folder can't be created and slot.db can't be opened
    // inside it. Unlike a permission bit, this stops every user, root included.
    writeBytes(saves, "a file where the save directory should be");
    TraceLines trace;
    auto store = Store::open(saves.string(), "slot");
    // The failed open is reported straight away, but open() still hands back a usable store. Later
    // flushes report under their own text, which is counted separately below.
    EXPECT_EQ(trace.count("STORE: [slot.db] cannot open the record"), 1u);

    store->write("x", 5.0);
    EXPECT_EQ(store->read("x"), std::optional<StoreValue>(5.0));
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(trace.count("STORE: [slot.db] flush failed"), 1u);
    EXPECT_EQ(store->pendingCount(), 1u);

    fs::remove(saves);
    // Nothing tells the store that the obstacle is gone. This same flush has to create the folder,
    // open the record and write the change that was waiting.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->pendingCount(), 0u);
    store.reset();
    EXPECT_EQ(Store::open(saves.string(), "slot")->read("x"), std::optional<StoreValue>(5.0));
    // A database file starts with these 15 characters followed by a NUL, so this shows that a real
    // record now stands where the plain file was.
    EXPECT_EQ(readBytes(saves / "slot.db").substr(0, 15),
              "SQLite format 3");
}

TEST_F(StoreTest, RecordOnAFullDiskIsReadAndItsChangesWrittenOnceThereIsRoom) {
    {
        auto store = open();
        store->write("timerunss", 500.0);
        store->write("cframe", 6.0);
        store->write("removed", 1.0);
        ASSERT_TRUE(store->flush());
    }
    // Taken after the store above is closed. SQLite folds the log into the main file when the last
    // connection closes, so these bytes are the whole record.
    const std::string before = readBytes(file());
    TraceLines trace;
    FileSizeLimit limit(0);  // no room even for SQLite's shared index
    auto store = open();
    ASSERT_EQ(trace.count("STORE: [save.db] cannot write the record ("), 1u) << trace.joined();
    EXPECT_TRUE(store->readOnly());
    EXPECT_FALSE(store->saving());
    // The comparator has to be spelled std::less<> because std::map's equality needs the same map
    // type on both sides, and values() uses that one.
    const std::map<std::string, StoreValue, std::less<>> read = {
        {"cframe", 6.0}, {"removed", 1.0}, {"timerunss", 500.0}};
    EXPECT_EQ(store->values(), read);

    store->write("timerunss", 501.0);
    store->write("added", 3.0);
    store->remove("removed");
    EXPECT_FALSE(store->flush());
    EXPECT_FALSE(store->flush());
    // One changed key, one new key and one removal are waiting. "cframe" was only read, so it
    // isn't among them.
    EXPECT_EQ(store->pendingCount(), 3u);
    EXPECT_FALSE(store->saving());
    // Compares the main file byte for byte, so the refused flushes may not have altered even a
    // header field.
    EXPECT_EQ(readBytes(file()), before);

    limit.lift();
    // The same store object must leave read-only mode by itself. Nothing is reopened by the test,
    // so the flush has to gain write access before it can write the three changes.
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(store->saving());
    EXPECT_FALSE(store->readOnly());
    const std::map<std::string, StoreValue, std::less<>> expected = {
        {"added", 3.0}, {"cframe", 6.0}, {"timerunss", 501.0}};
    EXPECT_EQ(store->values(), expected);
    store.reset();
    // The check before this one looked at memory; this one reads the file through a new store, so
    // the two together show that memory and disk agree.
    EXPECT_EQ(open()->values(), expected);
}

// ---- damaged and foreign files --------------------------------------------------------------

/// Writes a record of our own with enough rows to span several pages, closed cleanly.
void makeOwnRecord(const fs::path& dir) {
    auto store = Store::open(dir.string(), "save");
    // 200 rows of 100 characters come to at least 20,000 bytes, more than four pages of 4096. The
    // damage cases that cut the file in half or overwrite its middle need that much content to
    // hit.
    for (int i = 0; i < 200; ++i) {
        store->write("key." + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    }
    // ASSERT_TRUE leaves the enclosing function with a plain return, so this helper has to return
    // void. It ends the helper alone, not the test that called it.
    ASSERT_TRUE(store->flush());
}

struct DamageCase {
    // Becomes the suffix of the generated test name, so it must be unique among the cases and made
    // of letters and digits, without spaces.
    const char* name;
    // Gets the test's folder and must leave a save.db there, with its log beside it if the case
    // needs one. It has to close its own connections before returning, since the test reads the
    // bytes next.
    std::function<void(const fs::path& dir)> make;
};

class DamagedFileTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFileTest, IsMovedAsideUntouchedAndTheStoreStartsEmpty) {
    GetParam().make(dir_);
    std::vector<std::pair<std::string, std::string>> before;  // suffix, bytes
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (fs::exists(file(suffix))) before.emplace_back(suffix, readBytes(file(suffix)));
    }
    // Guards against a case that made no file at all. The comparison loop further down would then
    // run zero times and prove nothing.
    ASSERT_FALSE(before.empty());

    TraceLines trace;
    auto store = open();
    EXPECT_TRUE(store->values().empty());
    // An ASSERT, because front() on an empty list is undefined. One line in all also means that
    // the damage isn't reported twice, once by the open and once by the move.
    ASSERT_EQ(trace.lines.size(), 1u);
    const std::string& line = trace.lines.front();
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    EXPECT_EQ(line.rfind("STORE: [save.db] damaged record (", 0), 0u) << line;
    EXPECT_NE(line.find("; starting with an empty record"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const std::string marker = ") moved aside to ";
    // The folder name runs from the end of the marker to the next semicolon. In "(reason) moved
    // aside to NAME; starting", the search for ';' begins at the marker, so a semicolon inside the
    // reason can't cut the name short.
    const auto at = line.find(marker);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string movedName =
        line.substr(at + marker.size(), line.find(';', at) - at - marker.size());
    EXPECT_EQ(movedName.rfind("save.db.damaged-", 0), 0u) << movedName;

    EXPECT_TRUE(fs::is_directory(dir_ / movedName)) << movedName;
    for (const auto& [suffix, bytes] : before) {
        // The files keep their own names inside the new folder. SQLite finds a log by the record's
        // name plus "-wal", so the moved pair can still be opened together.
        const fs::path moved = dir_ / movedName / ("save.db" + suffix);
        ASSERT_TRUE(fs::exists(moved)) << moved;
        // The -shm file is SQLite's shared index, rewritten by any reader; only the record and
        // its WAL must keep their bytes.
        if (std::string(suffix) != "-shm") {
            EXPECT_EQ(readBytes(moved), bytes) << suffix;
        }
    }

    // The store that moved the damaged file away must be able to save at once, and the record it
    // makes must then load without complaint.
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
         // A fixed seed gives the same 3000 bytes on every run, so a failure can be repeated.
         std::mt19937 random(7);
         std::string bytes(3000, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         writeBytes(dir / "save.db", bytes);
     }},
    {"TextFile", [](const fs::path& dir) { writeBytes(dir / "save.db", "slot=3\nlevel=2\n"); }},
    {"HeaderOnly",
     [](const fs::path& dir) {
         // The length is explicit because the text contains NULs. SQLite's header is 100 bytes
         // long, so this file begins like a database and ends after 20 bytes, inside the header.
         writeBytes(dir / "save.db", std::string("SQLite format 3\0\x10\0\1\1", 20));
     }},
    {"Truncated",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         const std::string bytes = readBytes(dir / "save.db");
         // The beginning is still a valid header, so the file looks like a record until the pages
         // it refers to turn out to be missing.
         writeBytes(dir / "save.db", bytes.substr(0, bytes.size() / 2));
     }},
    {"GarbageOverwritten",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         std::string bytes = readBytes(dir / "save.db");
         // The first 4096 bytes, with the header, are spared, so the damage has to be found deeper
         // in the file. The pattern starts with 0 at byte 4096 (4096 * 37 is a multiple of 256),
         // then 37, then 74. The size check keeps the loop inside a shorter file.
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
         // SQLite normally deletes the log when the last connection closes. Keeping it gives the
         // test a "-wal" file as well, whose bytes must survive the move.
         raw.keepWalOnClose();
     }},
    {"OwnSchemaWithoutApplicationId",
     [](const fs::path& dir) {
         RawDb raw(dir / "save.db");
         raw.exec("CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "value) WITHOUT ROWID");
         // Table and version match a real record, but the application id stays at SQLite's default
         // of 0. Having the right columns isn't enough to be taken for our own.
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
    {"SchemaFormatFromTheFuture",  // SQLite's plain "unsupported file format"; found by the fuzzer
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         std::string bytes = readBytes(dir / "save.db");
         // Bytes 44 to 47 of the header hold the schema format number, highest byte first. SQLite
         // knows formats 1 to 4, so 5 is the first it refuses. The explicit length of 4 keeps the
         // leading NULs.
         bytes.replace(44, 4, std::string("\0\0\0\5", 4));
         writeBytes(dir / "save.db", bytes);
     }},
    {"WriteVersionFromTheFuture",  // SQLite opens it read-only, for good; found by the fuzzer
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         std::string bytes = readBytes(dir / "save.db");
         // Byte 18 is the header's write version, 1 for a rollback journal and 2 for WAL. The read
         // version in byte 19 is left alone, so SQLite can still read the file, just not write it.
         bytes[18] = 3;
         writeBytes(dir / "save.db", bytes);
     }},
    // SQLite keeps a table's whole definition: one that only adds a constraint or a generated
    // column has the same columns, and would refuse the game's writes later.
    {"OwnRecordWithACheckConstraint",
     [](const fs::path& dir) {
         RawDb raw(dir / "save.db");
         raw.exec("CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "value, CHECK (kind < 3)) WITHOUT ROWID");
         // Both marks are set, unlike in OwnSchemaWithoutApplicationId, so the file can't be
         // turned away for a missing id and the constraint itself has to be noticed.
         raw.exec("PRAGMA application_id = 1415009110; PRAGMA user_version = 1");
     }},
    {"OwnRecordWithAStoredGeneratedColumn",
     [](const fs::path& dir) {
         RawDb raw(dir / "save.db");
         raw.exec("CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "value, twice AS (kind * 2) STORED) WITHOUT ROWID");
         raw.exec("PRAGMA application_id = 1415009110; PRAGMA user_version = 1");
     }},
    // Another game's log beside this record: replayed, its pages would make a game of both.
    {"LogOfAnotherRecord",
     [](const fs::path& dir) {
         makeOwnRecord(dir);
         const fs::path other = dir / "other";
         auto store = Store::open(other.string(), "save");
         // The same key names as in makeOwnRecord but with numbers, so pages from this log would
         // fit in among the other record's rows without looking out of place.
         for (int i = 0; i < 200; ++i) store->write("key." + std::to_string(i), 2.0);
         ASSERT_TRUE(store->flush());
         store->write("key.1", 3.0);
         ASSERT_TRUE(store->flush());
         // Copied while that game runs, as a kill would leave it.
         fs::copy_file(other / "save.db-wal", dir / "save.db-wal");
         // The copy has to come before this: closing the last connection folds the log into its
         // own record and removes it, leaving nothing to copy.
         store.reset();
         fs::remove_all(other);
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
    // Claims 32 names, from one second before now to 30 seconds after. The move takes its stamp
    // from the clock when it happens, so whichever of these seconds that is, the plain name is
    // already in use.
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
    // Counting starts at 2, as the plain name stands for the first. The semicolon right after it
    // shows that the counter ends the name.
    ASSERT_EQ(trace.count(".2; starting with an empty record"), 1u) << trace.joined();
    for (const fs::path& path : taken) EXPECT_EQ(readBytes(path), "older damaged record");
    std::size_t movedCopies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        // Each match adds 1. The search is recursive because the moved file lies inside the new
        // folder, and a total of 1 shows that it was moved, neither lost nor left behind as a
        // second copy.
        movedCopies += entry.is_regular_file() && readBytes(entry.path()) == "not a database";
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
    // One line for each of the seven inserted rows. "bad.list" has an empty element between its
    // commas and "bad.bool" holds 5, so a known kind doesn't save a row whose value doesn't fit
    // it.
    EXPECT_EQ(trace.lines.size(), 7u) << trace.joined();
    EXPECT_EQ(trace.count("skipped key \"from.future\": unknown kind 99"), 1u);
    EXPECT_EQ(trace.count("skipped key \"bad.list\""), 1u);
    EXPECT_EQ(trace.count("skipped key \"bad.bool\""), 1u);
    EXPECT_EQ(trace.count("skipped key \"wide.bool\": unknown kind 4294967297"), 1u);
    EXPECT_EQ(trace.count("skipped key \"wide.text\": unknown kind 4294967299"), 1u);
    EXPECT_EQ(trace.count("skipped key \"negative\": unknown kind -1"), 1u);
    EXPECT_EQ(trace.count("skipped key \"real.kind\": a kind that is not an integer"), 1u);
    // Bad rows are dropped one at a time; they don't make the whole record count as damaged.
    EXPECT_EQ(trace.count("moved aside"), 0u);
}

// What the game reads for a row it cannot decode is no value, and the record comes to hold
// exactly that: the row is removed at the next flush. A key the game does not have is kept while
// small (a later version's), and a large one is not kept at all; the game's own keys are kept
// whatever their size (the game repairs them).
TEST_F(StoreTest, RowsThatCannotBeDecodedAndLargeUnknownRowsAreRemovedAtTheNextFlush) {
    // The predicate says which keys are the game's own, here those starting with "own.". 1024 is
    // the size limit for all other keys: 900 characters stay below it and 1100 go over.
    const platform::StoreKeeping keeping{[](std::string_view key) { return key.rfind("own.", 0) == 0; }, 1024};
    const std::string large(2 << 20, 'z');
    {
        auto store = Store::open(dir_.string(), "save", keeping);
        store->write("own.good", 1.0);
        store->write("own.large", large);
        store->write("later.small", std::string(900, 's'));
        store->write("later.large", std::string(1100, 'l'));
        store->write("later.huge", large);
        // All five rows reach the file, as the limit isn't applied to writes. It takes effect when
        // the record is loaded again below.
        ASSERT_TRUE(store->flush());
    }
    RawDb(file()).exec("INSERT INTO record VALUES('own.flag', 99, 1), ('own.null', 1, NULL), "
                       "('own.negative', -1, 1), ('later.list', 4, 'x')");
    {
        TraceLines trace;
        auto store = Store::open(dir_.string(), "save", keeping);
        // Six rows go: the four inserted by hand, which can't be decoded, and "later.large" and
        // "later.huge", which are over the limit. "own.large" stays although it is 2048 times the
        // limit.
        EXPECT_EQ(trace.count("skipped key"), 6u) << trace.joined();
        EXPECT_EQ(trace.count("removed at the next flush"), 6u) << trace.joined();
        std::vector<std::string> kept;
        for (const auto& [key, value] : store->values()) kept.push_back(key);
        EXPECT_EQ(kept, (std::vector<std::string>{"later.small", "own.good", "own.large"}));
        // No write() or remove() came before this flush. The removals were queued by the load
        // itself.
        ASSERT_TRUE(store->flush());
    }
    EXPECT_EQ(RawDb(file()).queryText("SELECT group_concat(key, ' ') FROM (SELECT key FROM record ORDER BY key)"),
              "later.small own.good own.large");
    TraceLines again;
    EXPECT_EQ(Store::open(dir_.string(), "save", keeping)->values().size(), 3u);
    // The rows are really gone from the file, so the skip lines appear on one start and not on
    // every start after it.
    EXPECT_EQ(again.count("skipped key"), 0u) << again.joined();
}

// A flush refused by the record itself (its table changed under the game) is no fault of the
// folder: the record is moved aside as it stands, and the whole game in memory, not only the
// changes since the last flush, is saved in a record made anew.
TEST_F(StoreTest, AFlushTheRecordRefusesMovesItAsideAndSavesTheWholeGameAnew) {
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"a constraint", "DROP TABLE record; CREATE TABLE record(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                         "value, CHECK (kind <> 3)) WITHOUT ROWID"},
        {"no table", "DROP TABLE record"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder; otherwise the record moved aside by the first
        // case would be counted again in the second.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto store = open();
        for (int i = 0; i < 30; ++i) store->write("key." + std::to_string(i), static_cast<double>(i));
        ASSERT_TRUE(store->flush());
        // Either change also throws away the 30 saved rows. From here on they exist only in the
        // store's memory, so a new record holding just the pending "name" would be missing them.
        RawDb(file()).exec(c.change);
        TraceLines trace;
        store->write("name", std::string("text"));
        // The flush reports success even though its first attempt was refused: moving the record
        // aside and writing everything anew happen within this one call.
        EXPECT_TRUE(store->flush()) << c.name << "\n" << trace.joined();
        EXPECT_TRUE(store->saving()) << c.name;
        EXPECT_EQ(trace.count("the record refused a write"), 1u) << c.name << "\n" << trace.joined();
        EXPECT_EQ(trace.count("not the folder: moved aside to save.db.damaged-"), 1u) << c.name;
        store.reset();
        auto again = open();
        // 30 numbered keys plus "name".
        EXPECT_EQ(again->values().size(), 31u) << c.name;
        EXPECT_EQ(again->read("key.0"), std::optional<StoreValue>(0.0)) << c.name;
        EXPECT_EQ(again->read("name"), std::optional<StoreValue>(std::string("text"))) << c.name;
        std::size_t asides = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // A record moved aside is a folder with a save.db in it. The new record is a plain
            // file directly in dir_, so it isn't counted.
            asides += entry.is_directory() && fs::exists(entry.path() / "save.db");
        }
        EXPECT_EQ(asides, 1u) << c.name;
    }
}

// ---- what stands in the record's place -----------------------------------------------------

// A link (to a record inside the folder, to one outside, or to nothing) or a folder where the
// record belongs: named for what it is, never followed, never written over, tried again at each
// flush; the record beside it appears once the place is clear.
TEST_F(StoreTest, RecordThatIsALinkOrAFolderIsNamedForWhatItIsAndLeftAsItIs) {
    struct Case {
        const char* name;
        const char* target;  ///< what the link points at, beside the folder's files; "" for a folder
        bool targetIsRecord;
        // Expected both as the answer of notAFile() and in the trace line after "save.db is ".
        const char* what;
    };
    const Case cases[] = {
        {"a link to a record in the folder", "real.db", true, "a symbolic link"},
        {"a link to a record outside the folder", "../outside-record.db", true, "a symbolic link"},
        {"a link to nothing", "missing.db", false, "a symbolic link"},
        {"a folder", "", false, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "saves");
        const fs::path saves = dir_ / "saves";
        const fs::path target = saves / c.target;
        if (c.targetIsRecord) {
            // open() wants a folder and a name without its ending, so the path is split: "real.db"
            // becomes the saves folder and "real". The block closes this store before the bytes
            // are read for comparison.
            auto real = Store::open(target.parent_path().string(), target.stem().string());
            real->write("kept", 1.0);
            ASSERT_TRUE(real->flush());
        }
        const std::string before = c.targetIsRecord ? readBytes(target) : "";
        if (*c.target != '\0') {
            // The target is relative and is resolved from the folder that holds the link, which is
            // why it is joined to saves above.
            fs::create_symlink(c.target, saves / "save.db");
        } else {
            fs::create_directory(saves / "save.db");
        }
        TraceLines trace;
        {
            auto store = Store::open(saves.string(), "save");
            EXPECT_EQ(store->notAFile(), c.what);
            EXPECT_FALSE(store->saving());
            // A store that followed the link would find the 1.0 written to the target.
            EXPECT_EQ(store->read("kept"), std::nullopt);
            store->write("new", 2.0);
            EXPECT_FALSE(store->flush());
            EXPECT_EQ(store->pendingCount(), 1u);
        }
        EXPECT_GE(trace.count(std::string("save.db is ") + c.what), 1u) << trace.joined();
        // The blame must fall on what stands in the way and not on the folder, which is writable
        // here.
        EXPECT_EQ(trace.count("cannot be written"), 0u) << trace.joined();
        if (c.targetIsRecord) {
            EXPECT_EQ(readBytes(target), before);
        }
        // A database opened through save.db could leave these beside it, so their absence is
        // another sign that nothing was opened there.
        for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(saves / (std::string("save.db") + suffix)));

        // Once the place is clear, the next flush makes the record there.
        fs::remove(saves / "save.db");
        auto store = Store::open(saves.string(), "save");
        EXPECT_EQ(store->notAFile(), "");
        store->write("new", 2.0);
        EXPECT_TRUE(store->flush());
    }
}

// ---- the log beside the record --------------------------------------------------------------

// A game's worth of flushes (the clock's keys every second, for an hour) leaves the folder
// within a few times the record's size, and the log never grows past its bound on the way.
TEST_F(StoreTest, TheLogStaysWithinItsBoundOverAnHourOfFlushes) {
    auto store = open();
    for (int k = 0; k < 150; ++k) store->write("key" + std::to_string(k), false);
    ASSERT_TRUE(store->flush());
    std::uintmax_t largestLog = 0;
    for (int second = 1; second <= 3600; ++second) {
        store->write("timerunss", static_cast<double>(second));
        store->write("sec", std::to_string(second % 60));
        store->write("score", 7.0 * second);
        // Every seventh second touches one of the 150 keys and the others go to "key0", with the
        // value following even and odd seconds. Second 14 sets "key14" to true, so changes are
        // spread over the record's pages instead of hitting the same few rows.
        store->write(second % 7 == 0 ? "key" + std::to_string(second % 150) : "key0", second % 2 == 0);
        ASSERT_TRUE(store->flush());
        std::error_code error;
        // The log must exist after each flush: for a missing file this form of file_size returns
        // the largest possible number, which max would keep, and the bound below would fail.
        largestLog = std::max(largestLog, fs::file_size(file("-wal"), error));
    }
    std::uintmax_t footprint = 0;
    // The store is still open, so this counts the record together with its log and shared index,
    // as the folder looks while a game runs.
    for (const auto& entry : fs::directory_iterator(dir_)) footprint += entry.file_size();
    const std::uintmax_t record = fs::file_size(file());
    EXPECT_LE(largestLog, 24u * 1024) << "the log grew past its bound";
    EXPECT_LE(footprint, 96u * 1024) << "record " << record << " bytes";
    EXPECT_EQ(open()->read("timerunss"), std::optional<StoreValue>(3600.0));
}

// Writing a key's own value again leaves nothing to flush.
TEST_F(StoreTest, WritingTheSameValueAgainIsNoChange) {
    auto store = open();
    store->write("a", 1.0);
    store->write("b", std::vector<int>{1, 2});
    ASSERT_TRUE(store->flush());
    store->write("a", 1.0);
    store->write("b", std::vector<int>{1, 2});
    // write() compares with the value it has, lists by their contents, so a game may write its
    // whole state every time without making work for the flush.
    EXPECT_EQ(store->pendingCount(), 0u);
    store->write("a", true);  // another type is another value
    store->write("b", std::vector<int>{2, 1});
    EXPECT_EQ(store->pendingCount(), 2u);
    store->remove("a");
    // The removal has taken the value out of memory, so there is nothing equal left to compare
    // with. The key has a single pending entry however often it changes, hence still 2 with "b".
    store->write("a", true);  // written back after a removal: still a change to make
    EXPECT_EQ(store->pendingCount(), 2u);
}

// ---- formatting -----------------------------------------------------------------------------

TEST(FormatStoreValue, WritesValuesAsScenarioScriptsDo) {
    // Whole numbers come out without a decimal point or exponent, even 2^53. Quotes and
    // backslashes in text get a backslash in front, and lists have no spaces after their commas.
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
}  // namespace tw::test
