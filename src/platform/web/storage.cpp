// The page's save folder: a SQLite file layer over the default one that notes each sync, and the
// copy into IndexedDB (page.js's twPersist, over emscripten's IDBFS).
#include "platform/web/storage.h"

#include <emscripten.h>
#include <sqlite3.h>

#include <cstring>

namespace tw::platform::web {

namespace {

sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
sqlite3_io_methods methods;
bool syncAsked = false;
/// The latest copy into the browser's storage failed: syncs fail until one works again.
bool copyFailing = false;

struct File {
    sqlite3_file base;
    sqlite3_file* inner;  ///< the default layer's file, stored right after this one
};

sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

EM_JS(int, storageAvailable, (), { return Module.twStorageOk ? 1 : 0; });
EM_JS(void, startCopy, (), { if (Module.twPersist) Module.twPersist(); });

int doSync(sqlite3_file* f, int flags) {
    if (copyFailing) {
        // Try the copy again; the store's next flush finds out whether it worked.
        startCopy();
        return SQLITE_IOERR_FSYNC;
    }
    syncAsked = true;
    return inner(f)->pMethods->xSync(inner(f), flags);
}

int doClose(sqlite3_file* f) {
    const int rc = inner(f)->pMethods->xClose(inner(f));
    f->pMethods = nullptr;
    return rc;
}

int doOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    // Without the browser's storage nothing written would outlive the page: the record is
    // opened only for reading, and the store says that progress is not being saved.
    if ((flags & SQLITE_OPEN_READWRITE) != 0 && (flags & SQLITE_OPEN_MAIN_DB) != 0 && storageAvailable() == 0) {
        return SQLITE_CANTOPEN;
    }
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (file->inner->pMethods != nullptr) file->base.pMethods = &methods;
    return rc;
}

}  // namespace

void installStorage() {
    if (real != nullptr) return;
    real = sqlite3_vfs_find(nullptr);
    shim = *real;
    shim.zName = "tw-page";
    shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    shim.xOpen = doOpen;
    shim.pNext = nullptr;
    // Every call but open and sync goes straight to the default layer's file.
    methods = sqlite3_io_methods{};
    methods.iVersion = 3;
    methods.xClose = doClose;
    methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); };
    methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xWrite(inner(f), b, n, o); };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return inner(f)->pMethods->xTruncate(inner(f), s); };
    methods.xSync = doSync;
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return inner(f)->pMethods->xFileSize(inner(f), s); };
    methods.xLock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
    methods.xUnlock = [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return inner(f)->pMethods->xCheckReservedLock(inner(f), r); };
    methods.xFileControl = [](sqlite3_file* f, int op, void* a) { return inner(f)->pMethods->xFileControl(inner(f), op, a); };
    methods.xSectorSize = [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); };
    methods.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) { return inner(f)->pMethods->xShmMap(inner(f), i, s, e, p); };
    methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return inner(f)->pMethods->xShmLock(inner(f), o, n, fl); };
    methods.xShmBarrier = [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int d) { return inner(f)->pMethods->xShmUnmap(inner(f), d); };
    methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return inner(f)->pMethods->xFetch(inner(f), o, n, p); };
    methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return inner(f)->pMethods->xUnfetch(inner(f), o, p); };
    sqlite3_vfs_register(&shim, 1);
}

void persist(bool force) {
    if (!force && !syncAsked) return;
    syncAsked = false;
    startCopy();
}

}  // namespace tw::platform::web

/// page.js reports how each copy into the browser's storage ended.
extern "C" EMSCRIPTEN_KEEPALIVE void tw_web_persisted(int ok) { tw::platform::web::copyFailing = ok == 0; }
