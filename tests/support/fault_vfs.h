// A fault-injecting SQLite VFS for tests, the way SQLite tests itself: it wraps the default VFS
// and fails the Nth call of one kind (an open, a read, a write, a sync, ...) with a chosen code,
// once or from then on, and it can play a folder that cannot be written (a read-only folder or
// mount: files open read-only, nothing new can be made, SQLite's shared index cannot be made),
// or a folder on a disk with little room left.
//
// While it lives it is SQLite's default VFS, so code under test (the store) uses it unchanged.
// One at a time per process; not thread-safe, like the tests that use it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

struct sqlite3_vfs;

namespace tw::test {

enum class VfsCall { Open, Read, Write, Sync, Truncate, FileSize, ShmMap, Delete };
inline constexpr std::size_t kVfsCallKinds = 8;

/// "open", "read", ... for test names and messages.
const char* vfsCallName(VfsCall call);

/// The code a real file system most often gives for a failed call of that kind (disk full for a
/// write, an I/O error for a sync, "cannot open" for an open).
int typicalError(VfsCall call);

class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    /// The nth call of that kind from now on (1: the next) fails with `code`; when `sticky`,
    /// every later call of that kind fails too. Replaces any fault armed before.
    void failAt(VfsCall call, int nth, int code, bool sticky = false);
    /// Every call of that kind fails from now on.
    void failAlways(VfsCall call, int code) { failAt(call, 1, code, true); }
    /// Takes the armed fault away; the read-only mode stays as it is.
    void clearFault();
    /// On: files open read-only, files that do not exist cannot be made, deletes fail.
    void setReadOnly(bool readOnly);
    /// Plays a small disk: a write or a shared index that would make the files of its folder
    /// hold more than `bytes` together fails with "database or disk is full". 0: no limit.
    void setFolderBudget(unsigned long long bytes);
    /// Writes and shared indexes the budget has refused.
    int refusedByBudget() const;

    /// Calls of a kind since construction or the latest failAt().
    int calls(VfsCall call) const;
    /// How many calls the armed fault has failed.
    int failures() const;

    /// Called before each write of a file whose name ends with `suffix` ("-wal"), with the bytes
    /// about to be written and their offset, once no armed fault refuses it; and after each sync
    /// of it that worked (bytes empty, offset -1). Before, not after: a kill in the watcher then
    /// finds none of those bytes in the file, whatever the watcher had noted of them.
    using Watch = std::function<void(const std::string& file, const void* bytes, int size, long long offset)>;
    void watch(std::string suffix, Watch watcher);

private:
    sqlite3_vfs* previous_ = nullptr;
};

}  // namespace tw::test
