/*
 * Registers itself with SQLite as its default file system and passes the engine's calls on to the
 * previous default. The engine reaches the free functions through layerMethods; some call a
 * virtual method of the FileLayer, whose base version calls the real file, and the others go
 * straight to the real file. fOpen ties the two sides together: it stores the layer and the real
 * file in the handle, where later calls find them. install() has to come before the opens that are
 * to be seen.
 */
#include "filelayer.h"

#include <new>

namespace testsupport {

namespace {

// The cast holds because base is the first member of File, so the engine's handle and the File
// share one address; keep base first.
FileLayer::File& fileOf(sqlite3_file* f) {
    return *reinterpret_cast<FileLayer::File*>(f);
}
sqlite3_file* realOf(sqlite3_file* f) {
    return fileOf(f).real;
}

// The path is destroyed even when the real close reports an error, since the engine does not close
// a handle twice. The engine frees the handle's memory without running destructors.
int fClose(sqlite3_file* f) {
    const int rc = realOf(f)->pMethods->xClose(realOf(f));
    fileOf(f).path.~basic_string();
    return rc;
}
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return fileOf(f).layer->read(fileOf(f), b, n, o);
}
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return fileOf(f).layer->write(fileOf(f), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return fileOf(f).layer->truncate(fileOf(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    return fileOf(f).layer->sync(fileOf(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
// File locks bypass the virtual methods, so a subclass can step in on the shared-memory locks but
// not on these.
int fLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fFileControl(sqlite3_file* f, int op, void* arg) {
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** map) {
    return fileOf(f).layer->shmMap(fileOf(f), region, size, extend, map);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return fileOf(f).layer->shmLock(fileOf(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) {
    fileOf(f).layer->shmBarrier(fileOf(f));
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
    return fileOf(f).layer->shmUnmap(fileOf(f), deleteFlag);
}
// A null page with SQLITE_OK means "not mapped" to the engine, which then falls back to xRead.
int fFetch(sqlite3_file*, sqlite3_int64, int, void** page) {
    *page = nullptr;
    return SQLITE_OK;
}
int fUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// Filled by position, so the order must be that of sqlite3_io_methods. Version 3 is what makes the
// engine look at the shared-memory entries (from 2) and the fetch pair (from 3).
const sqlite3_io_methods layerMethods = {3,
                                         fClose,
                                         fRead,
                                         fWrite,
                                         fTruncate,
                                         fSync,
                                         fFileSize,
                                         fLock,
                                         fUnlock,
                                         fCheckReservedLock,
                                         fFileControl,
                                         fSectorSize,
                                         fDeviceCharacteristics,
                                         fShmMap,
                                         fShmLock,
                                         fShmBarrier,
                                         fShmUnmap,
                                         fFetch,
                                         fUnfetch};

int fOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out) {
    auto* layer = static_cast<FileLayer*>(vfs->pAppData);
    auto* file = reinterpret_cast<FileLayer::File*>(f);
    // The engine calls xClose only on a handle whose methods are set, so a failed open that leaves
    // this null is never closed.
    file->base.pMethods = nullptr;
    // The real file's handle lies right behind the File in the same block, in the room that
    // install() asks for through szOsFile.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // The layer below is given its own sqlite3_vfs, not this one, whose pAppData points to the
    // FileLayer.
    const int rc = layer->below()->xOpen(layer->below(), name, file->real, flags, out);
    // The real methods decide here, not rc: a failed open may still set them, and then the real
    // file has to be closed through fClose.
    if (file->real->pMethods) {
        file->layer = layer;
        // The engine hands over raw memory, so the string is constructed in place; fClose ends its
        // life.
        new (&file->path) std::string(name ? name : "");
        file->base.pMethods = &layerMethods;
        layer->opened(*file);
    }
    return rc;
}
int fDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return static_cast<FileLayer*>(vfs->pAppData)->remove(name, syncDir);
}

} // namespace

bool FileLayer::install(const char* name) {
    // Null asks for the current default. Call install() once per layer: afterwards the default
    // found here would be the layer itself.
    m_below = sqlite3_vfs_find(nullptr);
    if (!m_below)
        return false;
    // Copying keeps the entries that are not replaced below, such as path handling and time, as
    // the layer below has them.
    m_vfs = *m_below;
    // Only the pointer is kept, so the name must live as long as the registration.
    m_vfs.zName = name;
    // The engine allocates this many bytes per handle: with a File of 64 bytes and 120 below, it
    // is 184, and the real handle starts at byte 64.
    m_vfs.szOsFile = int(sizeof(File)) + m_below->szOsFile;
    m_vfs.pAppData = this;
    m_vfs.xOpen = fOpen;
    m_vfs.xDelete = fDelete;
    m_vfs.pNext = nullptr;
    return sqlite3_vfs_register(&m_vfs, 1) == SQLITE_OK;
}

// An override that wants the normal effect calls this base version; the result code from below
// comes back unchanged.
int FileLayer::read(File& f, void* buffer, int amount, sqlite3_int64 offset) {
    return f.real->pMethods->xRead(f.real, buffer, amount, offset);
}
int FileLayer::write(File& f, const void* buffer, int amount, sqlite3_int64 offset) {
    return f.real->pMethods->xWrite(f.real, buffer, amount, offset);
}
int FileLayer::truncate(File& f, sqlite3_int64 size) {
    return f.real->pMethods->xTruncate(f.real, size);
}
int FileLayer::sync(File& f, int flags) {
    return f.real->pMethods->xSync(f.real, flags);
}
void FileLayer::opened(File&) {}
int FileLayer::remove(const char* path, int syncDir) {
    return m_below->xDelete(m_below, path, syncDir);
}
// The shared-memory methods need a real file whose method table is of version 2 or later.
int FileLayer::shmMap(File& f, int region, int size, int extend, void volatile** map) {
    return f.real->pMethods->xShmMap(f.real, region, size, extend, map);
}
int FileLayer::shmLock(File& f, int offset, int n, int flags) {
    return f.real->pMethods->xShmLock(f.real, offset, n, flags);
}
void FileLayer::shmBarrier(File& f) {
    f.real->pMethods->xShmBarrier(f.real);
}
int FileLayer::shmUnmap(File& f, int deleteFlag) {
    return f.real->pMethods->xShmUnmap(f.real, deleteFlag);
}

// Asks the real file directly, so an override can call it without coming back into the layer.
sqlite3_int64 FileLayer::sizeOf(File& f) {
    sqlite3_int64 size = 0;
    return f.real->pMethods->xFileSize(f.real, &size) == SQLITE_OK ? size : 0;
}

} // namespace testsupport
