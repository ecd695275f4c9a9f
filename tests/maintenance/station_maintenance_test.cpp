// Backup and recovery on the whole station: the real main window, engine and UDP link, a unit on
// loopback that keeps reporting, and the maintenance commands run as the menus run them.

#include "support/maintenance_shell.h"
#include "testkit/wait_until.h"
#include "testkit/window_station.h"

#include "app/windows/shell_services.h"
#include "engine/comm_engine.h"
#include "protocol/frame.h"
#include "records/backup_dialog.h"
#include "records/maintenance.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/database_backup.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace rm {
namespace {

using test::readFrom;
using test::WindowStation;

const QString Site = QStringLiteral("12345678");

class StationMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WindowStationOptions options;
        options.sites = {{QStringLiteral("North"), Site, QString(), QStringLiteral("127.0.0.1"), QStringLiteral("5000"), 0}};
        options.link = QStringLiteral("udp");
        options.timerDivisor = 20;
        station = std::make_unique<WindowStation>(options);
        ASSERT_TRUE(station->ok()) << station->error().toStdString();
        ASSERT_TRUE(station->logOnAs(QStringLiteral("admin"), QStringLiteral("Administrator")));
        // The server's start asks the first site (nobody here) for its parameters; reports are
        // answered once that wait has timed out.
        ASSERT_TRUE(test::waitUntil([&] { return !station->engine().answerTimerRunning(); }, 20000));
        ASSERT_TRUE(unit.bind(QHostAddress::LocalHost, 0));
    }

    // One alarm report of the unit (one alarm object: one row); true when the station answered.
    bool report()
    {
        QByteArray objects;
        AppendObject(objects, 0x0141, QByteArray(1, '\x01'));
        AppendObject(objects, 0x0301, QByteArray(1, char(packet & 1)));
        const QByteArray raw = BuildRawFrame(CmdReport, CommNetwork, Site.toUInt(nullptr, 16), 0, packet++, objects);
        const QByteArray wire = EscapeFrame(raw, raw.size() - 1);
        unit.writeDatagram(wire, QHostAddress::LocalHost, station->linkPort());
        const bool answered = test::waitUntil([&] { return unit.hasPendingDatagrams(); }, 10000);
        while (unit.hasPendingDatagrams())
            unit.receiveDatagram();
        return answered;
    }

    qint64 rows()
    {
        const auto result = station->database().exec(QStringLiteral("select count(*) from AutoReportLog"));
        EXPECT_TRUE(result.ok());
        return result.ok() ? result->at(0).value(0).toLongLong() : -1;
    }

    QString connectStatus()
    {
        const auto result = station->database().exec(
            QStringLiteral("select ConnectStatus from Tab_DevInfo where DevNum = ? and SubDevNum = '00'"), {Site});
        return result.ok() && !result->rows.isEmpty() ? result->at(0).text(u"ConnectStatus") : QString();
    }

    QString backupFolder() { return dataFolderOfDatabase(station->databasePath()).backupFolder(); }

    std::unique_ptr<WindowStation> station;
    QUdpSocket unit;
    quint16 packet = 1;
};

TEST_F(StationMaintenanceTest, aBackupWhileTheUnitReportsIsWholeAndKeepsTheNewerReports)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(report());
    const QString target = QDir(backupFolder()).filePath(QStringLiteral("daily.bak"));
    station->files().answerNext(QDir(backupFolder()).filePath(QStringLiteral("daily")));

    // The unit keeps reporting during the backup and the deletion.
    QTimer reports;
    int answered = 0;
    QObject::connect(&reports, &QTimer::timeout, [&] { answered += report() ? 1 : 0; });
    station->dialogs().next([&](QDialog &dialog) {
        auto *backup = qobject_cast<BackupDialog *>(&dialog);
        ASSERT_NE(backup, nullptr);
        dialog.findChild<QToolButton *>(QStringLiteral("RzBitBtn1"))->click();
        dialog.findChild<QCheckBox *>(QStringLiteral("RzCheckBox6"))->setChecked(true);
        QSignalSpy ended(backup, &BackupDialog::backupEnded);
        reports.start(5);
        dialog.findChild<QPushButton *>(QStringLiteral("RzBitBtn2"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return !ended.isEmpty(); }, 60000));
        reports.stop();
        EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), target);
    });
    runDatabaseBackup(station->shell());

    EXPECT_TRUE(station->boxes().contains(QStringLiteral("Backup successfully!"))) << station->boxes().last().toStdString();
    EXPECT_EQ(readFrom(target, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const qint64 copied = readFrom(target, QStringLiteral("select count(*) from AutoReportLog")).toLongLong();
    EXPECT_GE(copied, 20);
    // Every report answered is stored: in the copy or still in the station's log, never lost.
    EXPECT_EQ(copied + rows(), 20 + answered);
    ASSERT_TRUE(report());
    EXPECT_EQ(copied + rows(), 21 + answered);
}

TEST_F(StationMaintenanceTest, recoveryRefusesATruncatedCopyAndTakesAGoodOneWhileTheLinkStaysOpen)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(report());
    const QString good = QDir(backupFolder()).filePath(QStringLiteral("good.bak"));
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(backUpDatabase(station->databasePath(), good, cancel).ok);
    const QString truncated = QDir(backupFolder()).filePath(QStringLiteral("truncated.bak"));
    ASSERT_TRUE(QFile::copy(good, truncated));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(truncated).size() / 2));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(report());
    ASSERT_EQ(rows(), 7);

    // A truncated copy: refused, the database as it was, the station answering.
    station->files().answerNext(truncated);
    runDatabaseRecovery(station->shell());
    EXPECT_TRUE(station->boxes().last().startsWith(QStringLiteral("Database recovery failed: ")))
        << station->boxes().last().toStdString();
    EXPECT_EQ(rows(), 7);
    ASSERT_TRUE(report());
    EXPECT_EQ(rows(), 8);

    // A good one: the restored rows, the unit that is talking to the station marked again, and
    // its next report stored in the restored database.
    station->boxes().clear();
    station->files().answerNext(good);
    runDatabaseRecovery(station->shell());
    EXPECT_EQ(station->boxes().texts(), QStringList{QStringLiteral("数据库恢复成功!")});
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(connectStatus(), QStringLiteral("Connected"));
    ASSERT_TRUE(report());
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(QDir(backupFolder()).entryList({QStringLiteral("before-restore-*.bak")}, QDir::Files).size(), 1);
}

} // namespace
} // namespace rm
