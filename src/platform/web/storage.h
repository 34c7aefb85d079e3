// The page's save folder: SQLite works on the browser's in-memory file system under /save, which
// the page mirrors into IndexedDB (emscripten's IDBFS). Every sync SQLite asks for (each flush's
// commit) marks the folder for copying; the copy starts at the end of the event that flushed, so
// a reload right after it finds the record. While the browser's storage cannot be written (no
// IndexedDB, or the latest copy failed) SQLite's syncs fail, so the store keeps its changes
// pending and says progress is not being saved, exactly as with a disk that cannot be written.
#pragma once

namespace tw::platform::web {

/// Puts the storage's SQLite file layer in place; before the store is first opened.
void installStorage();
/// Starts copying the save folder to the browser's storage when a sync asked for it, or always
/// when forced (after a boot, which may have moved a damaged record aside).
void persist(bool force = false);

}  // namespace tw::platform::web
