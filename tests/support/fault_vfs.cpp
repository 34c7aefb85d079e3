/*
 * Puts a second SQLite VFS in front of the default one and passes requests on to it unless a test
 * has asked for trouble. The constructor registers it as the default, SQLite then opens files
 * through vfsOpen, and the method table set there routes later calls on the file here too. Calls
 * of the counted kinds meet the armed fault first, and then, where they apply, the read-only mode
 * and the folder budget. The callbacks and the FaultVfs methods share one global State, so SQLite
 * connections must be closed before the FaultVfs is destroyed.
 */
#include "support/fault_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <stdexcept>

namespace tw::test {
namespace {

// The state of the one live FaultVfs. SQLite's callbacks are plain functions, so it is global.
struct State {
    // The VFS that was the default at construction. Its functions must be given this pointer, not
    // the wrapper that SQLite passes to the callbacks.
    sqlite3_vfs* real = nullptr;
    // SQLite keeps a pointer to a registered VFS and makes no copy, so this must stay in place
    // until it is unregistered.
    sqlite3_vfs vfs{};
    // Indexed by the value of VfsCall, so the enumerators must run from 0 without gaps and
    // kVfsCallKinds must match their number.
    std::array<int, kVfsCallKinds> calls{};
    bool armed = false;
    VfsCall call = VfsCall::Open;
    int nth = 0;
    int code = SQLITE_IOERR;
    bool sticky = false;
    int failures = 0;
    bool readOnly = false;
    unsigned long long budget = 0;
    int refused = 0;
    std::string watchSuffix;
    FaultVfs::Watch watcher;
};

// Null while no FaultVfs lives. The callbacks use it without a check.
State* state = nullptr;

/// Counts the call and tells whether it is to fail, with the code in `code`.
bool fails(VfsCall call, int& code) {
    int& count = state->calls[static_cast<std::size_t>(call)];
    // Counted before the armed fault is looked at, so calls() also works with no fault armed and
    // includes the calls that are made to fail.
    ++count;
    if (!state->armed || state->call != call) return false;
    // With nth 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless the fault is
    // sticky.
    if (count == state->nth || (state->sticky && count > state->nth)) {
        ++state->failures;
        code = state->code;
        return true;
    }
    return false;
}

// An empty suffix matches nothing. The size test comes first because the subtraction would wrap
// around for a text shorter than the suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return !suffix.empty() && text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// The files of the folder of `name` would hold more than the budget if `name` grew to `size`
/// bytes (a file never shrinks by a write).
bool overBudget(const std::string& name, unsigned long long size) {
    // A file without a name has no folder to add up, so it is never refused.
    if (state->budget == 0 || name.empty()) return false;
    namespace fs = std::filesystem;
    const fs::path path(name);
    std::error_code error;
    unsigned long long total = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
        if (!entry.is_regular_file(error)) continue;
        const unsigned long long bytes = entry.file_size(error);
        // Takes the larger of the present and the wanted size, so rewriting bytes inside the file
        // costs nothing. With a budget of 10000 and two files of 4096 bytes, growing one to 8192
        // gives 12288 and is refused, while a write within its first 4096 leaves 8192 and passes.
        total += entry.path() == path ? std::max(bytes, size) : bytes;
    }
    // A file not yet on disk was not met in the loop, so its whole wanted size is added here.
    if (!fs::exists(path, error)) total += size;
    if (total <= state->budget) return false;
    ++state->refused;
    return true;
}

/// Our file: the real VFS's file object follows it in the same allocation.
struct File {
    // Must stay the first member: SQLite holds a pointer to this base, and own() casts it back to
    // the whole File.
    sqlite3_file base;
    // A pointer rather than a string, because SQLite supplies raw memory for the file object and
    // runs no constructor or destructor on it. vfsOpen allocates it and fileClose deletes it.
    std::string* name;  // owned; empty for temporary files
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(File) % alignof(std::max_align_t) == 0, "the real file that follows must be aligned");

File* own(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
const sqlite3_io_methods* realMethods(sqlite3_file* file) { return own(file)->real()->pMethods; }

// The watcher is tested first, so nothing is watched until watch() has been given a callable one.
bool watched(File* file) { return state->watcher && endsWith(*file->name, state->watchSuffix); }

int fileClose(sqlite3_file* file) {
    File* f = own(file);
    // The real file is closed before the name is freed, and its result is what SQLite gets.
    const int rc = f->real()->pMethods != nullptr ? f->real()->pMethods->xClose(f->real()) : SQLITE_OK;
    delete f->name;
    f->name = nullptr;
    return rc;
}

int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    int code = SQLITE_OK;
    if (fails(VfsCall::Read, code)) return code;
    return realMethods(file)->xRead(own(file)->real(), buffer, amount, offset);
}

// The order matters: an armed fault wins over the read-only mode, and that over the budget, so the
// watcher hears just of writes about to reach the real file.
int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    int code = SQLITE_OK;
    if (fails(VfsCall::Write, code)) return code;
    if (state->readOnly) return SQLITE_READONLY;
    // The size the file needs is the end of the write: 4096 bytes at offset 8192 need 12288.
    if (overBudget(*own(file)->name, static_cast<unsigned long long>(offset) + static_cast<unsigned>(amount))) {
        return SQLITE_FULL;
    }
    if (watched(own(file))) state->watcher(*own(file)->name, buffer, amount, offset);
    return realMethods(file)->xWrite(own(file)->real(), buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    int code = SQLITE_OK;
    if (fails(VfsCall::Truncate, code)) return code;
    if (state->readOnly) return SQLITE_READONLY;
    return realMethods(file)->xTruncate(own(file)->real(), size);
}

int fileSync(sqlite3_file* file, int flags) {
    int code = SQLITE_OK;
    if (fails(VfsCall::Sync, code)) return code;
    const int rc = realMethods(file)->xSync(own(file)->real(), flags);
    // The null buffer and offset -1 tell the watcher that this is a sync and not a write. A failed
    // sync is not reported.
    if (rc == SQLITE_OK && watched(own(file))) state->watcher(*own(file)->name, nullptr, 0, -1);
    return rc;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    int code = SQLITE_OK;
    if (fails(VfsCall::FileSize, code)) return code;
    return realMethods(file)->xFileSize(own(file)->real(), size);
}

// Locks, file controls and device queries go straight through, uncounted, so no fault can be armed
// for them.
int fileLock(sqlite3_file* file, int level) { return realMethods(file)->xLock(own(file)->real(), level); }
int fileUnlock(sqlite3_file* file, int level) { return realMethods(file)->xUnlock(own(file)->real(), level); }
int fileCheckReservedLock(sqlite3_file* file, int* out) {
    return realMethods(file)->xCheckReservedLock(own(file)->real(), out);
}
int fileControl(sqlite3_file* file, int op, void* arg) {
    return realMethods(file)->xFileControl(own(file)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* file) { return realMethods(file)->xSectorSize(own(file)->real()); }
int fileDeviceCharacteristics(sqlite3_file* file) {
    return realMethods(file)->xDeviceCharacteristics(own(file)->real());
}

// The budget is checked against the end of the wanted region: region 1 of 32768 bytes needs 65536.
// Without `extend` nothing is to grow, so the budget is not asked.
int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    int code = SQLITE_OK;
    if (fails(VfsCall::ShmMap, code)) return code;
    if (state->readOnly) {
        // The shared index lives beside the file; on a folder that cannot be written it cannot
        // be made, and SQLite's own VFS then answers "cannot open".
        int exists = 0;
        const std::string shm = *own(file)->name + "-shm";
        state->real->xAccess(state->real, shm.c_str(), SQLITE_ACCESS_EXISTS, &exists);
        if (exists == 0) return SQLITE_CANTOPEN;
    }
    // The shared index grows in regions of `size` bytes.
    if (extend != 0 && overBudget(*own(file)->name + "-shm", static_cast<unsigned long long>(region + 1) * static_cast<unsigned>(size))) {
        return SQLITE_FULL;
    }
    return realMethods(file)->xShmMap(own(file)->real(), region, size, extend, out);
}
int fileShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return realMethods(file)->xShmLock(own(file)->real(), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* file) { realMethods(file)->xShmBarrier(own(file)->real()); }
int fileShmUnmap(sqlite3_file* file, int deleteFlag) {
    return realMethods(file)->xShmUnmap(own(file)->real(), deleteFlag);
}

// Version 2: shared memory, but no memory-mapped reads, which would bypass xRead.
const sqlite3_io_methods kMethods = {
    2,          fileClose,    fileRead,     fileWrite,          fileTruncate,
    fileSync,   fileSize,     fileLock,     fileUnlock,         fileCheckReservedLock,
    fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap, fileShmLock,
    fileShmBarrier, fileShmUnmap, nullptr, nullptr,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    File* f = own(file);
    // SQLite takes null methods to mean that the file is not open, so both fields are cleared
    // before the first return that can fail.
    f->base.pMethods = nullptr;
    f->name = nullptr;
    int code = SQLITE_OK;
    if (fails(VfsCall::Open, code)) return code;
    const bool temporary = name == nullptr || (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    if (state->readOnly && !temporary && (flags & SQLITE_OPEN_READWRITE) != 0) {
        int exists = 0;
        state->real->xAccess(state->real, name, SQLITE_ACCESS_EXISTS, &exists);
        if (exists == 0) return SQLITE_CANTOPEN;
        // An existing file is still opened, but with the flags for writing and creating replaced
        // by read-only, since SQLite expects just one of the read-only and read-write flags.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE)) |
                SQLITE_OPEN_READONLY;
    }
    const int rc = state->real->xOpen(state->real, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite calls xClose only for a file whose open succeeded; the real one may have left
        // its methods set for its own cleanup.
        if (f->real()->pMethods != nullptr) f->real()->pMethods->xClose(f->real());
        return rc;
    }
    f->name = new std::string(name != nullptr ? name : "");
    // Set last, once the real file is open and the name exists, because from here on SQLite may
    // call the functions in the table.
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    int code = SQLITE_OK;
    if (fails(VfsCall::Delete, code)) return code;
    if (state->readOnly) return SQLITE_IOERR_DELETE;
    return state->real->xDelete(state->real, name, syncDir);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    const int rc = state->real->xAccess(state->real, name, flags, out);
    // Existence checks keep their true answer; just the question whether the file can be written
    // is answered with no.
    if (rc == SQLITE_OK && state->readOnly && flags == SQLITE_ACCESS_READWRITE) *out = 0;
    return rc;
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return state->real->xFullPathname(state->real, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return state->real->xDlOpen(state->real, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { state->real->xDlError(state->real, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return state->real->xDlSym(state->real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { state->real->xDlClose(state->real, handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return state->real->xRandomness(state->real, size, out); }
int vfsSleep(sqlite3_vfs*, int micros) { return state->real->xSleep(state->real, micros); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return state->real->xCurrentTime(state->real, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out) { return state->real->xGetLastError(state->real, size, out); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return state->real->xCurrentTimeInt64(state->real, out);
}

}  // namespace

// The switch has no default label, so a compiler can warn when a new kind is left out. The last
// return serves values outside the enumeration.
const char* vfsCallName(VfsCall call) {
    switch (call) {
    case VfsCall::Open: return "open";
    case VfsCall::Read: return "read";
    case VfsCall::Write: return "write";
    case VfsCall::Sync: return "sync";
    case VfsCall::Truncate: return "truncate";
    case VfsCall::FileSize: return "size";
    case VfsCall::ShmMap: return "shm";
    case VfsCall::Delete: return "delete";
    }
    return "?";
}

int typicalError(VfsCall call) {
    switch (call) {
    case VfsCall::Open: return SQLITE_CANTOPEN;
    case VfsCall::Read: return SQLITE_IOERR_READ;
    case VfsCall::Write: return SQLITE_FULL;
    case VfsCall::Sync: return SQLITE_IOERR_FSYNC;
    case VfsCall::Truncate: return SQLITE_IOERR_TRUNCATE;
    case VfsCall::FileSize: return SQLITE_IOERR_FSTAT;
    case VfsCall::ShmMap: return SQLITE_IOERR_SHMMAP;
    case VfsCall::Delete: return SQLITE_IOERR_DELETE;
    }
    return SQLITE_IOERR;
}

FaultVfs::FaultVfs() {
    // A second instance would take over the shared State and wrap the first one's VFS, so it is
    // refused before anything is changed.
    if (state != nullptr) throw std::logic_error("one FaultVfs at a time");
    sqlite3_initialize();
    // Null asks for the current default. It is kept for the destructor, which makes it the default
    // again.
    previous_ = sqlite3_vfs_find(nullptr);
    state = new State();
    state->real = previous_;
    sqlite3_vfs& v = state->vfs;
    // Version 2 of the structure is the one that adds xCurrentTimeInt64, set below.
    v.iVersion = 2;
    // SQLite allocates this many bytes per file, which makes room for the real file object right
    // behind File.
    v.szOsFile = static_cast<int>(sizeof(File)) + previous_->szOsFile;
    v.mxPathname = previous_->mxPathname;
    v.zName = "tw-fault";
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xDlOpen = vfsDlOpen;
    v.xDlError = vfsDlError;
    v.xDlSym = vfsDlSym;
    v.xDlClose = vfsDlClose;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    sqlite3_vfs_register(&v, 1);
}

FaultVfs::~FaultVfs() {
    // Unregistered before State is deleted, because the VFS structure lives inside it.
    sqlite3_vfs_unregister(&state->vfs);
    sqlite3_vfs_register(previous_, 1);
    delete state;
    state = nullptr;
}

void FaultVfs::failAt(VfsCall call, int nth, int code, bool sticky) {
    // The counts of all kinds restart, so `nth` is relative to this call. The budget, the
    // read-only mode and the watcher are left as they are.
    state->calls.fill(0);
    state->armed = true;
    state->call = call;
    state->nth = nth;
    state->code = code;
    state->sticky = sticky;
    state->failures = 0;
}

// The counts and failures() stay readable afterwards.
void FaultVfs::clearFault() { state->armed = false; }

void FaultVfs::setReadOnly(bool readOnly) { state->readOnly = readOnly; }

void FaultVfs::setFolderBudget(unsigned long long bytes) {
    state->budget = bytes;
    // The count of refusals starts again with each new budget, even when the limit is lifted with
    // 0.
    state->refused = 0;
}

int FaultVfs::refusedByBudget() const { return state->refused; }

int FaultVfs::calls(VfsCall call) const { return state->calls[static_cast<std::size_t>(call)]; }

int FaultVfs::failures() const { return state->failures; }

void FaultVfs::watch(std::string suffix, Watch watcher) {
    state->watchSuffix = std::move(suffix);
    state->watcher = std::move(watcher);
}

}  // namespace tw::test
