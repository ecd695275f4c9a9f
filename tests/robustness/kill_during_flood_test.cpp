// A station killed with SIGKILL in the middle of a flood of alarm reports starts again on the same
// data folder (its start compacts the file), the database passes PRAGMA integrity_check, and
// every report it answered before the kill is stored: a unit that saw its report acknowledged
// can rely on it.
//
// The flood is sent from here, not by repeater-sim, because the check needs to know which reports
// were answered: units of stored sites, each sending its next report when the answer to the last
// one came (closed loop), all sharing one socket or one connection each.

#include "support/report_rows.h"
#include "support/station_process.h"
#include "support/unit_client.h"
#include "support/unit_frames.h"
#include "testkit/wait_until.h"

#include "protocol/frame.h"

#include "testkit/qt_app.h"

#include <QMap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using namespace rm::test;

constexpr int Units = 12;
constexpr std::uint32_t FirstSite = 0x00C00001;
constexpr int AnsweredBeforeKill = 300;  // the kill comes once this many answers arrived
constexpr int FloodDeadlineMs = 60000;
const QList<Alarm> Alarms{{0x0301, 1}, {0x0302, 0}};

struct FloodUnit {
    std::uint32_t site = 0;
    std::uint16_t packet = 0;   // packet number of the report in flight
    int sent = 0;
    int answered = 0;
    std::unique_ptr<UnitClient> client; // TCP: a connection per unit; UDP: unused
};

struct Case {
    UnitClient::Transport transport;
    const char *name;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class KillDuringFlood : public ::testing::TestWithParam<Case> {};

TEST_P(KillDuringFlood, restartAfterSigkill_databaseSoundAndAnsweredReportsStored)
{
    ensureCoreApp();
    const bool tcp = GetParam().transport == UnitClient::Transport::Tcp;
    StationDataFolder folder;
    ASSERT_TRUE(folder.ok());
    for (int u = 0; u < Units; ++u)
        ASSERT_TRUE(folder.addSite(QStringLiteral("FloodSite%1").arg(u), FirstSite + std::uint32_t(u)));
    const quint16 port = tcp ? freeTcpPort() : freeUdpPort();
    ASSERT_NE(port, 0);
    const QString link = QStringLiteral("%1:%2").arg(tcp ? QStringLiteral("tcp") : QStringLiteral("udp")).arg(port);

    StationProcess station;
    ASSERT_TRUE(station.start(link, folder.path())) << station.failure().toStdString();

    // UDP: one socket for all units (the station answers the sender of each datagram).
    UnitClient shared(UnitClient::Transport::Udp, port);
    std::vector<FloodUnit> units(Units);
    QMap<QByteArray, int> inFlight; // expected answer -> unit
    int answered = 0;
    const auto sendNext = [&](int u) {
        FloodUnit &unit = units[std::size_t(u)];
        ++unit.packet;
        UnitClient &client = tcp ? *unit.client : shared;
        inFlight.insert(wireOf(expectedAlarmAnswerRaw(unit.site, 0, unit.packet, Alarms)), u);
        ++unit.sent;
        return client.send(wireOf(alarmReportRaw(unit.site, 0, unit.packet, Alarms)));
    };
    for (int u = 0; u < Units; ++u) {
        units[std::size_t(u)].site = FirstSite + std::uint32_t(u);
        if (tcp) {
            units[std::size_t(u)].client = std::make_unique<UnitClient>(UnitClient::Transport::Tcp, port);
            ASSERT_TRUE(units[std::size_t(u)].client->connectToStation(10000));
        }
    }
    for (int u = 0; u < Units; ++u)
        ASSERT_TRUE(sendNext(u));

    // Each answer that matches a report in flight counts for its unit, which sends its next one.
    const auto collect = [&] {
        QList<QByteArray> received;
        for (auto it = inFlight.cbegin(); it != inFlight.cend(); ++it) {
            UnitClient &client = tcp ? *units[std::size_t(it.value())].client : shared;
            if (client.awaitBytes(it.key(), 0))
                received << it.key();
        }
        for (const QByteArray &answer : received) {
            const int u = inFlight.take(answer);
            ++units[std::size_t(u)].answered;
            ++answered;
            if (answered < AnsweredBeforeKill)
                sendNext(u);
        }
        return answered >= AnsweredBeforeKill || !station.running();
    };
    ASSERT_TRUE(waitUntil(collect, FloodDeadlineMs))
        << "only " << answered << " answers\n" << station.outputTail().toStdString();
    ASSERT_TRUE(station.running()) << station.outputTail().toStdString();
    // Reports still in flight now: sent, perhaps being written, not answered.
    for (int u = 0; u < Units; ++u)
        if (!inFlight.values().contains(u))
            sendNext(u);
    station.kill();

    // The same data folder again: the start compacts the file left by the killed process.
    StationProcess restarted;
    ASSERT_TRUE(restarted.start(link, folder.path())) << restarted.failure().toStdString();
    {
        UnitClient unit(GetParam().transport, port);
        ASSERT_TRUE(unit.connectToStation(10000));
        const std::uint16_t packet = 0x7000;
        ASSERT_TRUE(unit.send(wireOf(alarmReportRaw(FirstSite, 0, packet, Alarms))));
        EXPECT_TRUE(unit.awaitBytes(wireOf(expectedAlarmAnswerRaw(FirstSite, 0, packet, Alarms)), 15000))
            << restarted.outputTail().toStdString();
    }
    ASSERT_TRUE(restarted.terminate()) << restarted.outputTail().toStdString();

    ReportRows rows(folder.databasePath());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows.integrity(), QStringLiteral("ok"));
    for (int u = 0; u < Units; ++u) {
        const FloodUnit &unit = units[std::size_t(u)];
        const int extra = u == 0 ? 1 : 0; // the report after the restart
        const int stored = rows.count(unit.site);
        EXPECT_GE(stored, 2 * (unit.answered + extra)) << "site " << siteText(unit.site).toStdString();
        EXPECT_LE(stored, 2 * (unit.sent + extra)) << "site " << siteText(unit.site).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, KillDuringFlood,
                         ::testing::Values(Case{UnitClient::Transport::Udp, "udp"},
                                           Case{UnitClient::Transport::Tcp, "tcp"}),
                         [](const auto &testParam) { return std::string(testParam.param.name); });

} // namespace
