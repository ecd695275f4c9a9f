// The station's connection writes a commit to its write-ahead log in a few large writes, yet
// every other connection sees each commit as soon as it is made, and a write that fails when
// the gathered bytes go out fails the commit, which then leaves nothing behind.
//
// The failing disk (support/fault_vfs.h) is the process's default layer under the station's
// layer, which wraps whatever is the default when a file opens: it sees what reaches the disk.

#include "support/fault_vfs.h"
#include "testkit/built_database.h"
#include "testkit/qt_app.h"

#include "store/database.h"
#include "store/gathered_log_vfs.h"
#include "store/transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>

namespace rm {
namespace {

using test::DiskFault;

class GatheredLogVfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        // Before the station's connection opens, so that its layer wraps the failing disk.
        ASSERT_TRUE(test::installFaultVfs());
        test::setDiskFault(DiskFault::None);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::copyBuiltDatabase(databasePath()));
        auto opened = Database::open(databasePath());
        ASSERT_TRUE(opened.ok()) << opened.error().text.toStdString();
        m_database = std::move(opened).value();
        ASSERT_NE(gatheredLogVfsName(), nullptr);
        // A second connection, the default layer's, as the checkpointer and any reader have.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &m_reader, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
    }
    void TearDown() override
    {
        test::setDiskFault(DiskFault::None);
        sqlite3_close(m_reader);
        m_database.reset();
    }

    QString databasePath() const { return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db")); }

    long long rowsSeenByTheReader()
    {
        sqlite3_stmt *statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_reader, "select count(*) from AutoReportLog", -1, &statement, nullptr),
                  SQLITE_OK);
        const long long rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return rows;
    }

    int rowsOf(const QString &tag)
    {
        auto rows = m_database->exec(QStringLiteral("select count(*) from AutoReportLog where DevName=?"), {tag});
        EXPECT_TRUE(rows.ok());
        return rows && !rows->isEmpty() ? rows->at(0).value(0).toInt() : -1;
    }

    void expectIntact()
    {
        auto check = m_database->exec(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check);
        EXPECT_EQ(check->at(0).value(0).toString(), QStringLiteral("ok"));
    }

    // `rows` report rows of some 1 KiB each, in one transaction.
    std::optional<DbError> insertRows(int rows, const QString &tag)
    {
        Transaction scope(*m_database);
        if (!scope.isActive())
            return scope.beginError();
        const QString longText = QString(1000, QLatin1Char('x'));
        for (int i = 0; i < rows; ++i) {
            auto inserted = m_database->exec(QStringLiteral("insert into AutoReportLog (DevName, AlarmItem, "
                                                            "ReportTime) values (?, ?, '2026-12-13 10:00:00')"),
                                             {tag, longText});
            if (!inserted)
                return inserted.error();
        }
        return scope.commit();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    sqlite3 *m_reader = nullptr;
};

TEST_F(GatheredLogVfsTest, aCommitOfManyPagesReachesTheLogInAFewWritesAndIsSeenAtOnceByOthers)
{
    const long long before = rowsSeenByTheReader();
    // Sizes from one page to several times the largest write.
    int added = 0;
    for (const int rows : {1, 3, 40, 400}) {
        const test::LogWrites writesBefore = test::logWritesSoFar();
        ASSERT_EQ(insertRows(rows, QStringLiteral("site %1").arg(rows)), std::nullopt);
        added += rows;
        const test::LogWrites writesAfter = test::logWritesSoFar();
        const int writes = writesAfter.calls - writesBefore.calls;
        const long long bytes = writesAfter.bytes - writesBefore.bytes;
        // Each page would be two writes of its own; gathered, a write carries up to 128 KiB.
        EXPECT_GT(bytes, 0);
        EXPECT_LE(writes, int(bytes / 0x1FFFF) + 2) << rows << " rows, " << bytes << " bytes";
        EXPECT_EQ(rowsSeenByTheReader(), before + added) << "after the commit of " << rows << " rows";
    }
    expectIntact();
}

TEST_F(GatheredLogVfsTest, aGatheredWriteThatFailsFailsItsCommitWhichLeavesNothing)
{
    const long long before = rowsSeenByTheReader();
    test::setDiskFault(DiskFault::WriteIo);
    const std::optional<DbError> failed = insertRows(40, QStringLiteral("lost"));
    test::setDiskFault(DiskFault::None);
    ASSERT_TRUE(failed.has_value()) << "the commit reported success";

    ASSERT_EQ(insertRows(5, QStringLiteral("kept")), std::nullopt);
    EXPECT_EQ(rowsSeenByTheReader(), before + 5);
    EXPECT_EQ(rowsOf(QStringLiteral("lost")), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("kept")), 5);
    expectIntact();
}

} // namespace
} // namespace rm
