// Save store under storage faults: a flush or an open that fails at any call of the file system
// loses nothing once the fault is gone, a record that cannot be written is still read, a record
// that cannot be read is never written over, and the move aside of a damaged record survives a
// kill at any point without deleting anything.
#include "support/fault_vfs.h"
#include "support/store_fixture.h"

#include "game/save_keys.h"
#include "views/completion.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw::test {
namespace {

using Record = std::map<std::string, StoreValue, std::less<>>;

/// A game under way: every key of the save record, with progress that grows with `step`.
Record gameState(int step) {
    Record r;
    for (const game::SaveKey& k : game::saveKeys()) {
        if (k.reset) r[k.name] = *k.reset;
    }
    r["cframe"] = 4.0 + step % 5;
    r["gametimeStart"] = true;
    r["timerunss"] = 100.0 * step;
    r["score"] = 700.0 * step;
    r["min"] = std::string("0") + std::to_string(step);
    r["sec"] = std::string("40");
    r["mcClip"] = std::to_string(step + 8);
    for (int view = 1; view <= 4 * step && view <= static_cast<int>(views::completionTable().size()); ++view) r["mv" + std::to_string(view) + "Done"] = true;
    if (step % 2 == 1) r["valueStoredArr"] = std::vector<int>{5, 2, step};  // absent on even steps
    return r;
}

/// Writes into the store what turns `from` into `to`, removals included.
void change(Store& store, const Record& from, const Record& to) {
    for (const auto& [key, value] : to) {
        const auto found = from.find(key);
        if (found == from.end() || !(found->second == value)) store.write(key, value);
    }
    for (const auto& [key, value] : from) {
        if (!to.contains(key)) store.remove(key);
    }
}

std::string describe(const Record& r) {
    std::string text;
    for (const auto& [key, value] : r) text += key + "=" + platform::formatStoreValue(value) + " ";
    return text;
}

class StoreFaultTest : public StoreTest {
protected:
    /// A record of `state` written and closed cleanly.
    void makeRecord(const Record& state) {
        auto store = open();
        for (const auto& [key, value] : state) store->write(key, value);
        ASSERT_TRUE(store->flush());
    }

    /// The record the store would read from the folder now, read from a copy of its files so
    /// that they stay exactly as they are. Call with no fault armed.
    Record diskRecord() const {
        const fs::path peek = dir_ / "peek";
        fs::remove_all(peek);
        fs::create_directories(peek);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            if (fs::exists(file(suffix))) fs::copy_file(file(suffix), peek / ("save.db" + std::string(suffix)));
        }
        const Record values = Store::open(peek.string(), "save")->values();
        fs::remove_all(peek);
        return values;
    }

    /// Folders the store moved files aside into.
    std::size_t asideFolders() const {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            n += entry.path().filename().string().rfind("save.db.damaged-", 0) == 0;
        }
        return n;
    }

    void reset() {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    FaultVfs vfs_;
};

constexpr VfsCall kCalls[] = {VfsCall::Open,     VfsCall::Read,   VfsCall::Write,  VfsCall::Sync,
                              VfsCall::Truncate, VfsCall::FileSize, VfsCall::ShmMap, VfsCall::Delete};

// ---- flushes that fail ----------------------------------------------------------------------

TEST_F(StoreFaultTest, FlushFailingAtAnyCallKeepsItsChangesAndTheRecordIsOldOrNew) {
    const Record before = gameState(1);
    const Record after = gameState(2);
    int failedFlushes = 0;
    for (const VfsCall call : kCalls) {
        for (const bool sticky : {false, true}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(vfsCallName(call)) + " #" + std::to_string(nth) +
                             (sticky ? " and after" : ""));
                reset();
                makeRecord(before);
                TraceLines quiet;
                auto store = open();
                ASSERT_TRUE(store->saving());
                change(*store, before, after);
                const std::size_t pending = store->pendingCount();
                vfs_.failAt(call, nth, typicalError(call), sticky);
                const bool flushed = store->flush();
                const bool fired = vfs_.failures() > 0;
                vfs_.clearFault();
                if (!fired) {
                    EXPECT_TRUE(flushed);
                    EXPECT_EQ(diskRecord(), after);
                    break;
                }
                EXPECT_EQ(store->values(), after);
                const Record onDisk = diskRecord();
                EXPECT_TRUE(onDisk == before || onDisk == after) << describe(onDisk);
                if (!flushed) {
                    ++failedFlushes;
                    EXPECT_FALSE(store->saving());
                    EXPECT_EQ(store->pendingCount(), pending);
                    // A second failure in a row changes nothing either.
                    vfs_.failAt(call, 1, typicalError(call), true);
                    EXPECT_FALSE(store->flush());
                    vfs_.clearFault();
                    EXPECT_EQ(store->pendingCount(), pending);
                }
                // The fault is gone: the next flush writes every change.
                ASSERT_TRUE(store->flush()) << quiet.joined();
                EXPECT_TRUE(store->saving());
                EXPECT_EQ(store->pendingCount(), 0u);
                EXPECT_EQ(diskRecord(), after);
                EXPECT_EQ(asideFolders(), 0u);
            }
        }
    }
    // The sweep reached the calls a flush makes: writes and syncs of the WAL at least.
    EXPECT_GE(failedFlushes, 4);
}

TEST_F(StoreFaultTest, KillAfterAFailedFlushFindsTheOldOrTheNewRecord) {
    const Record before = gameState(3);
    const Record after = gameState(4);
    for (const VfsCall call : {VfsCall::Write, VfsCall::Sync}) {
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(vfsCallName(call)) + " #" + std::to_string(nth));
            reset();
            makeRecord(before);
            TraceLines quiet;
            auto store = open();
            change(*store, before, after);
            vfs_.failAt(call, nth, typicalError(call));
            const bool flushed = store->flush();
            const bool fired = vfs_.failures() > 0;
            vfs_.clearFault();
            store.reset();  // the process dies: no further flush
            const Record reopened = open()->values();
            if (flushed) {
                EXPECT_EQ(reopened, after);
            } else {
                EXPECT_TRUE(reopened == before || reopened == after) << describe(reopened);
            }
            if (!fired) break;
        }
    }
}

// The kill harness notes what a transaction carries when it hears of the transaction's first
// write to the log, and a kill may come at any moment after. Heard after the write, a kill just
// after a commit frame's header could leave a commit on disk (its page already lying there from
// the log's previous round) that the harness never heard of.
TEST_F(StoreFaultTest, LogWatcherHearsOfEachWriteBeforeAnyOfItsBytesAreInTheFile) {
    auto store = open();
    int writes = 0;
    std::vector<std::string> early;
    vfs_.watch("-wal", [&](const std::string& name, const void*, int size, long long offset) {
        if (offset < 0) return;  // a sync
        ++writes;
        // A new log grows by appends alone, so before a write nothing lies at its offset.
        std::error_code error;
        const auto bytes = fs::file_size(name, error);
        if (error || bytes > static_cast<std::uintmax_t>(offset)) {
            early.push_back(std::to_string(size) + " bytes at " + std::to_string(offset));
        }
    });
    // The whole record, then one key: both within the log's first round, before it is folded back.
    change(*store, {}, gameState(1));
    ASSERT_TRUE(store->flush());
    store->write("cframe", 8.0);
    ASSERT_TRUE(store->flush());
    vfs_.watch("-wal", nullptr);
    EXPECT_GT(writes, 3);
    EXPECT_TRUE(early.empty()) << early.size() << " writes were already in the file when heard of, the first "
                               << early.front();
}

// ---- opens that fail ------------------------------------------------------------------------

TEST_F(StoreFaultTest, OpenFailingAtAnyCallNeverHidesTheRecordItCouldReadNorWritesOverOneItCouldNot) {
    const Record before = gameState(5);
    const Record after = gameState(6);
    for (const VfsCall call : kCalls) {
        for (const bool sticky : {false, true}) {
            for (int nth = 1;; ++nth) {
                SCOPED_TRACE(std::string(vfsCallName(call)) + " #" + std::to_string(nth) +
                             (sticky ? " and after" : ""));
                reset();
                makeRecord(before);
                TraceLines quiet;
                vfs_.failAt(call, nth, typicalError(call), sticky);
                auto store = open();
                const bool fired = vfs_.failures() > 0;
                // Either the whole record was read (for writing or read-only), or nothing was
                // and the record is left alone.
                const bool read = store->values() == before;
                EXPECT_TRUE(read || store->values().empty()) << describe(store->values());
                change(*store, read ? before : Record{}, after);
                store->flush();  // may fail while the fault lasts
                vfs_.clearFault();
                store->flush();
                EXPECT_EQ(asideFolders(), 0u);
                if (read) {
                    EXPECT_TRUE(store->saving()) << quiet.joined();
                    EXPECT_EQ(diskRecord(), after);
                } else {
                    EXPECT_FALSE(store->saving());
                    EXPECT_EQ(diskRecord(), before) << quiet.joined();
                }
                if (!fired) break;
            }
        }
    }
}

// ---- a record that cannot be written --------------------------------------------------------

TEST_F(StoreFaultTest, ReadOnlyFolderShowsTheRecordAndItsChangesLandOnceItCanBeWritten) {
    const Record before = gameState(7);
    const Record after = gameState(8);
    // Closed cleanly (no -wal, no -shm), and the kill of a process that had just flushed (the
    // latest flushes are in the -wal only).
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "after a kill" : "closed cleanly");
        reset();
        if (killed) {
            makeRecord(gameState(1));
            auto writer = open();
            change(*writer, gameState(1), before);
            ASSERT_TRUE(writer->flush());
            const fs::path copy = dir_ / "copy";
            fs::create_directories(copy);
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::copy_file(file(suffix), copy / ("save.db" + std::string(suffix)));
            }
            writer.reset();
            for (const char* suffix : {"", "-wal", "-shm"}) {
                fs::remove(file(suffix));
                fs::rename(copy / ("save.db" + std::string(suffix)), file(suffix));
            }
            fs::remove(copy);
            ASSERT_GT(fs::file_size(file("-wal")), 0u);
        } else {
            makeRecord(before);
            ASSERT_FALSE(fs::exists(file("-wal")));
        }
        const std::string bytes = readBytes(file());

        vfs_.setReadOnly(true);
        TraceLines trace;
        auto store = open();
        EXPECT_EQ(trace.count("STORE: [save.db] cannot write the record ("), 1u) << trace.joined();
        EXPECT_EQ(store->values(), before);
        EXPECT_TRUE(store->readOnly());
        EXPECT_FALSE(store->saving());

        change(*store, before, after);
        const std::size_t pending = store->pendingCount();
        EXPECT_FALSE(store->flush());
        EXPECT_FALSE(store->flush());
        EXPECT_EQ(store->pendingCount(), pending);
        EXPECT_TRUE(store->readOnly());
        EXPECT_EQ(readBytes(file()), bytes);

        vfs_.setReadOnly(false);
        ASSERT_TRUE(store->flush()) << trace.joined();
        EXPECT_TRUE(store->saving());
        EXPECT_FALSE(store->readOnly());
        store.reset();
        EXPECT_EQ(open()->values(), after);
    }
}

TEST_F(StoreFaultTest, RecordThatCannotBeReadAtOpenIsNotWrittenOverLaterInTheRun) {
    const Record before = gameState(9);
    makeRecord(before);
    const std::string bytes = readBytes(file());
    vfs_.failAlways(VfsCall::Open, SQLITE_CANTOPEN);
    TraceLines trace;
    auto store = open();
    EXPECT_EQ(trace.count("STORE: [save.db] cannot read the record ("), 1u) << trace.joined();
    EXPECT_TRUE(store->values().empty());
    EXPECT_FALSE(store->saving());
    EXPECT_FALSE(store->readOnly());

    // A new game in memory; the file becomes readable again in the middle of it.
    for (const game::SaveKey& k : game::saveKeys()) {
        if (k.reset) store->write(k.name, *k.reset);
    }
    EXPECT_FALSE(store->flush());
    vfs_.clearFault();
    EXPECT_FALSE(store->flush());  // still refused, though the file could be read now
    EXPECT_EQ(trace.count("is not written over"), 1u) << trace.joined();  // said once for the run
    EXPECT_FALSE(store->saving());
    EXPECT_EQ(readBytes(file()), bytes);
    store.reset();
    // The next run offers it again.
    EXPECT_EQ(open()->values(), before);
}

// ---- moving aside, cut short ----------------------------------------------------------------

/// A record's three files as a killed process leaves them: the latest flushes in the -wal.
std::map<std::string, std::string> killedRecordFiles(const fs::path& scratch) {
    fs::create_directories(scratch);
    std::map<std::string, std::string> files;
    {
        auto store = Store::open(scratch.string(), "save");
        for (int i = 0; i < 30; ++i) store->write("key" + std::to_string(i), std::string(50, 'k'));
        EXPECT_TRUE(store->flush());
        for (const char* suffix : {"", "-wal", "-shm"}) {
            files[suffix] = readBytes(scratch / ("save.db" + std::string(suffix)));
        }
    }
    fs::remove_all(scratch);
    EXPECT_GT(files["-wal"].size(), 32u);
    return files;
}

/// Every file under the folder with its bytes, by its path relative to the folder.
std::map<std::string, std::string> filesUnder(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) found[fs::relative(entry.path(), dir).string()] = readBytes(entry.path());
    }
    return found;
}

/// The one folder a set was moved into, read from the trace line that names it.
std::string movedTo(const TraceLines& trace) {
    const std::string marker = " moved aside to ";
    for (const std::string& line : trace.lines) {
        const auto at = line.find(marker);
        if (at == std::string::npos) continue;
        const auto end = line.find(';', at);
        return line.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
    }
    return {};
}

TEST_F(StoreFaultTest, CompanionsWithoutTheirRecordAreMovedAsideNotDeleted) {
    const auto killed = killedRecordFiles(dir_ / "scratch");
    struct Case {
        const char* name;
        std::vector<std::string> suffixes;  // of the files left in the save folder
        bool emptyRecord;                   // the record itself is there but holds no byte
    };
    const std::vector<Case> cases = {
        {"wal alone", {"-wal"}, false},
        {"wal and shm", {"-wal", "-shm"}, false},
        {"shm alone", {"-shm"}, false},
        {"wal beside an empty record", {"-wal", "-shm"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        std::map<std::string, std::string> left;
        for (const std::string& suffix : c.suffixes) left["save.db" + suffix] = killed.at(suffix);
        if (c.emptyRecord) left["save.db"] = "";
        for (const auto& [name, bytes] : left) writeBytes(dir_ / name, bytes);

        TraceLines trace;
        auto store = open();
        EXPECT_TRUE(store->values().empty());
        const std::string folder = movedTo(trace);
        ASSERT_EQ(folder.rfind("save.db.damaged-", 0), 0u) << trace.joined();
        EXPECT_EQ(trace.count(c.emptyRecord ? "companion files beside an empty record moved aside"
                                            : "companion files without their record moved aside"),
                  1u)
            << trace.joined();
        std::map<std::string, std::string> expected;
        for (const auto& [name, bytes] : left) expected[folder + "/" + name] = bytes;
        auto found = filesUnder(dir_);
        // The new record the store made is beside them; only what was there before is checked.
        for (const char* suffix : {"", "-wal", "-shm"}) found.erase("save.db" + std::string(suffix));
        EXPECT_EQ(found, expected);
        store->write("fresh", true);
        EXPECT_TRUE(store->flush());
    }
}

TEST_F(StoreFaultTest, MoveAsideCutShortByAKillIsFinishedAtTheNextOpen) {
    const auto killed = killedRecordFiles(dir_ / "scratch");
    const std::vector<std::string> order = {"", "-wal", "-shm"};
    // A damaged record: its first page overwritten, its WAL and index as the kill left them.
    std::map<std::string, std::string> set;
    for (const std::string& suffix : order) set["save.db" + suffix] = killed.at(suffix);
    set["save.db"].replace(0, 100, std::string(100, 'x'));

    // Cut after the pending folder was made and 0, 1, 2 or 3 of the files were moved into it.
    for (std::size_t moved = 0; moved <= order.size(); ++moved) {
        SCOPED_TRACE(std::to_string(moved) + " files moved before the kill");
        reset();
        const fs::path pending = dir_ / "save.db.moving-aside";
        fs::create_directories(pending);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string name = "save.db" + order[i];
            writeBytes((i < moved ? pending : dir_) / name, set.at(name));
        }

        TraceLines trace;
        auto store = open();
        EXPECT_TRUE(store->values().empty());
        EXPECT_EQ(trace.count("STORE: [save.db] a move aside cut short moved aside to save.db.damaged-"), 1u)
            << trace.joined();
        const std::string folder = movedTo(trace);
        EXPECT_FALSE(fs::exists(pending));
        std::map<std::string, std::string> expected;
        for (const auto& [name, bytes] : set) expected[folder + "/" + name] = bytes;
        auto found = filesUnder(dir_);
        for (const std::string& suffix : order) found.erase("save.db" + suffix);
        EXPECT_EQ(found, expected);

        store->write("fresh", true);
        ASSERT_TRUE(store->flush());
        store.reset();
        TraceLines again;
        EXPECT_EQ(open()->values(), (Record{{"fresh", true}}));
        EXPECT_TRUE(again.lines.empty()) << again.joined();
    }
}

}  // namespace
}  // namespace tw::test
