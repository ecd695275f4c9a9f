// A running headless station given a stream of malformed datagrams and TCP data stays up and
// answers the next valid report correctly: the automatic answer byte for byte, and the report's
// rows stored before the answer left.
//
// The junk goes in batches; after each batch a valid alarm report is sent and its answer awaited.
// The station handles its input in order on one thread, so the answer also tells that the batch
// before it was handled (and keeps a UDP batch small enough for the socket buffers).

#include "support/malformed_inputs.h"
#include "support/report_rows.h"
#include "support/station_process.h"
#include "support/unit_client.h"
#include "support/unit_frames.h"

#include "testkit/qt_app.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace rm::test;

constexpr std::uint32_t ReportSite = 0x00A1B2C3; // the test's valid reports
constexpr std::uint32_t JunkSite = 0x00A1B2C4;   // named by the junk frames that have a valid CRC
constexpr int BatchSize = 40;
constexpr int AnswerDeadlineMs = 15000;

const QList<Alarm> ReportAlarms{{0x0301, 1}, {0x0302, 0}};

struct Case {
    UnitClient::Transport transport;
    const char *name;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class MalformedInput : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(m_folder.ok()) << "no copy of " RM_BIN_DIR "/Data/DataB_Monitor.db";
        ASSERT_TRUE(m_folder.addSite(QStringLiteral("RobustSite"), ReportSite));
        ASSERT_TRUE(m_folder.addSite(QStringLiteral("JunkSite"), JunkSite));
        const bool tcp = GetParam().transport == UnitClient::Transport::Tcp;
        m_port = tcp ? freeTcpPort() : freeUdpPort();
        ASSERT_NE(m_port, 0);
        const QString link = QStringLiteral("%1:%2").arg(tcp ? QStringLiteral("tcp") : QStringLiteral("udp")).arg(m_port);
        ASSERT_TRUE(m_station.start(link, m_folder.path())) << m_station.failure().toStdString();
    }

    // Sends a valid alarm report and checks its answer and its two rows.
    void expectValidReportHandled(UnitClient &unit, std::uint16_t packet, int reportsSoFar)
    {
        const QByteArray report = wireOf(alarmReportRaw(ReportSite, 0, packet, ReportAlarms));
        const QByteArray answer = wireOf(expectedAlarmAnswerRaw(ReportSite, 0, packet, ReportAlarms));
        ASSERT_TRUE(unit.send(report));
        ASSERT_TRUE(unit.awaitBytes(answer, AnswerDeadlineMs))
            << "no correct answer to the report with packet " << packet << " (station "
            << (m_station.running() ? "running" : "gone") << ")\n"
            << m_station.outputTail().toStdString();
        // Committed before the answer left: visible to another connection now.
        ReportRows rows(m_folder.databasePath());
        ASSERT_TRUE(rows.ok());
        ASSERT_EQ(rows.count(ReportSite), 2 * (reportsSoFar + 1)) << "packet " << packet;
        EXPECT_EQ(rows.last(ReportSite, 2), (QStringList{QStringLiteral("Alarm reporting|Alarm"),
                                                         QStringLiteral("Alarm reporting|Normal")}));
    }

    StationDataFolder m_folder;
    StationProcess m_station;
    quint16 m_port = 0;
};

TEST_P(MalformedInput, junkStream_stationKeepsAnsweringValidReports)
{
    const bool tcp = GetParam().transport == UnitClient::Transport::Tcp;
    UnitClient unit(GetParam().transport, m_port);
    ASSERT_TRUE(unit.connectToStation(AnswerDeadlineMs));

    const QList<QByteArray> inputs = malformedInputs(JunkSite, 20240305);
    // A byte stream has no message boundaries: junk that ends inside an open run swallows the
    // opening flag of whatever follows, as it would on a real line. The trailer closes any open
    // run (a flag, 20 bytes without one, a flag), so the valid report after it is framed alone.
    const QByteArray streamTrailer = QByteArray(1, '\x7E') + QByteArray(20, '\x11') + QByteArray(1, '\x7E');

    int reports = 0;
    for (qsizetype first = 0; first < inputs.size(); first += BatchSize) {
        for (qsizetype k = first; k < std::min(first + BatchSize, inputs.size()); ++k)
            ASSERT_TRUE(unit.send(inputs[k]) || (!tcp && inputs[k].isEmpty())) << "input " << k;
        if (tcp) {
            ASSERT_TRUE(unit.send(streamTrailer));
        }
        ASSERT_NO_FATAL_FAILURE(expectValidReportHandled(unit, std::uint16_t(1 + reports), reports))
            << "after inputs " << first << ".." << first + BatchSize - 1;
        ++reports;
    }
    ASSERT_TRUE(m_station.running());
    EXPECT_TRUE(m_station.terminate()) << m_station.outputTail().toStdString();
    ReportRows rows(m_folder.databasePath());
    EXPECT_EQ(rows.integrity(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Links, MalformedInput,
                         ::testing::Values(Case{UnitClient::Transport::Udp, "udp"},
                                           Case{UnitClient::Transport::Tcp, "tcp"}),
                         [](const auto &testParam) { return std::string(testParam.param.name); });

} // namespace
