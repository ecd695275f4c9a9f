// A disk that really fills up: the station's data folder on a file system of its own with a small
// size limit (tmpfs), filled by another file while the station runs. The station answers nothing
// while its writes find no space, says so once, keeps its link and keeps running; once the space
// is freed the units' repeated reports are stored and answered, and the database holds every
// answered report once and passes its integrity check.
//
// Mounting needs the right to do so (root, or CAP_SYS_ADMIN); elsewhere the test is skipped and
// says why.

#include "support/report_rows.h"
#include "support/station_process.h"
#include "support/unit_client.h"
#include "support/unit_frames.h"
#include "testkit/qt_app.h"
#include "testkit/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace rm::test;

constexpr std::uint32_t SiteA = 0x00E00001;
constexpr std::uint32_t SiteB = 0x00E00002;
const QList<Alarm> Alarms{{0x0301, 1}, {0x0317, 1}};
constexpr int WaitMs = 30000;
// Room for the database, the copy its start compacts into, and its log.
constexpr const char *MountOptions = "size=2m,mode=0700";

// A tmpfs mounted on a temporary folder for the life of the object.
class SmallFileSystem {
public:
    SmallFileSystem()
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray path = QFile::encodeName(m_dir.path());
        if (::mount("rm-test-full", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, MountOptions) != 0) {
            m_why = QStringLiteral("cannot mount a small file system on %1: %2")
                        .arg(m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const QString &why() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// Writes a file until the file system has no byte left; false when it never filled.
bool fillUp(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(64 * 1024, 'x');
    bool full = false;
    for (qsizetype chunk = block.size(); chunk > 0 && !full;) {
        const ssize_t written = ::write(fd, block.constData(), std::size_t(chunk));
        if (written < 0 && errno == ENOSPC) {
            if (chunk == 1)
                full = true;
            chunk /= 2;
        } else if (written < 0 && errno != EINTR) {
            break;
        }
    }
    ::fsync(fd);
    ::close(fd);
    return full;
}

TEST(FullDisk, noAnswerWhileFull_oneLine_resendsStoredOnceAfterSpaceIsFreed)
{
    ensureCoreApp();
    SmallFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();

    StationDataFolder source;
    ASSERT_TRUE(source.ok());
    ASSERT_TRUE(source.addSite(QStringLiteral("FullSiteA"), SiteA));
    ASSERT_TRUE(source.addSite(QStringLiteral("FullSiteB"), SiteB));
    ASSERT_TRUE(QDir(disk.path()).mkpath(QStringLiteral("Data")));
    ASSERT_TRUE(QDir(disk.path()).mkpath(QStringLiteral("BackUp")));
    const QString database = disk.path() + QStringLiteral("/Data/DataB_Monitor.db");
    ASSERT_TRUE(QFile::copy(source.databasePath(), database));

    const quint16 port = freeUdpPort();
    ASSERT_NE(port, 0);
    StationProcess station;
    ASSERT_TRUE(station.start(QStringLiteral("udp:%1").arg(port), disk.path())) << station.failure().toStdString();
    UnitClient unitA(UnitClient::Transport::Udp, port);
    UnitClient unitB(UnitClient::Transport::Udp, port);
    const auto report = [](std::uint32_t site, std::uint16_t packet) {
        return wireOf(alarmReportRaw(site, 0, packet, Alarms));
    };
    const auto answer = [](std::uint32_t site, std::uint16_t packet) {
        return wireOf(expectedAlarmAnswerRaw(site, 0, packet, Alarms));
    };

    ASSERT_TRUE(unitA.send(report(SiteA, 1)));
    ASSERT_TRUE(unitA.awaitBytes(answer(SiteA, 1), WaitMs)) << station.outputTail().toStdString();

    // The disk fills up. The station's output of an event is written once the event is over, so
    // a report's receive line shows that its commit has been tried and its answer sent or not.
    const QString filler = disk.path() + QStringLiteral("/filler");
    ASSERT_TRUE(fillUp(filler));
    ASSERT_TRUE(unitA.send(report(SiteA, 2)));
    ASSERT_TRUE(station.waitForOutput(QStringLiteral("Database cannot store reports"), WaitMs))
        << station.outputTail().toStdString();
    EXPECT_FALSE(unitA.awaitBytes(answer(SiteA, 2), 0)) << "answered without being stored";
    for (int i = 0; i < 3; ++i) {
        // Each waited for before the next is sent: its receive line is written once the station
        // has tried to store it and sent whatever answer it had.
        UnitClient &unit = i % 2 == 0 ? unitB : unitA;
        ASSERT_TRUE(unit.send(i % 2 == 0 ? report(SiteB, 1) : report(SiteA, 2)));
        ASSERT_TRUE(station.waitForOutput(QStringLiteral(" receive data:"), WaitMs))
            << station.outputTail().toStdString();
        EXPECT_FALSE(unitA.awaitBytes(answer(SiteA, 2), 0)) << "answered without being stored";
        EXPECT_FALSE(unitB.awaitBytes(answer(SiteB, 1), 0)) << "answered without being stored";
    }
    ASSERT_TRUE(station.running());
    EXPECT_FALSE(station.waitForOutput(QStringLiteral("Database cannot store reports"), 0))
        << "one line for the failure, not one per report\n" << station.outputTail().toStdString();

    // Space again; the units repeat their reports.
    ASSERT_TRUE(QFile::remove(filler));
    ASSERT_TRUE(unitA.send(report(SiteA, 2)));
    ASSERT_TRUE(unitA.awaitBytes(answer(SiteA, 2), WaitMs)) << station.outputTail().toStdString();
    ASSERT_TRUE(unitB.send(report(SiteB, 1)));
    ASSERT_TRUE(unitB.awaitBytes(answer(SiteB, 1), WaitMs)) << station.outputTail().toStdString();
    EXPECT_TRUE(station.waitForOutput(QStringLiteral("Database stores reports again"), WaitMs))
        << station.outputTail().toStdString();
    ASSERT_TRUE(station.terminate()) << station.outputTail().toStdString();

    ReportRows rows(database);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.integrity(), QStringLiteral("ok"));
    EXPECT_EQ(rows.count(SiteA), 4);
    EXPECT_EQ(rows.count(SiteB), 2);
}

} // namespace
