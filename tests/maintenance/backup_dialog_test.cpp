// The backup dialog driven as the operator does: choosing the file, "Star", "Clao", with reports
// stored meanwhile by the station's own connection on the GUI thread.

#include "support/maintenance_shell.h"
#include "testkit/wait_until.h"

#include "records/backup_dialog.h"
#include "records/backup_file_name.h"
#include "store/backup_date.h"
#include "store/report_log.h"
#include "store/transaction.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::MaintenanceShell;
using test::readFrom;

// Report number n is stamped 08:00 plus n seconds on the fixed date, so n = 90 gives 08:01:30 and
// every report has its own time.
ReportRecord report(int n)
{
    ReportRecord record;
    record.devName = QStringLiteral("North");
    record.devNum = QStringLiteral("0000ABCD");
    record.subDevNum = QStringLiteral("00");
    record.reportItem = QStringLiteral("Alarm reporting");
    // Long texts make the database large enough for a copy of many steps where a test needs it.
    record.alarmItem = QStringLiteral("Power alarm %1 ").arg(n).leftJustified(64, QLatin1Char('.'));
    record.alarmStatus = QStringLiteral("Alarm");
    record.reportTime = QDateTime(QDate(2026, 5, 1), QTime(8, 0)).addSecs(n);
    return record;
}

class BackupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog = std::make_unique<BackupDialog>(shell);
        dialog->show();
    }

    template <typename T> T *control(const char *name)
    {
        // Controls are looked up by object name; a missing one records a failure and comes back
        // null.
        auto *widget = dialog->findChild<T *>(QLatin1StringView(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void addReports(int count, int textWidth = 0)
    {
        // All inserts share one transaction; commit() returning no value means it succeeded.
        Transaction transaction(shell.database());
        for (int i = 0; i < count; ++i) {
            ReportRecord record = report(next++);
            // A wider textWidth pads with 'x', making each row larger so the copy takes more
            // steps.
            if (textWidth)
                record.alarmItem = record.alarmItem.leftJustified(textWidth, QLatin1Char('x'));
            ASSERT_TRUE(insertReport(shell.database(), record).ok());
        }
        ASSERT_FALSE(transaction.commit().has_value());
    }

    qint64 count(const QString &sql)
    {
        const auto rows = shell.database().exec(sql);
        EXPECT_TRUE(rows.ok());
        // First column of the first row, or -1 when the query failed.
        return rows.ok() ? rows->at(0).value(0).toLongLong() : -1;
    }

    void choose(const QString &answer)
    {
        // The shell's file dialog returns the queued answer at its next prompt; an empty answer
        // acts as a cancel.
        shell.dialogs.answerNext(answer);
        control<QToolButton>("RzBitBtn1")->click();
    }

    // Presses "Star" and waits for the backup to end (its messages shown).
    bool star()
    {
        QSignalSpy ended(dialog.get(), &BackupDialog::backupEnded);
        control<QPushButton>("RzBitBtn2")->click();
        // When the dialog refuses, for example with no path chosen, no backup started and there is
        // nothing to wait for.
        if (!dialog->backupRunning())
            return true; // refused before any copy
        return test::waitUntil([&] { return !ended.isEmpty(); }, 60000);
    }

    MaintenanceShell shell;
    std::unique_ptr<BackupDialog> dialog;
    // Keeps counting across addReports() calls and the timer, so report times never repeat within
    // a test.
    int next = 0;
};

TEST(BackupFileNameTest, endsInBakWhateverTheOperatorTyped)
{
    const struct {
        const char *chosen;
        const char *path;
    } cases[] = {
        {"/b/daily", "/b/daily.bak"},
        {"/b/daily.BAK", "/b/daily.BAK"},
        {"/b/daily.Bak", "/b/daily.Bak"},
        {"/b/daily.bak.old", "/b/daily.bak.old.bak"},
        {"/b/daily.ba", "/b/daily.ba.bak"},
        {"/b/bak", "/b/bak.bak"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withBackupSuffix(QString::fromUtf8(c.chosen)).toStdString(), c.path);
}

TEST_F(BackupDialogTest, showsTheControlsOfTheDialogAndChoosesTheFileInTheBackupFolder)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Database backup"));
    EXPECT_TRUE(control<QLineEdit>("Edit1")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_FALSE(control<QCheckBox>("RzCheckBox6")->isChecked());
    EXPECT_EQ(control<QCheckBox>("RzCheckBox6")->text(), QStringLiteral("After the backup, delete the log record"));
    EXPECT_EQ(control<QPushButton>("RzBitBtn2")->text(), QStringLiteral("Star"));
    EXPECT_EQ(control<QPushButton>("RzBitBtn3")->text(), QStringLiteral("Clao"));

    // The backup folder is made when missing; the dialog starts there with the one filter.
    ASSERT_TRUE(QDir(shell.backupFolder()).removeRecursively());
    const QString daily = QDir(shell.backupFolder()).filePath(QStringLiteral("daily"));
    choose(daily);
    EXPECT_TRUE(QFileInfo(shell.backupFolder()).isDir());
    ASSERT_EQ(shell.dialogs.captions().size(), 1);
    EXPECT_EQ(shell.dialogs.folders()[0], shell.backupFolder());
    EXPECT_EQ(shell.dialogs.filterLists()[0], QStringLiteral(".bak (*.bak)"));
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), daily + QStringLiteral(".bak"));

    choose(daily + QStringLiteral(".BAK"));
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), daily + QStringLiteral(".BAK"));
    choose(QString()); // cancelled: the path stays
    EXPECT_EQ(control<QLineEdit>("Edit1")->text(), daily + QStringLiteral(".BAK"));
}

TEST_F(BackupDialogTest, starWithoutAPathAsksForOneAndCopiesNothing)
{
    ASSERT_TRUE(star());
    // One warning and no file: the refusal happens before any copy.
    EXPECT_EQ(shell.boxes.shown().size(), 1);
    EXPECT_EQ(shell.boxes.shown().value(0).kind, MessageKind::Warning);
    EXPECT_EQ(shell.boxes.shown().value(0).text, QStringLiteral("Please choose the path!"));
    EXPECT_TRUE(QDir(shell.backupFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(recordedBackupDate(shell.configPath()).isValid());
}

TEST_F(BackupDialogTest, aBackupUnderReportsIsWholeAndDeletesOnlyTheRowsItHolds)
{
    // 5000 rows make the copy run in more than one step, leaving room for the timer's inserts.
    addReports(5000);
    const QString target = QDir(shell.backupFolder()).filePath(QStringLiteral("daily.bak"));
    choose(QDir(shell.backupFolder()).filePath(QStringLiteral("daily")));
    control<QCheckBox>("RzCheckBox6")->setChecked(true);

    // The station goes on storing reports while the copy and the deletion run.
    int stored = 0;
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, [&] {
        ASSERT_TRUE(insertReport(shell.database(), report(next++)).ok());
        ++stored;
    });
    // Every 2 ms a report is stored on the GUI thread while the copy and the deletion run.
    reports.start(2);
    ASSERT_TRUE(star());
    reports.stop();

    ASSERT_EQ(shell.boxes.texts(), QStringList{QStringLiteral("Backup successfully!")})
        << shell.boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Information);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(readFrom(target, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    // The copy holds the rows up to its largest ReportId; the station keeps every later one.
    const qint64 copied = readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong();
    const qint64 largest = readFrom(target, QStringLiteral("select max(ReportId) from AutoReportLog")).toLongLong();
    EXPECT_GE(copied, 5000);
    // The deletion is bounded by the copy's largest ReportId, so rows stored after the copy's
    // snapshot survive.
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog where ReportId <= %1").arg(largest)), 0);
    // For example, with 5000 rows, 40 stored during the run and 5010 in the copy, 30 rows remain.
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 5000 + stored - copied);

    EXPECT_EQ(recordedBackupDate(shell.configPath()), QDate::currentDate());
    EXPECT_EQ(shell.journal.entries, QStringList{QStringLiteral("records:refresh")});
    // Full progress after success; the failed copy below leaves it at 0.
    EXPECT_EQ(control<QProgressBar>("backupProgress")->value(), 1000);
    EXPECT_TRUE(dialog->isVisible()); // the dialog stays open
    EXPECT_TRUE(control<QPushButton>("RzBitBtn2")->isEnabled());
}

TEST_F(BackupDialogTest, withoutTheTickTheLogStaysAndASecondBackupReplacesTheFirst)
{
    addReports(10);
    const QString target = QDir(shell.backupFolder()).filePath(QStringLiteral("same.bak"));
    choose(target);
    ASSERT_TRUE(star());
    EXPECT_EQ(readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong(), 10);

    addReports(3);
    ASSERT_TRUE(star());
    EXPECT_EQ(shell.boxes.texts(), QStringList(2, QStringLiteral("Backup successfully!")));
    EXPECT_EQ(readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong(), 13);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 13);
    EXPECT_TRUE(shell.journal.entries.isEmpty()); // no deletion, no re-read of the page
}

TEST_F(BackupDialogTest, aFailedCopyDeletesAndRecordsNothing)
{
    addReports(10);
    const QString older = QDir(shell.backupFolder()).filePath(QStringLiteral("older.bak"));
    choose(older);
    ASSERT_TRUE(star());
    // Removing the configuration file makes sure a backup date found later could only come from
    // the failing run.
    ASSERT_TRUE(QFile::remove(shell.configPath()));

    // A folder that does not exist (gone since it was chosen).
    choose(QDir(shell.root()).filePath(QStringLiteral("gone/daily.bak")));
    control<QCheckBox>("RzCheckBox6")->setChecked(true);
    shell.boxes.clear();
    ASSERT_TRUE(star());

    ASSERT_EQ(shell.boxes.shown().size(), 1);
    EXPECT_EQ(shell.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(shell.boxes.shown()[0].text.startsWith(QStringLiteral("Backup failed: ")))
        << shell.boxes.shown()[0].text.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 10);
    EXPECT_FALSE(recordedBackupDate(shell.configPath()).isValid());
    EXPECT_TRUE(shell.journal.entries.isEmpty());
    EXPECT_EQ(control<QProgressBar>("backupProgress")->value(), 0);
    // A failed copy leaves the earlier backup in place.
    EXPECT_TRUE(QFileInfo::exists(older));
}

TEST_F(BackupDialogTest, claoDuringTheCopyCancelsItLeavesNothingAndClosesTheDialog)
{
    // Some 30 MB: a copy of many steps.
    addReports(30000, 900);
    const QString target = QDir(shell.backupFolder()).filePath(QStringLiteral("big.bak"));
    choose(target);
    control<QCheckBox>("RzCheckBox6")->setChecked(true);

    QSignalSpy ended(dialog.get(), &BackupDialog::backupEnded);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    auto *progress = control<QProgressBar>("backupProgress");
    control<QPushButton>("RzBitBtn2")->click();
    ASSERT_TRUE(dialog->backupRunning());
    // While the copy runs, "Star" stays disabled so a second backup cannot start.
    EXPECT_FALSE(control<QPushButton>("RzBitBtn2")->isEnabled());
    // Once the copy has shown that it is under way, "Clao".
    ASSERT_TRUE(test::waitUntil([&] { return progress->value() > 0 || ended.count() > 0; }, 60000));
    control<QPushButton>("RzBitBtn3")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }, 60000));

    EXPECT_TRUE(shell.boxes.shown().isEmpty()) << shell.boxes.texts().join(QLatin1Char('|')).toStdString();
    // A cancelled copy leaves neither the target nor its ".part" file, and the tick deleted no
    // rows.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 30000);
    EXPECT_FALSE(recordedBackupDate(shell.configPath()).isValid());
    // "Clao" both stopped the copy and closed the dialog once.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(BackupDialogTest, claoWithoutABackupClosesTheDialog)
{
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // With no backup running, "Clao" only closes the dialog.
    control<QPushButton>("RzBitBtn3")->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
} // namespace rm
