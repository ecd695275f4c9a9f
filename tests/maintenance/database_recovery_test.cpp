// "Database recovery" driven as the operator does, with the station's own connection open and
// pages that record being asked to close and reopen their readers.

#include "support/maintenance_shell.h"

#include "records/backup_file_name.h"
#include "records/database_recovery.h"
#include "records/maintenance.h"
#include "store/database_backup.h"
#include "store/report_log.h"
#include "store/transaction.h"
#include "store/unit_statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>

namespace rm {
namespace {

using test::MaintenanceShell;
using test::readFrom;

// The journal entries the shell records when runDatabaseRecovery finishes. Every test expects
// these two as the last two entries, whether the recovery was cancelled, refused, failed or
// succeeded.
const QString LoadFirstSite = QStringLiteral("sites:loadFirstSite");
const QString ResetList = QStringLiteral("records:reset");

// Builds one report row for the site. The n argument moves reportTime n seconds past a fixed
// start, so report(0) to report(n-1) get distinct times; for example, report(9) is nine seconds
// after report(0).
ReportRecord report(int n)
{
    ReportRecord record;
    record.devName = QStringLiteral("North");
    record.devNum = QStringLiteral("0000ABCD");
    record.subDevNum = QStringLiteral("00");
    record.reportItem = QStringLiteral("site reported");
    record.alarmStatus = QStringLiteral("Successfully");
    record.reportTime = QDateTime(QDate(2026, 5, 1), QTime(8, 0)).addSecs(n);
    return record;
}

class DatabaseRecoveryTest : public ::testing::Test {
protected:
    // Runs a single-value query on the shell's own connection and returns the first column of the
    // first row. A failed query is flagged and returns -1, so the caller's comparison also fails
    // instead of reading a missing row.
    qint64 count(const QString &sql)
    {
        const auto rows = shell.database().exec(sql);
        EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().text.toStdString());
        return rows.ok() ? rows->at(0).value(0).toLongLong() : -1;
    }

    // Inserts n reports inside one transaction and then commits; commit() yields an empty value on
    // success. An ASSERT inside this void helper only leaves the helper, so the calling test keeps
    // running.
    void addReports(int n)
    {
        Transaction transaction(shell.database());
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(insertReport(shell.database(), report(i)).ok());
        ASSERT_FALSE(transaction.commit().has_value());
    }

    // Fills in the name from the number, so "00000001" becomes "Site 00000001", with sub-device
    // "00".
    void addUnit(const QString &devNum, const QString &ip)
    {
        UnitRecord unit;
        unit.devName = QStringLiteral("Site ") + devNum;
        unit.devNum = devNum;
        unit.subDevNum = QStringLiteral("00");
        unit.ipAddress = ip;
        ASSERT_TRUE(insertUnit(shell.database(), unit).ok());
    }

    // Reads ConnectStatus for the unit with this DevNum. If the query fails or finds no row, it
    // flags the failure and returns an empty QString.
    QString connectStatus(const QString &devNum)
    {
        const auto rows = shell.database().exec(
            QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum = ?"), {devNum});
        EXPECT_TRUE(rows.ok() && !rows->rows.isEmpty());
        return rows.ok() && !rows->rows.isEmpty() ? rows->at(0).text(u"ConnectStatus") : QString();
    }

    // Copies the live database through backUpDatabase into the backup folder. The cancel flag is
    // never set. The target path is returned even if the copy failed, because that failure has
    // already been reported.
    QString backup(const QString &name)
    {
        const QString target = QDir(shell.backupFolder()).filePath(name);
        std::atomic<bool> cancel{false};
        const BackupCopy copy = backUpDatabase(shell.databasePath(), target, cancel);
        EXPECT_TRUE(copy.ok) << copy.error.toStdString();
        return target;
    }

    // Lists the before-restore-* files in the backup folder. The tests expect none after a refusal
    // or a failed swap, and exactly one after a successful recovery.
    QStringList keptCopies() const
    {
        return QDir(shell.backupFolder()).entryList({QStringLiteral("before-restore-*")}, QDir::Files);
    }

    // Each test gets a fresh shell, and every helper above acts on its database, backup folder,
    // dialogs, boxes and journal.
    MaintenanceShell shell;
};

TEST_F(DatabaseRecoveryTest, withNoBackupInTheFolderOnlyTheFirstSiteIsLoaded)
{
    // A file of another kind does not count.
    QFile other(QDir(shell.backupFolder()).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    // With no backup found, recovery neither opens the file dialog nor shows a box, yet it still
    // loads the first site and resets the list.
    runDatabaseRecovery(shell);
    EXPECT_TRUE(shell.dialogs.captions().isEmpty());
    EXPECT_TRUE(shell.boxes.shown().isEmpty());
    EXPECT_EQ(shell.journal.entries, (QStringList{LoadFirstSite, ResetList}));
}

TEST_F(DatabaseRecoveryTest, cancellingTheChoiceOrABlankNameChangesNothing)
{
    addReports(3);
    backup(QStringLiteral("daily.BAK")); // found whatever the letter case of its ending

    runDatabaseRecovery(shell); // the operator cancels
    // The dialog opens once, in the backup folder, with the filter list that backupFileFilter()
    // returns.
    ASSERT_EQ(shell.dialogs.captions().size(), 1);
    EXPECT_EQ(shell.dialogs.folders()[0], shell.backupFolder());
    EXPECT_EQ(shell.dialogs.filterLists()[0], backupFileFilter());
    EXPECT_TRUE(shell.boxes.shown().isEmpty());
    EXPECT_EQ(shell.journal.entries, (QStringList{LoadFirstSite, ResetList}));

    shell.journal.entries.clear();
    // A name made only of spaces counts as blank. It brings a warning and leaves the readers
    // untouched, and the 3 reports stay.
    shell.dialogs.answerNext(QStringLiteral("   "));
    runDatabaseRecovery(shell);
    ASSERT_EQ(shell.boxes.shown().size(), 1);
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(shell.boxes.shown()[0].text, QStringLiteral("文件名称不能为空!"));
    EXPECT_EQ(shell.journal.entries, (QStringList{LoadFirstSite, ResetList}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 3);
}

TEST_F(DatabaseRecoveryTest, aFileThatIsNotAWholeBackupOfOursIsRefusedAndTheStationGoesOn)
{
    // Every refused case below must leave exactly these 2000 rows in the live database.
    addReports(2000);
    const QDir backups(shell.backupFolder());
    // A plain text file with the backup ending, 500 repeated lines long, so a matching name alone
    // does not make a file acceptable.
    const QString text = backups.filePath(QStringLiteral("notes.bak"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("station notes\n").repeated(500));
    }
    const QString foreign = backups.filePath(QStringLiteral("foreign.bak"));
    // The owner's write permission is set on the copy so that its header bytes can be overwritten
    // below.
    ASSERT_TRUE(QFile::copy(test::builtDatabasePath(), foreign));
    QFile::setPermissions(foreign, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString otherVersion = backups.filePath(QStringLiteral("version.bak"));
    // Copied before the patch, so this file keeps the original application id and differs from a
    // built database only at the user version bytes.
    ASSERT_TRUE(QFile::copy(foreign, otherVersion));
    {
        // The SQLite header: application id at offset 68, user version at offset 60.
        QFile file(foreign);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(68);
        file.write(QByteArray("\x12\x34\x56\x78", 4));
        QFile version(otherVersion);
        ASSERT_TRUE(version.open(QIODevice::ReadWrite));
        version.seek(60);
        version.write(QByteArray("\x00\x00\x00\x63", 4));
    }
    // A real backup of the current 2000 reports cut to half its byte size, so it starts like a
    // valid database but is incomplete.
    const QString truncated = backup(QStringLiteral("truncated.bak"));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(truncated).size() / 2));

    // Each case pairs a file with text that the error message must contain. The truncated copy
    // names no reason, so for it only the prefix and the unchanged state are checked.
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {text, "is not a database"},
        {foreign, "not a database of this station"},
        {otherVersion, "schema version 99"},
        {truncated, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The journal and boxes are cleared each round so that every case is judged on its own.
        shell.journal.entries.clear();
        shell.boxes.clear();
        shell.dialogs.answerNext(c.path);
        runDatabaseRecovery(shell);

        ASSERT_EQ(shell.boxes.shown().size(), 1);
        EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Error);
        const QString &message = shell.boxes.shown()[0].text;
        EXPECT_TRUE(message.startsWith(QStringLiteral("Database recovery failed: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1StringView(c.reason))) << message.toStdString();
        // Nothing was closed, nothing replaced; Load first site all the same.
        EXPECT_EQ(shell.journal.entries, (QStringList{LoadFirstSite, ResetList}));
        // No kept copy and no .restore file beside the database show that the refusal came before
        // any copying or swap.
        EXPECT_TRUE(keptCopies().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(shell.databasePath() + QStringLiteral(".restore")));
        EXPECT_TRUE(shell.database().isOpen());
        EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 2000);
    }
    // The station stores the next report in its own file.
    ASSERT_TRUE(insertReport(shell.database(), report(9)).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 2001);
}

TEST_F(DatabaseRecoveryTest, aGoodBackupReplacesTheDatabaseBehindClosedReadersAndMarksTheCurrentPeers)
{
    // Two units are marked Connected before the backup, so the backup records Connected for both.
    addUnit(QStringLiteral("00000001"), QStringLiteral("10.0.0.1"));
    addUnit(QStringLiteral("00000002"), QStringLiteral("10.0.0.2"));
    ASSERT_TRUE(markAllUnits(shell.database(), ConnectState::Connected).ok()); // as the backup saw them
    addReports(10);
    const QString good = backup(QStringLiteral("good.bak"));
    addReports(5); // after the backup: gone with the restore, kept in the old file

    // One peer is tracked by the network link now.
    ASSERT_TRUE(shell.links().network().RegisterPeer(QStringLiteral("10.0.0.2")));

    // What the pages find when they reopen: the restored database already open.
    qint64 seenByPages = -1;
    // Runs when the sites page reopens. Counting here shows that the pages reopen onto the
    // restored data (10 rows), not the old file's 15.
    shell.sites().onReopen = [&] { seenByPages = count(QStringLiteral("select count(*) from AutoReportLog")); };
    // The success message only once the restored database is open and marked.
    QString statusAtMessage;
    // Reads the status at the moment the box is shown. Seeing Disconnected there proves the
    // marking happened before the success message.
    shell.boxes.onShown = [&](const QString &) { statusAtMessage = connectStatus(QStringLiteral("00000001")); };

    shell.dialogs.answerNext(good);
    runDatabaseRecovery(shell);

    ASSERT_EQ(shell.boxes.texts(), QStringList{QStringLiteral("数据库恢复成功!")});
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Information);
    // All three readers close in turn, then reopen in the same order, and only then come the
    // first-site load and the list reset.
    EXPECT_EQ(shell.journal.entries,
              (QStringList{QStringLiteral("sites:close"), QStringLiteral("config:close"), QStringLiteral("records:close"),
                           QStringLiteral("sites:reopen"), QStringLiteral("config:reopen"),
                           QStringLiteral("records:reopen"), LoadFirstSite, ResetList}));
    EXPECT_EQ(seenByPages, 10);
    EXPECT_EQ(statusAtMessage, QStringLiteral("Disconnected"));

    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 10);
    EXPECT_EQ(connectStatus(QStringLiteral("00000001")), QStringLiteral("Disconnected"));
    EXPECT_EQ(connectStatus(QStringLiteral("00000002")), QStringLiteral("Connected"));
    // A new report lands in the restored database: 10 + 1 = 11.
    ASSERT_TRUE(insertReport(shell.database(), report(99)).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 11);

    const QStringList kept = keptCopies();
    ASSERT_EQ(kept.size(), 1);
    // The kept copy is the replaced database: the 10 rows before the backup plus the 5 after it
    // make 15.
    EXPECT_EQ(readFrom(QDir(shell.backupFolder()).filePath(kept[0]), QStringLiteral("select count(*) from AutoReportLog"))
                  .toLongLong(),
              15);
    EXPECT_TRUE(QFileInfo::exists(good)); // the backup itself stays
    EXPECT_FALSE(QFileInfo::exists(shell.databasePath() + QStringLiteral(".restore")));
}

TEST_F(DatabaseRecoveryTest, aSwapThatCannotCompleteLeavesTheOldDatabaseAndReopensTheReaders)
{
    addReports(4);
    const QString good = backup(QStringLiteral("good.bak"));
    addReports(1);
    // Another connection to the file is still open: its log would be lost with the old file.
    auto other = Database::open(shell.databasePath());
    ASSERT_TRUE(other.ok());
    // The other connection writes one more row, so the old file holds 4 + 1 + 1 = 6.
    ASSERT_TRUE(insertReport(**other, report(7)).ok());

    shell.dialogs.answerNext(good);
    runDatabaseRecovery(shell);

    ASSERT_EQ(shell.boxes.shown().size(), 1);
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(shell.boxes.shown()[0].text.startsWith(QStringLiteral("Database recovery failed: ")));
    // The three close entries are not checked. Entries 3 to 5 must be the reopens, and the load
    // and reset follow from entry 6 on.
    EXPECT_EQ(shell.journal.entries.mid(3, 3),
              (QStringList{QStringLiteral("sites:reopen"), QStringLiteral("config:reopen"),
                           QStringLiteral("records:reopen")}));
    EXPECT_EQ(shell.journal.entries.mid(6), (QStringList{LoadFirstSite, ResetList}));
    EXPECT_TRUE(shell.database().isOpen());
    // All 6 rows remain, including the other connection's report, so the old database was kept. No
    // before-restore copy exists.
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 6);
    EXPECT_TRUE(keptCopies().isEmpty());
}

} // namespace
} // namespace rm
