/*
 * Wraps the process's default SQLite VFS so that tests can make writes or syncs fail on demand.
 * installFaultVfs registers a VFS whose open call opens the real file in the tail of SQLite's
 * allocation for the file. It then points the wrapper at a method table that matches the real
 * file's version. Every file method forwards to the real one, except that write and sync first
 * read the shared atomic fault and may return an error through refuse, which bumps a process-wide
 * and a per-thread counter. Writes to write-ahead log files are also tallied. The VFS must be
 * installed before connections open; after that the fault can be switched from any thread.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace rm::test {

namespace {

std::atomic<DiskFault> g_fault{DiskFault::None};
std::atomic<int> g_refused{0};
// Per thread, so a caller can count only the refusals its own calls caused, apart from those on
// other connections' threads.
thread_local int t_refused = 0;
std::atomic<int> g_logWriteCalls{0};
std::atomic<long long> g_logWriteBytes{0};
// Set only inside installFaultVfs; every forwarder below dereferences it, so none of them may run
// before installation.
sqlite3_vfs *g_real = nullptr;

// The wrapper's file: ours first, the real VFS's file right behind it in the same allocation.
struct FaultFile {
    // Must stay the first member: SQLite hands the VFS a pointer to the start of the allocation,
    // and that pointer is cast to FaultFile.
    sqlite3_file base;
    bool isLog; // a write-ahead log: its writes are counted
    // this + 1 is the first byte after FaultFile; szOsFile reserves sizeof(FaultFile) plus the
    // real size, so the real file fills the rest.
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<FaultFile *>(file)->real();
}

// Returns the code unchanged, so each caller can refuse and return in one statement.
int refuse(int code)
{
    g_refused.fetch_add(1);
    ++t_refused;
    return code;
}

int faultClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    // The real file has no methods when its open failed; close then succeeds without calling into
    // it.
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int faultRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int faultWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // Checked before anything else, so a refused write never reaches the real file and is not
    // counted as a log write. A Sync fault lets writes through.
    switch (g_fault.load()) {
    case DiskFault::WriteIo:
        return refuse(SQLITE_IOERR_WRITE);
    case DiskFault::WriteFull:
        return refuse(SQLITE_FULL);
    case DiskFault::None:
    case DiskFault::Sync:
        break;
    }
    // Counted before forwarding, so a write that the real file then rejects still counts.
    if (reinterpret_cast<FaultFile *>(file)->isLog) {
        g_logWriteCalls.fetch_add(1);
        g_logWriteBytes.fetch_add(amount);
    }
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int faultTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}
int faultSync(sqlite3_file *file, int flags)
{
    if (g_fault.load() == DiskFault::Sync)
        return refuse(SQLITE_IOERR_FSYNC);
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}
int faultFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}
int faultLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}
int faultUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}
int faultCheckReservedLock(sqlite3_file *file, int *out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, out);
}
int faultFileControl(sqlite3_file *file, int op, void *arg)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, arg);
}
int faultSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}
int faultDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}
int faultShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmMap(real, region, size, extend, out);
}
int faultShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmLock(real, offset, n, flags);
}
void faultShmBarrier(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    real->pMethods->xShmBarrier(real);
}
int faultShmUnmap(sqlite3_file *file, int deleteFlag)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}
int faultFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}
int faultUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnfetch(real, offset, page);
}

// One table per version of the real file's methods, so that SQLite sees exactly the
// capabilities of the file underneath (version 1: no shared memory, so no write-ahead log).
sqlite3_io_methods methodsOfVersion(int version)
{
    // Value-initialised, so the members of versions above the requested one stay null, as SQLite
    // expects of a lower version.
    sqlite3_io_methods methods{};
    methods.iVersion = version;
    methods.xClose = faultClose;
    methods.xRead = faultRead;
    methods.xWrite = faultWrite;
    methods.xTruncate = faultTruncate;
    methods.xSync = faultSync;
    methods.xFileSize = faultFileSize;
    methods.xLock = faultLock;
    methods.xUnlock = faultUnlock;
    methods.xCheckReservedLock = faultCheckReservedLock;
    methods.xFileControl = faultFileControl;
    methods.xSectorSize = faultSectorSize;
    methods.xDeviceCharacteristics = faultDeviceCharacteristics;
    if (version >= 2) {
        methods.xShmMap = faultShmMap;
        methods.xShmLock = faultShmLock;
        methods.xShmBarrier = faultShmBarrier;
        methods.xShmUnmap = faultShmUnmap;
    }
    if (version >= 3) {
        methods.xFetch = faultFetch;
        methods.xUnfetch = faultUnfetch;
    }
    return methods;
}

// Indexed by version minus one; the tables live for the whole process, as a file's pMethods
// pointer must.
const sqlite3_io_methods g_methods[3] = {methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

int faultOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *wrapper = reinterpret_cast<FaultFile *>(file);
    sqlite3_file *real = wrapper->real();
    // Zeroed first, so the real pMethods reads null if the real open fails before setting it.
    std::memset(real, 0, static_cast<std::size_t>(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, real, flags, outFlags);
    // Set even when the open fails; it matters only for files that get methods.
    wrapper->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    if (real->pMethods) {
        // Clamped to the tables built here: a real version 4 uses table 3, and a version 0 uses
        // table 1.
        const int version = real->pMethods->iVersion < 1 ? 1 : (real->pMethods->iVersion > 3 ? 3 : real->pMethods->iVersion);
        wrapper->base.pMethods = &g_methods[version - 1];
    } else {
        // A null pMethods tells SQLite that there is nothing to close.
        wrapper->base.pMethods = nullptr;
    }
    return rc;
}

int faultDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return g_real->xDelete(g_real, name, syncDir);
}
int faultAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return g_real->xAccess(g_real, name, flags, out);
}
int faultFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}
void *faultDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}
void faultDlError(sqlite3_vfs *, int size, char *out)
{
    g_real->xDlError(g_real, size, out);
}
void (*faultDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}
void faultDlClose(sqlite3_vfs *, void *handle)
{
    g_real->xDlClose(g_real, handle);
}
int faultRandomness(sqlite3_vfs *, int size, char *out)
{
    return g_real->xRandomness(g_real, size, out);
}
int faultSleep(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}
int faultCurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}
int faultGetLastError(sqlite3_vfs *, int size, char *out)
{
    // The real VFS may leave this method null; 0 is returned then.
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}
int faultCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

sqlite3_vfs g_vfs{};

} // namespace

bool installFaultVfs()
{
    // call_once makes repeated or concurrent calls register at most once; later calls return the
    // first outcome.
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        g_real = sqlite3_vfs_find(nullptr);
        // The wrapper declares version 2 and forwards xCurrentTimeInt64, a version 2 method, so an
        // older default cannot be wrapped.
        if (!g_real || g_real->iVersion < 2)
            return;
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "rm-fault";
        g_vfs.xOpen = faultOpen;
        g_vfs.xDelete = faultDelete;
        g_vfs.xAccess = faultAccess;
        g_vfs.xFullPathname = faultFullPathname;
        g_vfs.xDlOpen = faultDlOpen;
        g_vfs.xDlError = faultDlError;
        g_vfs.xDlSym = faultDlSym;
        g_vfs.xDlClose = faultDlClose;
        g_vfs.xRandomness = faultRandomness;
        g_vfs.xSleep = faultSleep;
        g_vfs.xCurrentTime = faultCurrentTime;
        g_vfs.xGetLastError = faultGetLastError;
        g_vfs.xCurrentTimeInt64 = faultCurrentTimeInt64;
        // The second argument makes it the default VFS, so connections opened later without naming
        // a VFS use it.
        installed = sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    });
    return installed;
}

void setDiskFault(DiskFault fault)
{
    // Seen by the next write or sync on any thread; operations already past the check are
    // unaffected.
    g_fault.store(fault);
}

int refusedDiskOperations()
{
    return g_refused.load();
}

int refusedOnThisThread()
{
    // Counts only refusals made on the calling thread.
    return t_refused;
}

LogWrites logWritesSoFar()
{
    // The two counters are read separately, so under concurrent writes the pair may not describe a
    // single instant.
    return LogWrites{g_logWriteCalls.load(), g_logWriteBytes.load()};
}

const char *diskFaultName(DiskFault fault)
{
    switch (fault) {
    case DiskFault::None:
        return "none";
    case DiskFault::WriteIo:
        return "write EIO";
    case DiskFault::WriteFull:
        return "write ENOSPC";
    case DiskFault::Sync:
        return "failed sync";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

} // namespace rm::test
