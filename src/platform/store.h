// Save store: a named, persistent key-value record with an explicit flush.
//
// Owns the record in memory and its file "<name>.db" in the save directory. Reads and writes
// touch memory only; flush() writes the keys changed since the last good flush in one SQLite
// transaction (WAL mode, synchronous=FULL), so after a flush returns true the record survives a
// kill of the process at any later moment. Dropping a Store never flushes: unflushed writes are
// lost, exactly as when the process dies.
//
// A file that is not a database, fails its quick check or has a foreign schema is moved aside
// (with its -wal and -shm companions) under a timestamped name and the store starts empty;
// nothing is ever deleted. A flush that fails keeps the changes pending for the next flush.
#pragma once

#include <cstdint>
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

class Store {
public:
    /// Opens (or creates) "<directory>/<name>.db". Never fails: a file that cannot be opened or
    /// is damaged is traced and the store works in memory, retrying the file at the next flush.
    static std::unique_ptr<Store> open(const std::string& directory, const std::string& name);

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

    /// Every key with its value, in key order (for tests and the runner).
    const std::map<std::string, StoreValue, std::less<>>& values() const { return values_; }

private:
    struct Db;
    Store(std::string directory, std::string name);

    std::string directory_;
    std::string name_;
    std::map<std::string, StoreValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_;
    std::unique_ptr<Db> db_;
};

}  // namespace tw::platform
