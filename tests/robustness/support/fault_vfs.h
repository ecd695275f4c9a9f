#pragma once
// A disk that fails on request, for tests of the station's store: a SQLite VFS that wraps the
// process's default one and, while a fault is set, fails every write or every sync of every file
// it opened (the database, its write-ahead log, temporary files) as the operating system would
// report a broken or full disk. Reads always work. It also counts what reaches write-ahead logs.
//
// installFaultVfs() registers it as the default VFS of the SQLite library the process uses, the
// same library Qt's SQLite driver calls, so every connection opened afterwards (the station's,
// its checkpointer's, the test's own) goes through it. Registered once; the fault starts cleared.
// Thread: any; the fault is read atomically by the writer threads.

namespace rm::test {

enum class DiskFault {
    None,
    WriteIo,   // a write fails as EIO does (SQLITE_IOERR_WRITE)
    WriteFull, // a write fails as ENOSPC does (SQLITE_FULL)
    Sync,      // writes succeed, the sync of the file fails (SQLITE_IOERR_FSYNC)
};

// False when the default VFS could not be found or wrapped.
bool installFaultVfs();
void setDiskFault(DiskFault fault);
// Writes and syncs refused since the start of the process, on every thread / on the calling
// thread only (the station's own commits, not its checkpointer's).
int refusedDiskOperations();
int refusedOnThisThread();

const char *diskFaultName(DiskFault fault);

// The writes that reached a write-ahead log through it since the start of the process: how many
// calls, and how many bytes in all.
struct LogWrites {
    int calls = 0;
    long long bytes = 0;
};
LogWrites logWritesSoFar();

} // namespace rm::test
