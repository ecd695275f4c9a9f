// The station's connection writes a commit to its write-ahead log in a few large writes, yet
// every other connection sees each commit as soon as it is made, and a write that fails when
// the gathered bytes go out fails the commit, which then leaves nothing behind.
//
// A counting layer is registered as the process's default under the station's layer (which
// wraps whatever is the default when a file opens): it sees what reaches the disk.

#include "store/database.h"
#include "store/gathered_log_vfs.h"
#include "store/transaction.h"
#include "support/store_fixture.h"

#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace rm {
namespace {

// --- a default layer that counts the writes to log files and can refuse them ---

sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_counting{};
std::atomic<int> g_logWrites{0};
std::atomic<long long> g_logBytes{0};
std::atomic<bool> g_refuseLogWrites{false};

struct CountingFile {
    sqlite3_file base;
    sqlite3_file *real;
    bool isLog;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<CountingFile *>(file)->real;
}

int countingWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (reinterpret_cast<CountingFile *>(file)->isLog) {
        if (g_refuseLogWrites)
            return SQLITE_IOERR_WRITE;
        ++g_logWrites;
        g_logBytes += amount;
    }
    return realOf(file)->pMethods->xWrite(realOf(file), buffer, amount, offset);
}

int countingClose(sqlite3_file *file)
{
    const int rc = realOf(file)->pMethods->xClose(realOf(file));
    sqlite3_free(realOf(file));
    return rc;
}

// Every other method goes straight through.
sqlite3_io_methods makeMethods()
{
    sqlite3_io_methods m{};
    m.iVersion = 3;
    m.xClose = countingClose;
    m.xRead = [](sqlite3_file *file, void *b, int n, sqlite3_int64 o) {
        return realOf(file)->pMethods->xRead(realOf(file), b, n, o);
    };
    m.xWrite = countingWrite;
    m.xTruncate = [](sqlite3_file *file, sqlite3_int64 s) { return realOf(file)->pMethods->xTruncate(realOf(file), s); };
    m.xSync = [](sqlite3_file *file, int f) { return realOf(file)->pMethods->xSync(realOf(file), f); };
    m.xFileSize = [](sqlite3_file *file, sqlite3_int64 *s) { return realOf(file)->pMethods->xFileSize(realOf(file), s); };
    m.xLock = [](sqlite3_file *file, int l) { return realOf(file)->pMethods->xLock(realOf(file), l); };
    m.xUnlock = [](sqlite3_file *file, int l) { return realOf(file)->pMethods->xUnlock(realOf(file), l); };
    m.xCheckReservedLock = [](sqlite3_file *file, int *r) {
        return realOf(file)->pMethods->xCheckReservedLock(realOf(file), r);
    };
    m.xFileControl = [](sqlite3_file *file, int op, void *a) {
        return realOf(file)->pMethods->xFileControl(realOf(file), op, a);
    };
    m.xSectorSize = [](sqlite3_file *file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); };
    m.xDeviceCharacteristics = [](sqlite3_file *file) {
        return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
    };
    m.xShmMap = [](sqlite3_file *file, int r, int s, int e, void volatile **p) {
        return realOf(file)->pMethods->xShmMap(realOf(file), r, s, e, p);
    };
    m.xShmLock = [](sqlite3_file *file, int o, int n, int f) {
        return realOf(file)->pMethods->xShmLock(realOf(file), o, n, f);
    };
    m.xShmBarrier = [](sqlite3_file *file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); };
    m.xShmUnmap = [](sqlite3_file *file, int d) { return realOf(file)->pMethods->xShmUnmap(realOf(file), d); };
    m.xFetch = [](sqlite3_file *file, sqlite3_int64 o, int n, void **p) {
        return realOf(file)->pMethods->xFetch(realOf(file), o, n, p);
    };
    m.xUnfetch = [](sqlite3_file *file, sqlite3_int64 o, void *p) {
        return realOf(file)->pMethods->xUnfetch(realOf(file), o, p);
    };
    return m;
}

const sqlite3_io_methods g_methods = makeMethods();

int countingOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *counting = reinterpret_cast<CountingFile *>(file);
    counting->base.pMethods = nullptr;
    counting->real = static_cast<sqlite3_file *>(sqlite3_malloc(g_real->szOsFile));
    std::memset(counting->real, 0, std::size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, counting->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(counting->real);
        return rc;
    }
    counting->isLog = (flags & SQLITE_OPEN_WAL) != 0;
    counting->base.pMethods = &g_methods;
    return SQLITE_OK;
}

// Registered as the default before the station's layer is first asked for, so that it wraps this.
bool installCountingVfs()
{
    static const bool installed = [] {
        g_real = sqlite3_vfs_find(nullptr);
        g_counting = *g_real;
        g_counting.zName = "rm-test-counting";
        g_counting.szOsFile = int(sizeof(CountingFile));
        g_counting.xOpen = countingOpen;
        return sqlite3_vfs_register(&g_counting, 1) == SQLITE_OK;
    }();
    return installed;
}

class GatheredLogVfsTest : public test::StoreTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installCountingVfs());
        g_refuseLogWrites = false;
        test::StoreTest::SetUp();
        ASSERT_NE(gatheredLogVfsName(), nullptr);
        // A second connection, the default layer's, as the checkpointer and any reader have.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &m_reader, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
    }
    void TearDown() override
    {
        g_refuseLogWrites = false;
        sqlite3_close(m_reader);
        test::StoreTest::TearDown();
    }

    long long rowsSeenByTheReader()
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_reader, "select count(*) from AutoReportLog", -1, &statement, nullptr),
                  SQLITE_OK);
        const long long rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

    // `rows` report rows of some 1 KiB each, in one transaction.
    std::optional<DbError> insertRows(int rows, const QString &tag)
    {
        Transaction scope(db());
        if (!scope.isActive())
            return scope.beginError();
        const QString longText = QString(1000, QLatin1Char('x'));
        for (int i = 0; i < rows; ++i) {
            auto inserted = db().exec(QStringLiteral("insert into AutoReportLog (DevName, AlarmItem, ReportTime) "
                                                     "values (?, ?, '2026-12-13 10:00:00')"),
                                      {tag, longText});
            if (!inserted)
                return inserted.error();
        }
        return scope.commit();
    }

    sqlite3 *m_reader = nullptr;
};

TEST_F(GatheredLogVfsTest, aCommitOfManyPagesReachesTheLogInAFewWritesAndIsSeenAtOnceByOthers)
{
    const long long before = rowsSeenByTheReader();
    // Sizes from one page to several times the largest write.
    int added = 0;
    for (const int rows : {1, 3, 40, 400}) {
        const int writesBefore = g_logWrites;
        const long long bytesBefore = g_logBytes;
        ASSERT_EQ(insertRows(rows, QStringLiteral("site %1").arg(rows)), std::nullopt);
        added += rows;
        const int writes = g_logWrites - writesBefore;
        const long long bytes = g_logBytes - bytesBefore;
        // Each page would be two writes of its own; gathered, a write carries up to 128 KiB.
        EXPECT_GT(bytes, 0);
        EXPECT_LE(writes, int(bytes / 0x1FFFF) + 2) << rows << " rows, " << bytes << " bytes";
        EXPECT_EQ(rowsSeenByTheReader(), before + added) << "after the commit of " << rows << " rows";
    }
    auto check = db().exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->at(0).value(0).toString(), QStringLiteral("ok"));
}

TEST_F(GatheredLogVfsTest, aGatheredWriteThatFailsFailsItsCommitWhichLeavesNothing)
{
    const long long before = rowsSeenByTheReader();
    g_refuseLogWrites = true;
    const std::optional<DbError> failed = insertRows(40, QStringLiteral("lost"));
    g_refuseLogWrites = false;
    ASSERT_TRUE(failed.has_value()) << "the commit reported success";

    ASSERT_EQ(insertRows(5, QStringLiteral("kept")), std::nullopt);
    EXPECT_EQ(rowsSeenByTheReader(), before + 5);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from AutoReportLog where DevName='lost'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from AutoReportLog where DevName='kept'")).toInt(), 5);
    auto check = db().exec(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->at(0).value(0).toString(), QStringLiteral("ok"));
}

} // namespace
} // namespace rm
