// Save store: a named, persistent key-value record with an explicit flush.
//
// Owns the record in memory and its file "<name>.db" in the save directory. Reads and writes
// touch memory only (writing a key's own value again changes nothing); flush() writes the keys
// changed since the last good flush in one SQLite transaction (WAL mode, synchronous=FULL), so
// after a flush returns true the record survives a kill of the process at any later moment. The
// log beside the record is kept to a few times the record's size. Dropping a Store never flushes: unflushed writes are
// lost, exactly as when the process dies.
//
// Nothing in the save directory is ever deleted. A file that is not a database, fails its quick
// check, has another application id or any other table definition (constraints and generated
// columns included), or has a -wal beside it that belongs to another record (the record keeps an
// identity of its own in its header, read from the file alone and again through the log) is
// moved aside with its -wal and -shm companions into a folder "<name>.db.damaged-<time>", and the
// store starts empty; so are companions whose record is missing. A move cut short by a kill is
// finished at the next open. A flush that the record itself refuses (a constraint, a type: not
// the folder) moves it aside the same way and writes the whole record in memory anew.
//
// A row that cannot be decoded (an unknown kind, a value not of its kind) reads as absent and is
// removed at the next flush, unless a value is written for its key first.
//
// A record whose place holds a symbolic link or a folder is not followed: it is traced, named
// by notAFile(), and neither read nor written over.
//
// A record that cannot be opened for writing (a read-only folder or mount, a full disk) is read
// read-only: the game can resume it, and every flush tries again to open it for writing, so the
// changes kept in memory reach it once it can be written. Those changes are the player's choice
// made with the saved game in view (resuming it, or a new game started instead of resuming), so
// they are written over it. A record that exists but cannot be read at all is never written
// over during that run: no game played then was chosen over it, and the next run offers it. A
// flush that fails keeps its changes pending for the next flush, and saving() tells the game
// that progress is not reaching disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tw::platform {

/// One stored value: a boolean, a number, a text or a list of integers. Absent is no value.
using StoreValue = std::variant<bool, double, std::string, std::vector<int>>;

/// Formats a value the way scenario scripts write it: true, 7, "text", [1,2,3].
std::string formatStoreValue(const StoreValue& value);

/// Which rows a record keeps of the keys its game does not have (a later version's, say): those
/// of at most `largestUnknown` bytes, key and value together. A larger one is read at the start
/// that finds it, never kept in memory, and removed at the next flush. No `known`: every row kept.
struct StoreKeeping {
    bool (*known)(std::string_view key) = nullptr;
    std::size_t largestUnknown = 0;
};

class Store {
public:
    /// Opens (or creates) "<directory>/<name>.db". Never fails: a file that is damaged, cannot
    /// be written or cannot be opened is traced, and the store holds what it could read in
    /// memory, trying the file again at each flush.
    static std::unique_ptr<Store> open(const std::string& directory, const std::string& name,
                                       StoreKeeping keeping = {});

    /// A record with no file, empty at start: every flush succeeds and writes nothing (a
    /// replay of the game that must leave no trace on disk).
    static std::unique_ptr<Store> memory(const std::string& name);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& name() const { return name_; }

    /// The value of a key, or nothing when the key is absent.
    std::optional<StoreValue> read(std::string_view key) const;
    void write(std::string_view key, StoreValue value);
    void remove(std::string_view key);

    /// Writes the changed keys to disk in one transaction. Returns false (and traces why) when
    /// the write failed; the changes then stay pending and the next flush tries them again.
    bool flush();

    /// Keys written or removed since the last good flush.
    std::size_t pendingCount() const { return dirty_.size(); }
    /// The key's row is removed at the next flush though nothing removed it: it could not be
    /// decoded (or was too large to keep), and nothing was written for it since.
    bool undecoded(std::string_view key) const { return dirty_.contains(key) && !values_.contains(key); }

    /// Called at the end of every flush that went through, with the record as it now stands on
    /// disk (for tests that stop the game after each flush); empty: none.
    using FlushObserver = std::function<void(const Store&)>;
    void setFlushObserver(FlushObserver observer) { flushObserver_ = std::move(observer); }

    /// True while the record reaches disk: the latest flush went through (before any flush, the
    /// record opened for writing). False while changes are kept in memory only, because the
    /// file cannot be written or the latest flush failed; the next flush tries again.
    bool saving() const { return saving_; }
    /// The record was read from a file that cannot be written at present.
    bool readOnly() const { return access_ == Access::ReadOnly; }
    /// What stands in the record's place when it is not a file ("a symbolic link", "a folder"),
    /// or "". Such a record is neither followed nor written over; each flush looks again.
    const std::string& notAFile() const { return notAFile_; }

    /// Every key with its value, in key order (for tests and the runner).
    const std::map<std::string, StoreValue, std::less<>>& values() const { return values_; }

private:
    struct Db;
    /// How the store stands with its file.
    enum class Access {
        Writable,    ///< open for writing (db_ is set)
        ReadOnly,    ///< read, but it cannot be written now; flushes try to open it for writing
        Detached,    ///< nothing read from it (none there, or damaged and not yet moved aside)
        Unreadable,  ///< it exists but could not be read at open: never written over this run
        Memory,      ///< no file at all (memory())
    };
    Store(std::string directory, std::string name);
    /// After the record was made anew: every value in memory is to be written.
    void markAllDirty();

    std::string directory_;
    std::string name_;
    std::map<std::string, StoreValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    std::unique_ptr<Db> db_;
    Access access_ = Access::Detached;
    bool saving_ = false;
    std::string notAFile_;
    StoreKeeping keeping_;
    std::uint64_t failedFlushes_ = 0;  ///< flushes failed in a row since the last one that worked
    FlushObserver flushObserver_;
    /// Notes a failed flush (tracing the first of a run) and returns false.
    bool failed(const std::string& message);
    /// Notes a flush that went through and returns true.
    bool flushed();
};

}  // namespace tw::platform
