// The write-ahead log is copied back into the database file by the checkpointer's own thread:
// committed rows reach the database file without any checkpoint of the station's connection, and
// the connection's own checkpoint is only a distant fallback.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/database.h"
#include "store/transaction.h"
#include "store/wal_checkpointer.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace rm::test {
namespace {

class WalCheckpointerTest : public StoreTest
{
protected:
    // Report rows in the database file alone, read from a copy of it without its log: only what
    // a checkpoint has copied there.
    int rowsInDatabaseFile()
    {
        const QString copy = folder() + QStringLiteral("/file-only.db");
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        if (!QFile::copy(databasePath(), copy))
            return -1;
        auto other = Database::open(copy);
        if (!other)
            return -1;
        auto rows = other.value()->exec(QStringLiteral("select count(*) from AutoReportLog"));
        return rows ? rows->at(0).value(0).toInt() : -2;
    }

    void addReportRows(int count)
    {
        Transaction scope(db());
        for (int k = 0; k < count; ++k) {
            ASSERT_TRUE(db().exec(QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, "
                                                 "ReportTime) values (?, ?, ?, ?, ?)"),
                                  {QStringLiteral("North1"), QStringLiteral("00000001"), QStringLiteral("00"),
                                   QStringLiteral("Alarm reporting"), QStringLiteral("2026-12-13 03:00:00")})
                            .ok());
        }
        ASSERT_FALSE(scope.commit());
    }
};

TEST_F(WalCheckpointerTest, theConnectionLeavesCheckpointsToTheThreadBarAFarFallback)
{
    // The engine's automatic checkpoint (at 1,000 pages) is replaced by the connection's own call
    // after each commit, which checkpoints only far beyond that.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    const int before = rowsInDatabaseFile();
    addReportRows(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsInDatabaseFile() == before + 20; }, 10000))
        << "the checkpointer still copies what the connection commits";
}

TEST_F(WalCheckpointerTest, aLogGrowingFastStartsTheNextPassEarlyButNotTooOften)
{
    // A period far beyond the test: only a wake starts a pass.
    using std::chrono::milliseconds;
    WalCheckpointer checkpointer(databasePath(), std::chrono::hours(1), 100, milliseconds(30));
    const int before = rowsInDatabaseFile();
    addReportRows(10);
    checkpointer.logGrew(99);
    QTest::qWait(100); // a pass that should not come: nothing to wait for but time
    EXPECT_EQ(checkpointer.completedCheckpoints(), 0) << "below the mark no pass starts early";
    EXPECT_EQ(rowsInDatabaseFile(), before);

    checkpointer.logGrew(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkpointer.completedCheckpoints() == 1; }, 10000));
    EXPECT_EQ(rowsInDatabaseFile(), before + 10);

    // Asked again and again: one pass per shortest gap at most.
    for (int k = 0; k < 3; ++k) {
        const int done = checkpointer.completedCheckpoints();
        checkpointer.logGrew(5000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return checkpointer.completedCheckpoints() > done; }, 10000));
    }
    const std::vector<CheckpointPass> passes = checkpointer.recentPasses();
    ASSERT_EQ(passes.size(), 4u);
    for (std::size_t k = 1; k < passes.size(); ++k)
        EXPECT_GE(passes[k].start - passes[k - 1].start, milliseconds(30)) << "pass " << k;
}

TEST_F(WalCheckpointerTest, committedRowsReachTheDatabaseFileWithoutTheStationsConnection)
{
    const int before = rowsInDatabaseFile();
    ASSERT_GE(before, 0);
    addReportRows(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsInDatabaseFile() == before + 50; }, 10000))
        << "the rows never reached the database file: " << rowsInDatabaseFile();
}

TEST_F(WalCheckpointerTest, aCheckpointerOfItsOwnCopiesTheLogAndStopsPromptly)
{
    // The station's connection with its fallback switched off, and a second checkpointer with a
    // short period: two of its rounds begun after the commit have copied the rows.
    ASSERT_TRUE(db().exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")).ok());
    const int before = rowsInDatabaseFile();
    auto checkpointer = std::make_unique<WalCheckpointer>(databasePath(), std::chrono::milliseconds(20));
    addReportRows(30);
    const int rounds = checkpointer->completedCheckpoints();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkpointer->completedCheckpoints() >= rounds + 2; }, 10000));
    EXPECT_EQ(rowsInDatabaseFile(), before + 30);
    checkpointer.reset(); // joins its thread; the test would hang here if it did not stop
}

TEST_F(WalCheckpointerTest, aMissingFileStopsTheThreadQuietly)
{
    const WalCheckpointer checkpointer(folder() + QStringLiteral("/no-such.db"), std::chrono::milliseconds(10));
    EXPECT_EQ(checkpointer.completedCheckpoints(), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/no-such.db"))) << "never creates a database";
}

} // namespace
} // namespace rm::test
