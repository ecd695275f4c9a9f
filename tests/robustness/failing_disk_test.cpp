// A disk that fails under the station: writes refused with EIO or ENOSPC, or syncs that fail, for
// a while, then the disk recovers. Meanwhile no report is answered (an answer promises that the
// report is stored), the station says so once rather than once per report, keeps its links open
// and keeps running; once the disk recovers the units' repeated reports are stored and answered,
// the database is sound and holds every answered report exactly once: nothing of a commit that
// failed comes back beside its repetition.
//
// The station runs in this process (HeadlessStation, its console captured) so that the faults
// can be injected beneath its SQLite connections by a wrapping VFS (support/fault_vfs.h).

#include "support/fault_vfs.h"
#include "support/report_rows.h"
#include "support/station_process.h"
#include "support/unit_client.h"
#include "support/unit_frames.h"
#include "testkit/qt_app.h"
#include "testkit/wait_until.h"

#include "app/command_line.h"
#include "app/headless_station.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

using namespace rm;
using namespace rm::test;

constexpr std::uint32_t SiteA = 0x00D00001;
constexpr std::uint32_t SiteB = 0x00D00002;
const QList<Alarm> Alarms{{0x0301, 1}, {0x0317, 1}}; // two rows per report
constexpr int WaitMs = 30000;
// Reports that fail while the disk does; each one a commit of its own.
constexpr int ReportsDuringFault = 4;

// A console stream held in memory (open_memstream), read back as lines.
class CapturedStream {
public:
    CapturedStream() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~CapturedStream()
    {
        if (m_file)
            std::fclose(m_file);
        std::free(m_buffer);
    }
    CapturedStream(const CapturedStream &) = delete;
    CapturedStream &operator=(const CapturedStream &) = delete;

    std::FILE *file() const { return m_file; }
    QStringList lines()
    {
        std::fflush(m_file);
        return QString::fromUtf8(m_buffer, qsizetype(m_size)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString &needle) { return int(lines().filter(needle).size()); }

private:
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::FILE *m_file;
};

struct Case {
    DiskFault fault;
    UnitClient::Transport transport;
    const char *name;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class FailingDisk : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(installFaultVfs());
        setDiskFault(DiskFault::None);
        ASSERT_TRUE(m_folder.ok());
        ASSERT_TRUE(m_folder.addSite(QStringLiteral("DiskSiteA"), SiteA));
        ASSERT_TRUE(m_folder.addSite(QStringLiteral("DiskSiteB"), SiteB));

        const bool tcp = GetParam().transport == UnitClient::Transport::Tcp;
        m_port = tcp ? freeTcpPort() : freeUdpPort();
        ASSERT_NE(m_port, 0);
        CommandLine options;
        options.headless = true;
        options.dataDir = m_folder.path();
        LinkChoice link;
        link.kind = tcp ? LinkKind::Tcp : LinkKind::Udp;
        link.port = m_port;
        options.link = link;
        m_station = std::make_unique<HeadlessStation>(m_out.file(), m_err.file());
        ASSERT_TRUE(m_station->start(options)) << m_err.lines().join(QLatin1Char('\n')).toStdString();

        for (auto *unit : {&m_unitA, &m_unitB}) {
            *unit = std::make_unique<UnitClient>(GetParam().transport, m_port);
            ASSERT_TRUE((*unit)->connectToStation(WaitMs));
        }
    }

    void TearDown() override
    {
        setDiskFault(DiskFault::None);
        m_unitA.reset();
        m_unitB.reset();
        m_station.reset();
    }

    static QByteArray report(std::uint32_t site, std::uint16_t packet)
    {
        return wireOf(alarmReportRaw(site, 0, packet, Alarms));
    }
    static QByteArray answer(std::uint32_t site, std::uint16_t packet)
    {
        return wireOf(expectedAlarmAnswerRaw(site, 0, packet, Alarms));
    }

    std::string transcript()
    {
        return (m_out.lines().join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr\n")
                + m_err.lines().join(QLatin1Char('\n')))
            .toStdString();
    }

    StationDataFolder m_folder;
    quint16 m_port = 0;
    CapturedStream m_out;
    CapturedStream m_err;
    std::unique_ptr<HeadlessStation> m_station;
    std::unique_ptr<UnitClient> m_unitA;
    std::unique_ptr<UnitClient> m_unitB;
};

const QString AnswerLog = QStringLiteral(" Alarm autoResponse:");
const QString FailureLog = QStringLiteral("Database cannot store reports");
const QString RecoveryLog = QStringLiteral("Database stores reports again");

TEST_P(FailingDisk, noAnswerWhileFailing_oneLine_linksKept_resendsStoredOnceAfter)
{
    // Before the fault: a report is stored and answered.
    ASSERT_TRUE(m_unitA->send(report(SiteA, 1)));
    ASSERT_TRUE(m_unitA->awaitBytes(answer(SiteA, 1), WaitMs)) << transcript();
    // The station's output of an event is written once the event is over.
    ASSERT_TRUE(waitUntil([&] { return m_out.count(AnswerLog) == 1; }, WaitMs)) << transcript();
    const int answersBefore = 1;
    const int linksDownBefore = m_out.count(QStringLiteral("[link down]"));

    // The disk fails. Each report (and each repetition of it) is a commit the disk refuses.
    setDiskFault(GetParam().fault);
    for (int i = 0; i < ReportsDuringFault; ++i) {
        const int refused = refusedOnThisThread();
        UnitClient &unit = i % 2 == 0 ? *m_unitA : *m_unitB;
        ASSERT_TRUE(unit.send(i % 2 == 0 ? report(SiteA, 2) : report(SiteB, 1)));
        ASSERT_TRUE(waitUntil([&] { return refusedOnThisThread() > refused; }, WaitMs))
            << "report " << i << " never reached the disk\n" << transcript();
    }
    EXPECT_EQ(m_out.count(AnswerLog), answersBefore) << "no report is answered while the disk fails\n"
                                                     << transcript();
    EXPECT_FALSE(m_unitA->awaitBytes(answer(SiteA, 2), 0));
    EXPECT_FALSE(m_unitB->awaitBytes(answer(SiteB, 1), 0));
    EXPECT_EQ(m_out.count(FailureLog), 1) << "one line for the failure, not one per report\n" << transcript();
    EXPECT_EQ(m_err.count(QStringLiteral("[error]")), 1) << transcript();
    EXPECT_EQ(m_out.count(QStringLiteral("[link down]")), linksDownBefore) << transcript();
    ASSERT_TRUE(m_station->running());

    // The disk recovers; the units repeat their unanswered reports on the same links.
    setDiskFault(DiskFault::None);
    ASSERT_TRUE(m_unitA->send(report(SiteA, 2)));
    ASSERT_TRUE(m_unitA->awaitBytes(answer(SiteA, 2), WaitMs)) << transcript();
    ASSERT_TRUE(m_unitB->send(report(SiteB, 1)));
    ASSERT_TRUE(m_unitB->awaitBytes(answer(SiteB, 1), WaitMs)) << transcript();
    EXPECT_TRUE(waitUntil([&] { return m_out.count(AnswerLog) == answersBefore + 2; }, WaitMs)) << transcript();
    EXPECT_EQ(m_out.count(RecoveryLog), 1) << transcript();
    EXPECT_EQ(m_err.count(QStringLiteral("[error]")), 1) << transcript();

    // Every answered report once (two rows each), nothing of the failed commits.
    {
        ReportRows rows(m_folder.databasePath());
        ASSERT_TRUE(rows.ok());
        EXPECT_EQ(rows.integrity(), QStringLiteral("ok"));
        EXPECT_EQ(rows.count(SiteA), 4);
        EXPECT_EQ(rows.count(SiteB), 2);
    }
    // The same once the station has closed the file (its log copied in and removed): the frames a
    // failed commit left in the log do not come back.
    m_station->stop();
    ReportRows rows(m_folder.databasePath());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.integrity(), QStringLiteral("ok"));
    EXPECT_EQ(rows.count(SiteA), 4);
    EXPECT_EQ(rows.count(SiteB), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingDisk,
    ::testing::Values(Case{DiskFault::WriteIo, UnitClient::Transport::Udp, "writeEioUdp"},
                      Case{DiskFault::WriteFull, UnitClient::Transport::Udp, "writeEnospcUdp"},
                      Case{DiskFault::Sync, UnitClient::Transport::Udp, "failedSyncUdp"},
                      Case{DiskFault::WriteIo, UnitClient::Transport::Tcp, "writeEioTcp"},
                      Case{DiskFault::WriteFull, UnitClient::Transport::Tcp, "writeEnospcTcp"},
                      Case{DiskFault::Sync, UnitClient::Transport::Tcp, "failedSyncTcp"}),
    [](const auto &testParam) { return std::string(testParam.param.name); });

} // namespace
