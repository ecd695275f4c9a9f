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

#include <sqlite3.h>

#include <algorithm>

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

TEST_F(WalCheckpointerTest, aLogThatCommitsKeepGrowingIsMadeToStartAgain)
{
    // Commits one right after the other from a connection of their own (as the station's during
    // a flood): a passive copy seldom finds all of the log copied, and without a restarting
    // checkpoint the log grows with every commit. Here the checkpointer makes it start again.
    ASSERT_TRUE(db().close() == std::nullopt); // only the writer below and the checkpointer
    using std::chrono::milliseconds;
    constexpr int Mark = 200;
    auto checkpointer = std::make_unique<WalCheckpointer>(databasePath(), milliseconds(5), Mark, milliseconds(5), Mark);
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(writer, 5000); // waits while a restarting checkpoint holds the writer's lock
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), SQLITE_OK);
    // The log's length after each commit (this replaces the writer's own automatic checkpoint).
    struct Log {
        int last = 0, longest = 0, startedAgain = 0;
    } log;
    sqlite3_wal_hook(
        writer,
        [](void *seen, sqlite3 *, const char *, int pages) {
            auto *l = static_cast<Log *>(seen);
            l->startedAgain += pages < l->last ? 1 : 0;
            l->last = pages;
            l->longest = std::max(l->longest, pages);
            return SQLITE_OK;
        },
        &log);
    int commits = 0;
    const auto restarts = [&] {
        const std::vector<CheckpointPass> passes = checkpointer->recentPasses();
        return std::count_if(passes.begin(), passes.end(), [](const CheckpointPass &pass) { return pass.restarted; });
    };
    while (commits < 30000 && (commits < 2000 || restarts() < 2)) {
        ASSERT_EQ(sqlite3_exec(writer,
                               "insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, ReportTime) "
                               "values ('North1', '00000001', '00', 'Alarm reporting', '2026-12-13 03:00:00')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ++commits;
    }
    EXPECT_GE(restarts(), 2) << commits << " commits";
    EXPECT_GE(log.startedAgain, 1) << "the writer saw its log start again; longest " << log.longest << " pages";
    checkpointer.reset();
    sqlite3_close(writer);
}

TEST_F(WalCheckpointerTest, aMissingFileStopsTheThreadQuietly)
{
    const WalCheckpointer checkpointer(folder() + QStringLiteral("/no-such.db"), std::chrono::milliseconds(10));
    EXPECT_EQ(checkpointer.completedCheckpoints(), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/no-such.db"))) << "never creates a database";
}

} // namespace
} // namespace rm::test
