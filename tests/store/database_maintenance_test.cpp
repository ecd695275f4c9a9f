// Backup and restore under a running station: the connection closed and reopened in place, a
// consistent copy while reports are stored, the log emptied only of what the copy holds, the
// checks a backup must pass before it replaces the database, and the swap itself.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/backup_date.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/database_backup.h"
#include "store/database_restore.h"
#include "store/report_log.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace rm {
namespace {

using test::StoreTest;

// An unreadable file gives an empty array.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The n-th report: device names cycle over seven, the alarm item carries n, and the time is n
// seconds after a fixed start, so reports differ and their times follow n.
ReportRecord report(int n)
{
    ReportRecord record;
    record.devName = QStringLiteral("North%1").arg(n % 7);
    record.devNum = QStringLiteral("0000ABCD");
    record.subDevNum = QStringLiteral("00");
    record.reportItem = QStringLiteral("Alarm reporting");
    record.alarmItem = QStringLiteral("Power alarm %1").arg(n);
    record.alarmStatus = QStringLiteral("Alarm");
    record.reportTime = QDateTime(QDate(2026, 5, 1), QTime(8, 0)).addSecs(n);
    return record;
}

// Runs a statement on a connection of the test's own (no checks, no settings of the station).
void rawExec(const QString &path, const QString &sql)
{
    // The connection name comes from a hash of path and SQL, so different calls get their own
    // entry; the inner scope ends the query and connection handles before removeDatabase, which Qt
    // expects of a connection being removed.
    const QString name = QStringLiteral("raw-") + QString::number(qHash(path + sql));
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        connection.setDatabaseName(path);
        ASSERT_TRUE(connection.open());
        QSqlQuery query(connection);
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
        query.finish();
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class DatabaseMaintenanceTest : public StoreTest
{
protected:
    void addReports(int count)
    {
        // All inserts share one transaction; commit returns a value only on error.
        Transaction transaction(db());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(insertReport(db(), report(i)).ok());
        ASSERT_FALSE(transaction.commit().has_value());
    }

    qint64 count(const QString &sql, const QVariantList &bindings = {}) { return scalar(sql, bindings).toLongLong(); }

    // Integrity check and one value read through a Database of its own on `path`.
    static QVariant readFrom(const QString &path, const QString &sql)
    {
        auto opened = Database::open(path);
        EXPECT_TRUE(opened.ok()) << (opened ? std::string() : opened.error().text.toStdString());
        if (!opened)
            return {};
        // integrity_check answers with a single row reading "ok" for a sound file.
        auto check = (*opened)->exec(QStringLiteral("PRAGMA integrity_check"));
        EXPECT_TRUE(check.ok() && check->at(0).value(0).toString() == QLatin1StringView("ok"));
        auto rows = (*opened)->exec(sql);
        EXPECT_TRUE(rows.ok());
        return rows && !rows->isEmpty() ? rows->at(0).value(0) : QVariant();
    }

    // The BackUp folder of the data folder that holds the test database.
    QString backupFolder() const { return dataFolderOfDatabase(databasePath()).backupFolder(); }

    void SetUp() override
    {
        StoreTest::SetUp();
        QDir().mkpath(backupFolder());
    }
};

// ---- the connection, closed and reopened in place ----------------------------------------------

TEST_F(DatabaseMaintenanceTest, closeLeavesNoLogAndReopenServesTheSameObjectWithTheFileNowThere)
{
    addReports(3);
    const QString name = db().connection().connectionName();
    // Three reports committed leave a -wal file beside the database; after close none remains.
    ASSERT_TRUE(QFileInfo::exists(databasePath() + QStringLiteral("-wal")));

    ASSERT_FALSE(db().close().has_value());
    EXPECT_FALSE(db().isOpen());
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal")));
    // A closed Database refuses statements with an error mentioning "closed" instead of reopening
    // on its own.
    auto refused = db().exec(QStringLiteral("select count(*) from AutoReportLog"));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().text.contains(QLatin1StringView("closed")));
    EXPECT_FALSE(db().close().has_value()); // twice is harmless

    // Another file in its place: the reopened connection reads that one.
    ASSERT_TRUE(test::copyBuiltDatabase(databasePath()));
    // reopen keeps the same Database object and connection name, so holders of db() keep working,
    // and reads whatever file is now at the path: the fresh copy with no reports.
    ASSERT_FALSE(db().reopen().has_value());
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(db().connection().connectionName(), name);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 0);
    ASSERT_TRUE(insertReport(db(), report(1)).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 1);
}

TEST_F(DatabaseMaintenanceTest, closeIsRefusedInsideATransactionAndReopenRefusesAForeignFile)
{
    {
        // close is refused while a transaction is active and the connection stays open; once the
        // transaction scope ends, close succeeds.
        Transaction transaction(db());
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(db().close().has_value());
        EXPECT_TRUE(db().isOpen());
    }
    ASSERT_FALSE(db().close().has_value());
    // The database is replaced by 4096 bytes of text; reopen then reports an error naming the path
    // and the connection stays closed.
    QFile::remove(databasePath());
    {
        QFile text(databasePath());
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    const auto error = db().reopen();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->text.contains(databasePath())) << error->text.toStdString();
    EXPECT_FALSE(db().isOpen());
}

// ---- backup --------------------------------------------------------------------------------------

// Reports go on being stored, one transaction each, while the copy runs on a thread of its own:
// the worker waits after its first step until some were stored, so they surely fall inside it.
TEST_F(DatabaseMaintenanceTest, backupUnderReportsIsWholeAndTheDeletionKeepsNewerRows)
{
    // 20000 reports make the copy run in several steps, so a progress call with done below total
    // happens.
    addReports(20000);
    const qint64 before = count(QStringLiteral("select max(ReportId) from AutoReportLog"));
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("daily.bak"));

    // The mutex guards stored, started and finished, which the worker and this thread both read
    // and write.
    std::mutex mutex;
    std::condition_variable changed;
    int stored = 0;
    bool started = false;
    bool finished = false;
    std::atomic<bool> cancel{false};
    BackupCopy copy;
    std::thread worker([&] {
        copy = backUpDatabase(databasePath(), target, cancel, [&](qint64 done, qint64 total) {
            std::unique_lock lock(mutex);
            // At the first progress call before the end, the worker wakes this thread and then
            // blocks inside the copy until 20 reports are stored, so they are committed while the
            // copy is part way through.
            if (!started && done < total) {
                started = true;
                changed.notify_all();
                changed.wait(lock, [&] { return stored >= 20; });
            }
        });
        // started is set here as well, so the main thread's wait for it returns even if no
        // progress call ever had done below total.
        const std::lock_guard lock(mutex);
        started = finished = true;
        changed.notify_all();
    });

    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    // One report per transaction until the worker has finished and at least 20 are stored; the
    // lock is not held during the insert, so the worker's callback can keep checking stored.
    for (;;) {
        {
            const std::lock_guard lock(mutex);
            if (finished && stored >= 20)
                break;
        }
        Transaction transaction(db());
        ASSERT_TRUE(insertReport(db(), report(100000 + stored)).ok());
        ASSERT_FALSE(transaction.commit().has_value());
        const std::lock_guard lock(mutex);
        ++stored;
        changed.notify_all();
    }
    worker.join();

    ASSERT_TRUE(copy.ok) << copy.error.toStdString();
    EXPECT_GE(stored, 20);
    // The copy holds exactly the rows present when it began: its largest id equals the maximum
    // taken before, so none of the reports stored during the copy are in it.
    EXPECT_EQ(copy.largestReportId, before);
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong(), 20000);
    EXPECT_EQ(readFrom(target, QStringLiteral("select max(ReportId) from AutoReportLog")).toLongLong(), before);
    // The copy is no more readable than the database: it holds the password hashes.
    EXPECT_EQ(QFileInfo(target).permissions(), QFileInfo(databasePath()).permissions());

    // The deletion, from a connection of its own, removes what the copy holds and nothing newer.
    const auto deleted = deleteReportsUpTo(databasePath(), copy.largestReportId, {}, 3000);
    ASSERT_TRUE(deleted.ok()) << deleted.error().text.toStdString();
    EXPECT_EQ(*deleted, 20000);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), stored);
    EXPECT_EQ(count(QStringLiteral("select min(ReportId) from AutoReportLog")), before + 1);
}

TEST_F(DatabaseMaintenanceTest, aCancelledOrFailedBackupLeavesTheOlderBackupOfThatName)
{
    addReports(12000); // several steps of the copy
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("daily.bak"));
    QDir().mkpath(backupFolder());
    {
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older backup");
    }

    std::atomic<bool> cancel{false};
    // The progress callback sets cancel at its first call; the result is marked cancelled, with no
    // error text.
    const BackupCopy cancelled = backUpDatabase(databasePath(), target, cancel, [&](qint64, qint64) { cancel = true; });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.error.isEmpty());

    // A part that cannot be written: a folder stands in its way.
    QDir().mkpath(target + QStringLiteral(".part"));
    cancel = false;
    const BackupCopy failed = backUpDatabase(databasePath(), target, cancel);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.cancelled);
    // The error names the part file that could not be written.
    EXPECT_TRUE(failed.error.contains(QStringLiteral("daily.bak.part"))) << failed.error.toStdString();
    QDir(target + QStringLiteral(".part")).removeRecursively();

    // A source that does not exist fails with an error naming it.
    const BackupCopy missing =
        backUpDatabase(folder() + QStringLiteral("/Data/None.db"), target, cancel);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("None.db"))) << missing.error.toStdString();

    // After all three failures the older backup is byte for byte unchanged and no .part file
    // remains.
    EXPECT_EQ(contentOf(target), QByteArray("older backup"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 12000);

    // A good one replaces it.
    const BackupCopy good = backUpDatabase(databasePath(), target, cancel);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    EXPECT_EQ(readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong(), 12000);
}

// recordBackupDate writes the date as backupDate under [SystemConfig] in ISO form, keeping other
// keys, and recordedBackupDate reads it back; a folder at the file's path gives an error.
TEST(BackupDateTest, isWrittenAsAnIsoDateAndKeepsOtherKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("Data/Config.ini"));
    QDir().mkpath(dir.filePath(QStringLiteral("Data")));
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue(QStringLiteral("SystemConfig/other"), QStringLiteral("kept"));
    }
    ASSERT_FALSE(recordBackupDate(config, QDate(2026, 3, 9)).has_value());
    EXPECT_EQ(recordedBackupDate(config), QDate(2026, 3, 9));
    const QByteArray text = contentOf(config);
    EXPECT_TRUE(text.contains("[SystemConfig]")) << text.toStdString();
    EXPECT_TRUE(text.contains("backupDate=2026-03-09")) << text.toStdString();
    EXPECT_TRUE(text.contains("other=kept")) << text.toStdString();

    // A folder where the file should be.
    EXPECT_TRUE(recordBackupDate(dir.filePath(QStringLiteral("Data")), QDate(2026, 3, 9)).has_value());
}

// ---- restore -------------------------------------------------------------------------------------

TEST_F(DatabaseMaintenanceTest, aBackupThatIsNotAWholeDatabaseOfOursIsRefusedAndNothingChanges)
{
    // Five bad backups: plain text, an SQLite file with a foreign table, the built database with
    // user_version 99, a real backup cut to half its size, and a path that does not exist.
    addReports(12000);
    QDir().mkpath(backupFolder());
    const QDir backups(backupFolder());

    const QString text = backups.filePath(QStringLiteral("notes.bak"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const QString foreign = backups.filePath(QStringLiteral("foreign.bak"));
    rawExec(foreign, QStringLiteral("create table t(x)"));
    const QString otherVersion = backups.filePath(QStringLiteral("version.bak"));
    ASSERT_TRUE(QFile::copy(test::builtDatabasePath(), otherVersion));
    // The copy is made owner-writable so rawExec can change its user_version.
    QFile::setPermissions(otherVersion, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    rawExec(otherVersion, QStringLiteral("PRAGMA user_version=99"));
    const QString truncated = backups.filePath(QStringLiteral("truncated.bak"));
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(backUpDatabase(databasePath(), truncated, cancel).ok);
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(truncated).size() / 2));

    // The connection is closed so no -wal is pending and the file's bytes hold the whole database
    // while they are read.
    ASSERT_FALSE(db().close().has_value());
    const QByteArray current = contentOf(databasePath());
    ASSERT_FALSE(db().reopen().has_value());
    const qint64 reports = count(QStringLiteral("select count(*) from AutoReportLog"));

    struct Case
    {
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        {text, "is not a database"},
        {foreign, "not a database of this station"},
        {otherVersion, "schema version 99"},
        {truncated, ""},
        {backups.filePath(QStringLiteral("gone.bak")), "does not exist"},
    };
    const QString restore = restoreCopyPath(databasePath());
    for (const Case &c : cases) {
        // prepareRestoreCopy checks a backup and writes the restore copy; on each refusal neither
        // that copy nor its -wal remains.
        const auto refused = prepareRestoreCopy(c.path, restore, databasePath());
        ASSERT_TRUE(refused.has_value()) << c.path.toStdString();
        EXPECT_TRUE(refused->contains(QLatin1StringView(c.reason))) << refused->toStdString();
        EXPECT_FALSE(QFileInfo::exists(restore)) << c.path.toStdString();
        EXPECT_FALSE(QFileInfo::exists(restore + QStringLiteral("-wal")));
    }
    // Closed again so the byte comparison covers the full content.
    ASSERT_FALSE(db().close().has_value());
    EXPECT_EQ(contentOf(databasePath()), current);
    ASSERT_FALSE(db().reopen().has_value());
    // The station goes on storing reports in its own file.
    ASSERT_TRUE(insertReport(db(), report(1)).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), reports + 1);
}

TEST_F(DatabaseMaintenanceTest, aGoodBackupReplacesTheDatabaseInPlaceAndTheOldFileIsKept)
{
    addReports(10);
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("ten.bak"));
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(backUpDatabase(databasePath(), target, cancel).ok);
    // The backup holds 10 reports; the five added after it are only in the current database.
    addReports(5); // only in the current database

    const QString restore = restoreCopyPath(databasePath());
    const auto prepared = prepareRestoreCopy(target, restore, databasePath());
    ASSERT_FALSE(prepared.has_value()) << prepared->toStdString();
    EXPECT_TRUE(QFileInfo::exists(restore));
    EXPECT_FALSE(QFileInfo::exists(restore + QStringLiteral("-wal")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 15); // untouched so far

    const QDateTime now(QDate(2026, 4, 2), QTime(9, 15, 30));
    // With the fixed time the old database is kept as before-restore-YYYYMMDD-HHMMSS.bak; the same
    // Database object stays open and now reads the restored 10 reports, while the kept copy still
    // holds 15.
    const RestoreSwap swap = swapInRestoredCopy(db(), restore, backupFolder(), now);
    ASSERT_FALSE(swap.error.has_value()) << swap.error->toStdString();
    EXPECT_EQ(swap.previousCopy, QDir(backupFolder()).filePath(QStringLiteral("before-restore-20260402-091530.bak")));
    EXPECT_FALSE(QFileInfo::exists(restore));
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 10);
    ASSERT_TRUE(insertReport(db(), report(99)).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 11);
    EXPECT_EQ(readFrom(swap.previousCopy, QStringLiteral("select count(*) from AutoReportLog")).toLongLong(), 15);

    // A second restore within the same second keeps the first safety copy.
    ASSERT_FALSE(prepareRestoreCopy(target, restore, databasePath()).has_value());
    // Same time again: the first copy's name is taken, so another name is used and the first copy
    // stays.
    const RestoreSwap again = swapInRestoredCopy(db(), restore, backupFolder(), now);
    ASSERT_FALSE(again.error.has_value()) << again.error->toStdString();
    EXPECT_NE(again.previousCopy, swap.previousCopy);
    EXPECT_TRUE(QFileInfo::exists(swap.previousCopy));
}

TEST_F(DatabaseMaintenanceTest, aSwapThatCannotCompleteLeavesTheOldDatabaseOpen)
{
    addReports(7);
    const QString restore = restoreCopyPath(databasePath());

    // Another connection still open: its log would be lost with the old file.
    {
        // Here the restore copy is a sound built database; the refusal comes from the second open
        // connection, and db() keeps its 8 reports, 7 plus the one that connection wrote.
        ASSERT_TRUE(test::copyBuiltDatabase(restore));
        auto other = Database::open(databasePath());
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(insertReport(**other, report(7)).ok());
        const RestoreSwap swap = swapInRestoredCopy(db(), restore, backupFolder(), QDateTime::currentDateTime());
        ASSERT_TRUE(swap.error.has_value());
        EXPECT_TRUE(swap.error->contains(QLatin1StringView("still open"))) << swap.error->toStdString();
        EXPECT_TRUE(db().isOpen());
        EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 8);
    }

    // A copy the station cannot open (never checked, here): the old file returns.
    QFile::remove(restore);
    {
        QFile text(restore);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    // The restore copy is text: the swap fails with "cannot be opened", the old file is open again
    // with its 8 reports, and no before-restore copy is left in the backup folder.
    const RestoreSwap swap = swapInRestoredCopy(db(), restore, backupFolder(), QDateTime::currentDateTime());
    ASSERT_TRUE(swap.error.has_value());
    EXPECT_TRUE(swap.error->contains(QLatin1StringView("cannot be opened"))) << swap.error->toStdString();
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 8);
    EXPECT_TRUE(QDir(backupFolder()).entryList({QStringLiteral("before-restore-*")}, QDir::Files).isEmpty());
}

} // namespace
} // namespace rm
