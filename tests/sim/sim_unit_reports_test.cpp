// Reports of a unit over UDP loopback: the frame the station receives, the check of the station's
// automatic answer (good and bad answers), and the resending of an unanswered report.

#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include "sim/byte_channel.h"
#include "sim/sim_unit.h"
#include "sim/unit_endpoint.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace rm;
using namespace rm::sim;
using namespace rm::simtest;

namespace {

// Its distinct bytes show up in event lines as 00ABCDEF.
constexpr std::uint32_t Site = 0x00ABCDEF;

// Fixture with one main unit on UDP that sends reports to the station's port; the station learns
// the unit's port only from a received report.
class UnitReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        auto *channel = new UdpChannel(QHostAddress(QHostAddress::LocalHost), station.port());
        endpoint = std::make_unique<UnitEndpoint>(channel);
        unit = new SimUnit({Site, 0x00, {}});
        // Long enough that no resend happens in tests that answer; the resend test shortens it.
        unit->setResendPolicy({60000, 3});
        endpoint->addUnit(unit);
        endpoint->open();
    }

    // Receives the unit's next report as the station parses it; remembers the sender.
    ParsedFrame receiveReport()
    {
        // Stores the sender's port in unitPort, so answer() can be used only after at least one
        // receiveReport().
        const QByteArray datagram = station.receive(5000, nullptr, &unitPort);
        return parseBinary(datagram);
    }

    // Escapes the raw answer the same way stationCommandWire escapes a command, and sends it to
    // the port last seen.
    void answer(const QByteArray &raw)
    {
        station.send(EscapeFrame(raw, raw.size() - 1), unitPort);
    }

    UdpStation station;
    std::unique_ptr<UnitEndpoint> endpoint;
    SimUnit *unit = nullptr;
    quint16 unitPort = 0;
};

TEST_F(UnitReports, AlarmReportCarriesKindAndAlarmObjectsAndAGoodAnswerIsAccepted)
{
    QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
    // sendReport returns the packet number it used; kind 1 with two code/status pairs.
    const std::uint16_t packet = unit->sendReport(1, {{0x0301, 1}, {0x0317, 0}});
    const ParsedFrame report = receiveReport();
    ASSERT_TRUE(report.found);
    EXPECT_EQ(report.header.commandCode, CmdReport);
    EXPECT_EQ(report.header.linkType, CommNetwork);
    EXPECT_EQ(report.header.siteNumber, Site);
    EXPECT_EQ(report.header.packetNumber, packet);
    // The kind object 0x0141 first, then one object for each alarm.
    ASSERT_EQ(report.objects.size(), 3);
    EXPECT_EQ(report.objects[0].code, 0x0141);
    EXPECT_EQ(report.objects[0].content.toByteArray(), QByteArray::fromHex("01"));
    // Bytes 18 to 25 are the two alarm objects, four bytes each in the order given, with the code
    // low byte first and the status last.
    EXPECT_EQ(report.decoded.mid(18, 8), QByteArray::fromHex("0401030104170300"));
    // The raised alarm is also what a later query reads.
    EXPECT_EQ(unit->value(0x0301), QByteArray::fromHex("01"));

    // The autoResponseChecked arguments are packet number, verdict and reason, as the checks here
    // and below read them.
    answer(stationAutoResponseRaw(report.decoded));
    ASSERT_TRUE(checked.wait(5000));
    EXPECT_EQ(checked.at(0).at(0).value<std::uint16_t>(), packet);
    EXPECT_TRUE(checked.at(0).at(1).toBool());
    EXPECT_TRUE(unit->outstandingReports().isEmpty());
}

TEST_F(UnitReports, OtherKindsCarryOnlyTheKindObject)
{
    // Every kind except 1 carries only 0x0141; byte 17 is its content, the same byte
    // stationAutoResponseRaw reads.
    for (std::uint8_t kind : {2, 3, 4, 5, 7, 9}) {
        QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
        unit->sendReport(kind);
        const ParsedFrame report = receiveReport();
        ASSERT_TRUE(report.found);
        ASSERT_EQ(report.objects.size(), 1);
        EXPECT_EQ(report.decoded[17], static_cast<char>(kind));
        answer(stationAutoResponseRaw(report.decoded));
        ASSERT_TRUE(checked.wait(5000));
        EXPECT_TRUE(checked.at(0).at(1).toBool()) << "kind " << int(kind);
    }
}

// name labels the failure messages, spoil turns a good answer into a bad one, and reason is the
// third autoResponseChecked argument expected for it.
struct BadAnswer {
    const char *name;
    std::function<QByteArray(const QByteArray &good)> spoil;
    const char *reason;
};

TEST_F(UnitReports, BadAnswersAreReportedWithTheirReasonAndTheReportStaysOpen)
{
    // Recomputes the CRC over bytes 1 to size - 3 and writes it low byte first into the last two
    // bytes, so a spoiled answer fails only on the intended check and not on its CRC.
    const auto recrc = [](QByteArray raw) {
        const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1, raw.size() - 3));
        raw[raw.size() - 2] = static_cast<char>(crc & 0xFF);
        raw[raw.size() - 1] = static_cast<char>(crc >> 8);
        return raw;
    };
    // The offsets follow the layout checked above: 21 is the first alarm's status and 22 to 25 is
    // the second alarm object; by the case names, 13 is the response flag and 9 the packet number.
    const QList<BadAnswer> cases = {
        {"wrong CRC", [](QByteArray raw) { raw[raw.size() - 1] = static_cast<char>(raw[raw.size() - 1] ^ 0x10); return raw; }, "crc"},
        {"response flag 1", [&](QByteArray raw) { raw[13] = 1; return recrc(raw); }, "flag"},
        {"alarm object dropped", [&](QByteArray raw) { raw.remove(22, 4); return recrc(raw); }, "objects"},
        {"alarm status changed", [&](QByteArray raw) { raw[21] = 0; return recrc(raw); }, "objects"},
        {"other packet number", [&](QByteArray raw) { raw[9] = static_cast<char>(raw[9] + 1); return recrc(raw); }, "packet"},
    };
    for (const BadAnswer &c : cases) {
        QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
        // Two alarms, so that one can be dropped and the answer still carries one.
        const std::uint16_t packet = unit->sendReport(1, {{0x0301, 1}, {0x0302, 1}});
        const ParsedFrame report = receiveReport();
        ASSERT_TRUE(report.found) << c.name;
        answer(c.spoil(stationAutoResponseRaw(report.decoded)));
        ASSERT_TRUE(checked.wait(5000)) << c.name;
        EXPECT_FALSE(checked.at(0).at(1).toBool()) << c.name;
        EXPECT_EQ(checked.at(0).at(2).toString(), QString::fromLatin1(c.reason)) << c.name;
        // Each pass sends a fresh report; the 60-second resend interval from SetUp keeps resent
        // copies out of this loop.
        EXPECT_TRUE(unit->outstandingReports().contains(packet)) << c.name;
    }
}

TEST_F(UnitReports, UnansweredReportIsSentAgainUntilTheTriesRunOut)
{
    // 40 ms between tries and three transmissions in all, so the whole cycle ends well inside the
    // 5-second waits.
    unit->setResendPolicy({40, 3});
    QSignalSpy sent(unit, &SimUnit::reportSent);
    QSignalSpy unanswered(unit, &SimUnit::reportUnanswered);
    const std::uint16_t packet = unit->sendReport(3);

    QByteArray first;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const ParsedFrame copy = receiveReport();
        ASSERT_TRUE(copy.found) << "transmission " << attempt;
        EXPECT_EQ(copy.header.packetNumber, packet);   // a resend is the same report
        if (attempt == 1)
            first = copy.decoded;
        // Every copy is byte-identical to the first, not just the same packet number.
        EXPECT_EQ(copy.decoded, first);
    }
    // reportUnanswered may already have been emitted while the copies were received, so the
    // recorded count is checked before waiting.
    ASSERT_TRUE(unanswered.count() == 1 || unanswered.wait(5000));
    EXPECT_EQ(unanswered.at(0).at(0).value<std::uint16_t>(), packet);
    EXPECT_EQ(unanswered.at(0).at(1).toInt(), 3);
    ASSERT_EQ(sent.count(), 3);
    // The third argument of the third reportSent is the try number, 3.
    EXPECT_EQ(sent.at(2).at(2).toInt(), 3);
    EXPECT_FALSE(station.hasPending());   // no fourth copy
    EXPECT_TRUE(unit->outstandingReports().isEmpty());

    // An answer after the unit stopped waiting is told apart from a stranger's.
    QSignalSpy events(unit, &SimUnit::eventLine);
    QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
    // The answer comes after the unit gave up: it still counts as good but is marked late.
    answer(stationAutoResponseRaw(first));
    ASSERT_TRUE(checked.wait(5000));
    EXPECT_TRUE(checked.at(0).at(1).toBool());
    EXPECT_TRUE(events.last().at(0).toString().contains(QStringLiteral(" ok=1 late=1 ")));
}

TEST_F(UnitReports, AnswerToTheResentCopyEndsTheResending)
{
    // Five tries, so answering the second copy happens well before the tries run out.
    unit->setResendPolicy({40, 5});
    QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
    QSignalSpy unanswered(unit, &SimUnit::reportUnanswered);
    unit->sendReport(2);
    ASSERT_TRUE(receiveReport().found);      // first copy: not answered
    const ParsedFrame second = receiveReport();
    ASSERT_TRUE(second.found);
    answer(stationAutoResponseRaw(second.decoded));
    ASSERT_TRUE(checked.wait(5000));
    EXPECT_TRUE(checked.at(0).at(1).toBool());
    EXPECT_TRUE(unit->outstandingReports().isEmpty());

    // A late answer to the same report is recognised as a repeat, not as a stranger.
    QSignalSpy events(unit, &SimUnit::eventLine);
    // A second answer to the answered report counts as good and is marked as a repeat, and it does
    // not raise reportUnanswered.
    answer(stationAutoResponseRaw(second.decoded));
    ASSERT_TRUE(checked.wait(5000));
    EXPECT_TRUE(checked.at(1).at(1).toBool());
    EXPECT_TRUE(events.last().at(0).toString().contains(QStringLiteral("repeat=1")));
    EXPECT_EQ(unanswered.count(), 0);
}

TEST_F(UnitReports, PacketNumbersAdvanceAndEventLinesNameThem)
{
    QSignalSpy events(unit, &SimUnit::eventLine);
    // Packet numbers are consecutive; each event line names the kind, the packet, try 1 and every
    // object as code:content.
    const std::uint16_t a = unit->sendReport(3);
    const std::uint16_t b = unit->sendReport(1, {{0x0305, 1}});
    EXPECT_EQ(b, static_cast<std::uint16_t>(a + 1));
    ASSERT_GE(events.count(), 2);
    EXPECT_EQ(events.at(0).at(0).toString(),
              QStringLiteral("report site=00ABCDEF dev=00 kind=3 pkt=%1 try=1 objects=0141:03").arg(a));
    EXPECT_EQ(events.at(1).at(0).toString(),
              QStringLiteral("report site=00ABCDEF dev=00 kind=1 pkt=%1 try=1 objects=0141:01,0305:01").arg(b));
}

} // namespace
