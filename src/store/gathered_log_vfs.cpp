/*
 * Registers a file layer that wraps the engine's default one, and for log files opened with
 * SQLITE_OPEN_WAL holds consecutive writes back in a buffer of up to GatherBytes per file, handing
 * each run to the wrapped layer as one write. Each GatheredFile is built in the engine's file
 * slot, with the wrapped layer's file allocated beside it, and every io method forwards to that
 * real file. Reads, size, truncation, sync, fetch, file controls and closing write the buffer out
 * first. A database file and its log point at each other, so that the database file's
 * shared-memory barrier can write out the log's buffer. The vfs methods forward to the default
 * layer found at call time, or to the one saved at registration.
 */
#include "store/gathered_log_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <new>

namespace rm {

namespace {

constexpr const char *VfsName = "rm-gathered-log";
// At most this much is gathered, then written out and gathering starts again: the engine's Unix
// layer writes no more than 128 KiB - 1 bytes in one call (it takes a longer write for a full
// disk).
constexpr int GatherBytes = 0x1FFFF;

// One open file of this layer: the engine allocates szOsFile bytes per file and vfsOpen constructs
// a GatheredFile in them, so every cast in gathered() relies on base being at offset zero.
struct GatheredFile
{
    sqlite3_file base;            // first: the engine sees this
    sqlite3_file *real = nullptr; // the wrapped layer's file, allocated apart
    bool isLog = false;
    GatheredFile *log = nullptr;      // a database file: its open log file
    GatheredFile *database = nullptr; // a log file: the database file whose `log` it is
    // A GatherBytes buffer from sqlite3_malloc, made at the first log write that fits in it; while
    // pendingBytes is non-zero it holds the file's bytes from pendingOffset to pendingOffset +
    // pendingBytes, not yet handed down.
    unsigned char *pending = nullptr;
    sqlite3_int64 pendingOffset = 0;
    int pendingBytes = 0;
};

// Only valid for files opened by vfsOpen.
GatheredFile *gathered(sqlite3_file *file)
{
    return reinterpret_cast<GatheredFile *>(file);
}

const sqlite3_io_methods *realMethods(sqlite3_file *file)
{
    return gathered(file)->real->pMethods;
}

// The layer wrapped: the default, unless that is this one.
sqlite3_vfs *wrappedVfs(sqlite3_vfs *self)
{
    // Looked up at each call: if this layer itself were the default, the layer saved in pAppData
    // at registration is used, so the layer never forwards to itself.
    sqlite3_vfs *found = sqlite3_vfs_find(nullptr);
    return found && found != self ? found : static_cast<sqlite3_vfs *>(self->pAppData);
}

// pendingBytes is zeroed before the write, so a run is handed down once, whatever the write
// returns; its code is what the flushing operation returns.
int writePending(GatheredFile *file)
{
    if (file->pendingBytes == 0)
        return SQLITE_OK;
    const int bytes = file->pendingBytes;
    file->pendingBytes = 0;
    return file->real->pMethods->xWrite(file->real, file->pending, bytes, file->pendingOffset);
}

int writePendingOf(sqlite3_file *file)
{
    return writePending(gathered(file));
}

// --- io methods ---

int fileClose(sqlite3_file *file)
{
    // Both links are cleared only where the partner still points back at this file, so a database
    // file or log that stays open never keeps a pointer to a closed one.
    GatheredFile *self = gathered(file);
    const int written = writePending(self);
    if (self->database && self->database->log == self)
        self->database->log = nullptr;
    if (self->log && self->log->database == self)
        self->log->database = nullptr;
    // The buffer is freed after the real close, and both pointers are nulled.
    const int closed = self->real->pMethods ? self->real->pMethods->xClose(self->real) : SQLITE_OK;
    sqlite3_free(self->real);
    sqlite3_free(self->pending);
    self->real = nullptr;
    self->pending = nullptr;
    // A failed flush is reported in preference to the close's own code.
    return written != SQLITE_OK ? written : closed;
}

// The read may cover bytes still waiting in the buffer, so they reach the file first.
int fileRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xRead(gathered(file)->real, buffer, amount, offset);
}

// Example: 24 bytes are pending at offset 32; a 4096-byte write at offset 56 follows them and
// fits, so it is appended, giving 4120 bytes at offset 32. A write at any other offset, or one
// that would pass GatherBytes, flushes the run and starts a new one with itself.
int fileWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    GatheredFile *self = gathered(file);
    // Database files and every other non-log file are written straight through.
    if (!self->isLog)
        return realMethods(file)->xWrite(self->real, buffer, amount, offset);
    // The append needs a non-empty run, so the first write after a flush takes the path below and
    // starts the run.
    if (self->pendingBytes > 0 && offset == self->pendingOffset + self->pendingBytes &&
        amount <= GatherBytes - self->pendingBytes) {
        std::memcpy(self->pending + self->pendingBytes, buffer, std::size_t(amount));
        self->pendingBytes += amount;
        return SQLITE_OK;
    }
    if (const int rc = writePending(self); rc != SQLITE_OK)
        return rc;
    // A write of GatherBytes or more, or a failed allocation, goes straight through and leaves
    // nothing pending.
    if (!self->pending && amount < GatherBytes)
        self->pending = static_cast<unsigned char *>(sqlite3_malloc(GatherBytes));
    if (!self->pending || amount >= GatherBytes)
        return realMethods(file)->xWrite(self->real, buffer, amount, offset);
    std::memcpy(self->pending, buffer, std::size_t(amount));
    self->pendingOffset = offset;
    self->pendingBytes = amount;
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xTruncate(gathered(file)->real, size);
}

int fileSync(sqlite3_file *file, int flags)
{
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xSync(gathered(file)->real, flags);
}

int fileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xFileSize(gathered(file)->real, size);
}

// Locking, sector size, device characteristics and the shared-memory calls other than the barrier
// are forwarded without a flush.
int fileLock(sqlite3_file *file, int level)
{
    return realMethods(file)->xLock(gathered(file)->real, level);
}

int fileUnlock(sqlite3_file *file, int level)
{
    return realMethods(file)->xUnlock(gathered(file)->real, level);
}

int fileCheckReservedLock(sqlite3_file *file, int *reserved)
{
    return realMethods(file)->xCheckReservedLock(gathered(file)->real, reserved);
}

int fileControl(sqlite3_file *file, int op, void *argument)
{
    // Whatever the control does with the file, it finds all that was written in it.
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xFileControl(gathered(file)->real, op, argument);
}

int fileSectorSize(sqlite3_file *file)
{
    return realMethods(file)->xSectorSize(gathered(file)->real);
}

int fileDeviceCharacteristics(sqlite3_file *file)
{
    return realMethods(file)->xDeviceCharacteristics(gathered(file)->real);
}

int fileShmMap(sqlite3_file *file, int region, int regionSize, int extend, void volatile **mapped)
{
    return realMethods(file)->xShmMap(gathered(file)->real, region, regionSize, extend, mapped);
}

int fileShmLock(sqlite3_file *file, int offset, int count, int flags)
{
    return realMethods(file)->xShmLock(gathered(file)->real, offset, count, flags);
}

// Only a database file has log set (by vfsOpen of its log), so for a log or any other file only
// the barrier is forwarded.
void fileShmBarrier(sqlite3_file *file)
{
    // The connection is about to publish frames of its log (or has read the shared index):
    // they are in the file before any other connection can look for them. A write error here
    // is left for the log's next sync, which fails the commit.
    if (GatheredFile *log = gathered(file)->log)
        (void)writePending(log);
    realMethods(file)->xShmBarrier(gathered(file)->real);
}

int fileShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return realMethods(file)->xShmUnmap(gathered(file)->real, deleteFlag);
}

// A mapped page may cover bytes still in the buffer, so they are written out before the fetch.
int fileFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **page)
{
    if (const int rc = writePendingOf(file); rc != SQLITE_OK)
        return rc;
    return realMethods(file)->xFetch(gathered(file)->real, offset, amount, page);
}

int fileUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return realMethods(file)->xUnfetch(gathered(file)->real, offset, page);
}

// The methods a file gets: those its wrapped file has (version 1 has no shared memory, version 2
// no memory mapping).
const sqlite3_io_methods *methodsFor(int version)
{
    // One table per io-methods version; each version's extra slots are left null in the lower
    // tables.
    static const sqlite3_io_methods versions[3] = {
        {1, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
         fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr},
        {2, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
         fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap,
         fileShmLock, fileShmBarrier, fileShmUnmap, nullptr, nullptr},
        {3, fileClose, fileRead, fileWrite, fileTruncate, fileSync, fileSize, fileLock, fileUnlock,
         fileCheckReservedLock, fileControl, fileSectorSize, fileDeviceCharacteristics, fileShmMap,
         fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch, fileUnfetch},
    };
    // The version is clamped to 1..3: a wrapped file of version 2 gets table 1, with no xFetch or
    // xUnfetch, and 0 or less gets version 1's table.
    return &versions[version < 1 ? 0 : version > 3 ? 2 : version - 1];
}

// --- vfs methods ---

int vfsOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    // Placement new over the engine's szOsFile bytes, so every member starts from its default.
    auto *self = new (file) GatheredFile{};
    self->base.pMethods = nullptr; // until the wrapped file is open: the engine then closes nothing
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    // The wrapped layer's file gets its own szOsFile bytes, zeroed so that a failed xOpen leaves
    // its pMethods null, which is tested below.
    self->real = static_cast<sqlite3_file *>(sqlite3_malloc(wrapped->szOsFile));
    if (!self->real)
        return SQLITE_NOMEM;
    std::memset(self->real, 0, std::size_t(wrapped->szOsFile));
    const int rc = wrapped->xOpen(wrapped, name, self->real, flags, outFlags);
    // A failed open that still set methods is closed here. An open that reports success but set no
    // methods becomes SQLITE_CANTOPEN. Either way the real file is freed and the engine closes
    // nothing.
    if (rc != SQLITE_OK || !self->real->pMethods) {
        if (self->real->pMethods)
            self->real->pMethods->xClose(self->real);
        sqlite3_free(self->real);
        self->real = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    // Only files opened with SQLITE_OPEN_WAL gather their writes.
    self->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    if (self->isLog && name) {
        // The log's database file, opened by the same connection through this layer.
        sqlite3_file *database = sqlite3_database_file_object(name);
        // The database file is linked only when it was opened through this layer, recognised by
        // its xClose being fileClose, since only then is it a GatheredFile.
        if (database && database->pMethods && database->pMethods->xClose == fileClose) {
            self->database = gathered(database);
            self->database->log = self;
        }
    }
    // The table matches the wrapped file's version, so the engine sees the same optional features
    // as the wrapped layer offers.
    self->base.pMethods = methodsFor(self->real->pMethods->iVersion);
    return SQLITE_OK;
}

// This and the vfs methods below forward each call unchanged to the wrapped layer found at call
// time.
int vfsDelete(sqlite3_vfs *vfs, const char *name, int syncDirectory)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xDelete(wrapped, name, syncDirectory);
}

int vfsAccess(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xAccess(wrapped, name, flags, result);
}

int vfsFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xFullPathname(wrapped, name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *vfs, const char *name)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xDlOpen(wrapped, name);
}

void vfsDlError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    wrapped->xDlError(wrapped, size, out);
}

void (*vfsDlSym(sqlite3_vfs *vfs, void *library, const char *symbol))(void)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xDlSym(wrapped, library, symbol);
}

void vfsDlClose(sqlite3_vfs *vfs, void *library)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    wrapped->xDlClose(wrapped, library);
}

int vfsRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xRandomness(wrapped, size, out);
}

int vfsSleep(sqlite3_vfs *vfs, int microseconds)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xSleep(wrapped, microseconds);
}

int vfsCurrentTime(sqlite3_vfs *vfs, double *now)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    return wrapped->xCurrentTime(wrapped, now);
}

int vfsGetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    // Returns 0 when the wrapped layer has no xGetLastError.
    return wrapped->xGetLastError ? wrapped->xGetLastError(wrapped, size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *wrapped = wrappedVfs(vfs);
    // A layer below version 2 has only xCurrentTime, whose day count is scaled to milliseconds:
    // 2.5 days gives 216000000.
    if (wrapped->iVersion >= 2 && wrapped->xCurrentTimeInt64)
        return wrapped->xCurrentTimeInt64(wrapped, now);
    double days = 0;
    const int rc = wrapped->xCurrentTime(wrapped, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

const char *gatheredLogVfsName()
{
    // call_once runs the registration once per process, even when first called from several
    // threads. Every later call returns the same result, null included if registration failed.
    static sqlite3_vfs vfs{};
    static bool registered = false;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs *wrapped = sqlite3_vfs_find(nullptr);
        if (!wrapped)
            return;
        // Version 2: the layer offers xCurrentTimeInt64 but none of version 3's system-call
        // entries.
        vfs.iVersion = 2;
        // The engine allocates this much for each file of the layer, and vfsOpen fills it with a
        // GatheredFile.
        vfs.szOsFile = int(sizeof(GatheredFile));
        vfs.mxPathname = wrapped->mxPathname;
        vfs.zName = VfsName;
        // The default layer found now, used by wrappedVfs when the default later found is this
        // layer.
        vfs.pAppData = wrapped;
        vfs.xOpen = vfsOpen;
        vfs.xDelete = vfsDelete;
        vfs.xAccess = vfsAccess;
        vfs.xFullPathname = vfsFullPathname;
        vfs.xDlOpen = vfsDlOpen;
        vfs.xDlError = vfsDlError;
        vfs.xDlSym = vfsDlSym;
        vfs.xDlClose = vfsDlClose;
        vfs.xRandomness = vfsRandomness;
        vfs.xSleep = vfsSleep;
        vfs.xCurrentTime = vfsCurrentTime;
        vfs.xGetLastError = vfsGetLastError;
        vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        // The 0 keeps this layer from becoming the default, so only connections that name it, as
        // in the URI's vfs=, use it.
        registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    });
    return registered ? VfsName : nullptr;
}

} // namespace rm
