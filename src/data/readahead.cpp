/*
 * Puts a file layer between the engine and its default one that turns small consecutive reads into
 * fewer, larger ones. Every call passes down to the default layer; reads of a file switched on may
 * instead be answered from a 64 KB copy of the bytes that come next. A ReadAhead object switches
 * the main database file on while it lives, through a file control that reaches this code only if
 * the connection was opened with the layer vfsName() registers. Writes, truncation, locks and file
 * controls discard the copy, so it never outlives the state of the file it was read under.
 */
#include "data/readahead.h"

#include "data/sqlite.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace data {

namespace {

constexpr char layerName[] = "sarmalkent-readahead";
constexpr int WindowBytes = 64 * 1024;
// A file-control code of our own (outside the engine's range), with an
// int argument: 1 turns the window on, 0 off.
constexpr int ReadAheadControl = 0x534b0001;

// The default file layer, under ours (kept in our layer's own data).
sqlite3_vfs* lower(sqlite3_vfs* layer) {
    return static_cast<sqlite3_vfs*>(layer->pAppData);
}

// One open file: ours in front, the lower layer's right behind it.
struct File {
    // Must stay the first member: the engine holds a pointer to this base, and asFile casts it
    // back to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
    bool on;
    char* window;
    sqlite3_int64 start;
    int length;         // bytes of the file in the window; 0 for none
    sqlite3_int64 size; // the file's size while the window is valid; -1 unknown
    sqlite3_int64 end;  // where the last read from the file ended; -1 none
};

File* asFile(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

const sqlite3_io_methods* realMethods(sqlite3_file* f) {
    return asFile(f)->real->pMethods;
}

// Forgets the contents but keeps the buffer and the switch. With end at -1 no offset matches, so
// the next read goes straight down and only a second one following on from it can fill the window
// again.
void drop(File* f) {
    f->length = 0;
    f->size = -1;
    f->end = -1;
}

// The window belongs to the file and is freed here, not when reading ahead is switched off.
int xClose(sqlite3_file* f) {
    File* file = asFile(f);
    std::free(file->window);
    file->window = nullptr;
    return file->real->pMethods->xClose(file->real);
}

// Tries the window, then fills it if the read continues the last one, and otherwise reads
// directly. With 4096-byte reads from offset 0, the first goes down and sets end to 4096; the
// second fills the window with 4096 to 69632; the next 15 are copied from memory, and the one at
// 69632 fills it again.
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    File* file = asFile(f);
    sqlite3_file* real = file->real;
    // The window is null when its allocation failed, and reads then work as if switched off. Reads
    // above 16384 bytes go past it too.
    if (!file->on || !file->window || amount > WindowBytes / 4)
        return real->pMethods->xRead(real, buffer, amount, offset);
    // The whole range has to lie in the window; a read that straddles its end is not pieced
    // together from two sources.
    if (file->length > 0 && offset >= file->start &&
        offset + amount <= file->start + file->length) {
        std::memcpy(buffer, file->window + (offset - file->start), size_t(amount));
        return SQLITE_OK;
    }
    // Only a read that goes on where the last one ended fills a window: the
    // pages of a table whose rows spill into other pages lie far apart, and
    // a window for each of them would copy 64 KB for one page.
    if (offset != file->end) {
        // The window itself stays valid here, so a later read that falls back inside it is still
        // served.
        file->end = offset + amount;
        return real->pMethods->xRead(real, buffer, amount, offset);
    }
    // Asked once and kept until the next drop, which saves a size call for each window.
    if (file->size < 0 && real->pMethods->xFileSize(real, &file->size) != SQLITE_OK)
        file->size = -1;
    // Beyond the end the lower layer reports the short read itself.
    if (file->size < 0 || offset + amount > file->size)
        return real->pMethods->xRead(real, buffer, amount, offset);
    // Cut at the end of the file so that the fill is never a short read: at offset 4096 of a
    // 20480-byte file it is 16384 bytes.
    const int length = int(std::min<sqlite3_int64>(WindowBytes, file->size - offset));
    // A failed fill may have overwritten part of the buffer, so the old contents are dropped. The
    // caller's own range is then read alone, and its result is what the engine sees.
    if (real->pMethods->xRead(real, file->window, length, offset) != SQLITE_OK) {
        drop(file);
        return real->pMethods->xRead(real, buffer, amount, offset);
    }
    file->start = offset;
    file->length = length;
    // The end of the window, not of this read: reads served from memory leave it alone, so the
    // first read past the window counts as consecutive.
    file->end = offset + length;
    std::memcpy(buffer, file->window, size_t(amount));
    return SQLITE_OK;
}

// Dropped before the write, since even a failed one may have changed part of the file.
int xWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    drop(asFile(f));
    return realMethods(f)->xWrite(asFile(f)->real, buffer, amount, offset);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    drop(asFile(f));
    return realMethods(f)->xTruncate(asFile(f)->real, size);
}

int xSync(sqlite3_file* f, int flags) {
    return realMethods(f)->xSync(asFile(f)->real, flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realMethods(f)->xFileSize(asFile(f)->real, size);
}

// Another connection can change the file while this one holds no lock, so nothing read before a
// lock change is kept.
int xLock(sqlite3_file* f, int level) {
    drop(asFile(f));
    return realMethods(f)->xLock(asFile(f)->real, level);
}

int xUnlock(sqlite3_file* f, int level) {
    drop(asFile(f));
    return realMethods(f)->xUnlock(asFile(f)->real, level);
}

int xCheckReservedLock(sqlite3_file* f, int* result) {
    return realMethods(f)->xCheckReservedLock(asFile(f)->real, result);
}

int xFileControl(sqlite3_file* f, int op, void* argument) {
    File* file = asFile(f);
    drop(file);
    if (op != ReadAheadControl)
        return realMethods(f)->xFileControl(file->real, op, argument);
    file->on = *static_cast<int*>(argument) != 0;
    if (file->on && !file->window)
        file->window = static_cast<char*>(std::malloc(WindowBytes));
    return SQLITE_OK;
}

int xSectorSize(sqlite3_file* f) {
    return realMethods(f)->xSectorSize(asFile(f)->real);
}

int xDeviceCharacteristics(sqlite3_file* f) {
    return realMethods(f)->xDeviceCharacteristics(asFile(f)->real);
}

// In write-ahead logging the shared-memory calls coordinate connections in place of the file
// locks, so these methods drop the window as well.
int xShmMap(sqlite3_file* f, int page, int pageSize, int extend, void volatile** map) {
    drop(asFile(f));
    return realMethods(f)->xShmMap(asFile(f)->real, page, pageSize, extend, map);
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    drop(asFile(f));
    return realMethods(f)->xShmLock(asFile(f)->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* f) {
    drop(asFile(f));
    realMethods(f)->xShmBarrier(asFile(f)->real);
}

int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    drop(asFile(f));
    return realMethods(f)->xShmUnmap(asFile(f)->real, deleteFlag);
}

int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** page) {
    return realMethods(f)->xFetch(asFile(f)->real, offset, amount, page);
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realMethods(f)->xUnfetch(asFile(f)->real, offset, page);
}

// The methods of the files the lower layer opens with the given version.
const sqlite3_io_methods* methodsFor(int version) {
    static sqlite3_io_methods methods[3];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods& m = methods[v - 1];
            m = sqlite3_io_methods{v,
                                   xClose,
                                   xRead,
                                   xWrite,
                                   xTruncate,
                                   xSync,
                                   xFileSize,
                                   xLock,
                                   xUnlock,
                                   xCheckReservedLock,
                                   xFileControl,
                                   xSectorSize,
                                   xDeviceCharacteristics,
                                   v >= 2 ? xShmMap : nullptr,
                                   v >= 2 ? xShmLock : nullptr,
                                   v >= 2 ? xShmBarrier : nullptr,
                                   v >= 2 ? xShmUnmap : nullptr,
                                   v >= 3 ? xFetch : nullptr,
                                   v >= 3 ? xUnfetch : nullptr};
        }
    });
    return &methods[std::clamp(version, 1, 3) - 1];
}

int xOpen(sqlite3_vfs* layer, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = asFile(f);
    file->base.pMethods = nullptr;
    // The lower layer's file object sits directly after ours, in the room szOsFile reserves for
    // it.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->on = false;
    file->window = nullptr;
    drop(file);
    sqlite3_vfs* real = lower(layer);
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    // Closed through us whenever the lower layer wants a close.
    if (file->real->pMethods)
        file->base.pMethods = methodsFor(file->real->pMethods->iVersion);
    return rc;
}

// This and the following methods pass the lower layer itself as the first argument, since its
// functions expect their own structure and not ours.
int xDelete(sqlite3_vfs* layer, const char* name, int syncDir) {
    return lower(layer)->xDelete(lower(layer), name, syncDir);
}

int xAccess(sqlite3_vfs* layer, const char* name, int flags, int* result) {
    return lower(layer)->xAccess(lower(layer), name, flags, result);
}

int xFullPathname(sqlite3_vfs* layer, const char* name, int size, char* out) {
    return lower(layer)->xFullPathname(lower(layer), name, size, out);
}

void* xDlOpen(sqlite3_vfs* layer, const char* name) {
    return lower(layer)->xDlOpen(lower(layer), name);
}

void xDlError(sqlite3_vfs* layer, int size, char* message) {
    lower(layer)->xDlError(lower(layer), size, message);
}

void (*xDlSym(sqlite3_vfs* layer, void* library, const char* symbol))(void) {
    return lower(layer)->xDlSym(lower(layer), library, symbol);
}

void xDlClose(sqlite3_vfs* layer, void* library) {
    lower(layer)->xDlClose(lower(layer), library);
}

int xRandomness(sqlite3_vfs* layer, int size, char* out) {
    return lower(layer)->xRandomness(lower(layer), size, out);
}

int xSleep(sqlite3_vfs* layer, int microseconds) {
    return lower(layer)->xSleep(lower(layer), microseconds);
}

int xCurrentTime(sqlite3_vfs* layer, double* now) {
    return lower(layer)->xCurrentTime(lower(layer), now);
}

int xGetLastError(sqlite3_vfs* layer, int size, char* message) {
    return lower(layer)->xGetLastError(lower(layer), size, message);
}

int xCurrentTimeInt64(sqlite3_vfs* layer, sqlite3_int64* now) {
    return lower(layer)->xCurrentTimeInt64(lower(layer), now);
}

void registerLayer() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // Static because the engine keeps the pointer after registration.
        static sqlite3_vfs layer{};
        layer.iVersion = 2;
        layer.szOsFile = int(sizeof(File)) + real->szOsFile;
        layer.mxPathname = real->mxPathname;
        layer.zName = layerName;
        layer.pAppData = real;
        layer.xOpen = xOpen;
        layer.xDelete = xDelete;
        layer.xAccess = xAccess;
        layer.xFullPathname = xFullPathname;
        layer.xDlOpen = xDlOpen;
        layer.xDlError = xDlError;
        layer.xDlSym = xDlSym;
        layer.xDlClose = xDlClose;
        layer.xRandomness = xRandomness;
        layer.xSleep = xSleep;
        layer.xCurrentTime = xCurrentTime;
        layer.xGetLastError = xGetLastError;
        layer.xCurrentTimeInt64 = real->iVersion >= 2 ? xCurrentTimeInt64 : nullptr;
        if (!layer.xCurrentTimeInt64)
            layer.iVersion = 1;
        // The 0 leaves the default layer as it is, so connections that don't name this one are
        // unaffected.
        sqlite3_vfs_register(&layer, 0);
    });
}

void control(SqliteDb& db, int on) {
    if (db.handle())
        sqlite3_file_control(db.handle(), "main", ReadAheadControl, &on);
}

} // namespace

ReadAhead::ReadAhead(SqliteDb& db) : m_db(db) {
    control(m_db, 1);
}

ReadAhead::~ReadAhead() {
    control(m_db, 0);
}

const char* ReadAhead::vfsName() {
    registerLayer();
    return layerName;
}

int ReadAhead::fileControlForTests() {
    return ReadAheadControl;
}

} // namespace data
