// A unit answering the station's queries and sets over real UDP loopback sockets (and one over a
// pseudo-terminal serial line): widths, values, applied sets, object errors, faults on request.

#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include "sim/byte_channel.h"
#include "sim/sim_unit.h"
#include "sim/unit_endpoint.h"
#include "sim/unit_template.h"

#include "protocol/value_codec.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace rm;
using namespace rm::sim;
using namespace rm::simtest;

namespace {

// Site number given to both units and written into every command; its four distinct bytes make the
// byte order visible, so code 0x0101 is expected back as 78 56 34 12.
constexpr std::uint32_t Site = 0x12345678;

// Fixture with one UDP endpoint carrying two simulated units of the same site, device 0x00 (main)
// and 0x11 (remote); the station socket on loopback talks to both through the single port the
// endpoint opens.
class UnitOverUdp : public ::testing::Test
{
protected:
    // The order matters: the channel is aimed at the station's port, which exists because the
    // station member is built before SetUp runs; the units are added before open(); and the unit's
    // local port is read only after ready, and must be non-zero for exchange() to reach the unit.
    void SetUp() override
    {
        test::ensureCoreApp();
        auto *channel = new UdpChannel(QHostAddress(QHostAddress::LocalHost), station.port());
        endpoint = std::make_unique<UnitEndpoint>(channel);
        main = new SimUnit({Site, 0x00, {}});
        // The main unit's optical counts, read back at frame bytes 23, 24, 21 and 22 by the
        // InitialiseRemoteUnit test as 2, 0, 1 and 3.
        main->setOpticalCounts({2, 0, 1, 3});
        remote = new SimUnit({Site, 0x11, {}});
        endpoint->addUnit(main);
        endpoint->addUnit(remote);
        QSignalSpy ready(endpoint.get(), &UnitEndpoint::ready);
        endpoint->open();
        // ready may already have been emitted inside open(), and QSignalSpy::wait only waits for a
        // new emission, so the recorded count is checked first and the wait covers a later
        // emission.
        ASSERT_TRUE(ready.count() == 1 || ready.wait(5000));
        unitPort = channel->localPort();
        ASSERT_NE(unitPort, 0);
    }

    // Sends a command and returns the unit's answer as the station parses it.
    ParsedFrame exchange(std::uint8_t command, std::uint8_t device, const QList<ObjectSpec> &objects)
    {
        // One command, one datagram back; if nothing arrives or no frame is found in what arrives,
        // the returned ParsedFrame has found false, which the callers assert on.
        station.send(stationCommandWire(command, Site, device, objects), unitPort);
        return parseBinary(station.receive());
    }

    // Declared before endpoint, so it is built first (SetUp needs its port) and destroyed after
    // the endpoint.
    UdpStation station;
    std::unique_ptr<UnitEndpoint> endpoint;
    // Raw pointers handed to addUnit; the fixture never deletes them itself.
    SimUnit *main = nullptr;
    SimUnit *remote = nullptr;
    quint16 unitPort = 0;
};

// Each code carries zero bytes of its decoded width, e.g. a four-byte code gets 00 00 00 00; a
// code with no known width gets empty content through value_or(0).
QList<ObjectSpec> zeroedQuery(const QList<std::uint16_t> &codes)
{
    QList<ObjectSpec> objects;
    for (std::uint16_t code : codes)
        objects.append({code, QByteArray(DecodedContentWidth(code).value_or(0), '\0')});
    return objects;
}

TEST_F(UnitOverUdp, QueryOfEveryTemplateCodeIsAnsweredWithTheWidthOfItsCode)
{
    // Device numbers match the units built in SetUp: 0x00 for the main template, 0x11 for the
    // remote one.
    for (UnitKind kind : {UnitKind::Main, UnitKind::Remote}) {
        const std::uint8_t device = kind == UnitKind::Main ? 0x00 : 0x11;
        const QList<std::uint16_t> codes = templateCodes(kind);
        // Several frames: the station sends the ticked rows of one page at a time.
        for (qsizetype from = 0; from < codes.size(); from += 20) {
            // mid() clamps the last chunk, so 45 codes give frames for codes 0 to 19, 20 to 39 and
            // 40 to 44.
            const QList<std::uint16_t> chunk = codes.mid(from, 20);
            const ParsedFrame answer = exchange(CmdQuery, device, zeroedQuery(chunk));
            ASSERT_TRUE(answer.found) << "no valid answer for codes from " << from;
            EXPECT_EQ(answer.header.siteNumber, Site);
            EXPECT_EQ(answer.header.deviceNumber, device);
            // Every answer must carry packet number 1, the number each command goes out with:
            // stationCommandRaw passes counter 0, and BuildFrameHeader writes counter + 1.
            EXPECT_EQ(answer.header.packetNumber, 1);
            EXPECT_EQ(answer.header.commandCode, CmdQuery);
            EXPECT_EQ(answer.header.responseFlag, 0);
            EXPECT_EQ(answer.header.interactionFlag, 0);
            ASSERT_EQ(answer.objects.size(), chunk.size());
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                const MonitorObject &object = answer.objects[i];
                EXPECT_EQ(object.code, chunk[i]);
                EXPECT_EQ(object.errorCode, 0);
                // value_or(-1) makes a code with no known width fail here rather than match an
                // empty content.
                EXPECT_EQ(object.content.size(), DecodedContentWidth(chunk[i]).value_or(-1))
                    << "code " << std::hex << chunk[i];
            }
        }
    }
}

TEST_F(UnitOverUdp, OwnNumbersAndSampleValuesAreAnswered)
{
    // Six codes in one query; the answer objects are checked by position, so the unit must keep
    // the order of the query.
    const ParsedFrame answer = exchange(CmdQuery, 0x00, zeroedQuery({0x0101, 0x0102, 0x0151, 0x0501, 0x0506, 0x0301}));
    ASSERT_TRUE(answer.found);
    ASSERT_EQ(answer.objects.size(), 6);
    EXPECT_EQ(answer.objects[0].content.toByteArray(), QByteArray::fromHex("78563412"));   // low byte first
    EXPECT_EQ(answer.objects[1].content.toByteArray(), QByteArray::fromHex("00"));
    EXPECT_EQ(answer.objects[2].content.toByteArray(), QByteArray::fromHex("7F000001"));   // 127.0.0.1
    EXPECT_EQ(answer.objects[3].content.toByteArray(), QByteArray::fromHex("23"));         // 35 degrees
    EXPECT_EQ(answer.objects[4].content.toByteArray(), QByteArray::fromHex("0C"));         // VSWR 1.2
    EXPECT_EQ(answer.objects[5].content.toByteArray(), QByteArray::fromHex("00"));         // no alarm

    // The same code 0x0102 on the remote unit answers 11, where the main unit answered 00 above:
    // each unit's device number.
    const ParsedFrame fromRemote = exchange(CmdQuery, 0x11, zeroedQuery({0x0102}));
    ASSERT_TRUE(fromRemote.found);
    EXPECT_EQ(fromRemote.objects.value(0).content.toByteArray(), QByteArray::fromHex("11"));
}

TEST_F(UnitOverUdp, InitialiseRemoteUnitAnswerCarriesThePortCountsWhereTheStationReadsThem)
{
    // The object carries empty content rather than a zeroed width, and the answer is checked by
    // raw byte offset rather than through parseBinary.
    station.send(stationCommandWire(CmdQuery, Site, 0x00, {{0x0BA0, {}}}), unitPort);
    const SearchResult result = SearchBinaryFrame(station.receive());
    ASSERT_EQ(result.outcome, SearchOutcome::Found);
    const QByteArray &frame = result.frame;
    // At least 28 bytes, so that every offset read below, up to 24, lies inside the frame.
    ASSERT_GE(frame.size(), 25 + 3);
    // Bytes 15 and 16 hold the object code low byte first, with only the low four bits of byte 16
    // used: A0 then 0B gives 0x0BA0.
    EXPECT_EQ(static_cast<std::uint8_t>(frame[15]) | (static_cast<std::uint8_t>(frame[16]) & 0x0F) << 8, 0x0BA0);
    // Frame bytes 23, 24, 21, 22 are the counts of ports 1, 2, 3, 4.
    EXPECT_EQ(frame[23], 2);
    EXPECT_EQ(frame[24], 0);
    EXPECT_EQ(frame[21], 1);
    EXPECT_EQ(frame[22], 3);
}

TEST_F(UnitOverUdp, SetIsAppliedAndALaterQueryReturnsIt)
{
    // Contents of widths 1, 1, 2, 20 and 4; the fourth is an 11-character string padded with zero
    // bytes to 20.
    const QList<ObjectSpec> values = {{0x0A02, QByteArray::fromHex("01")},
                                      {0x0440, QByteArray::fromHex("0A")},
                                      {0x0131, QByteArray::fromHex("2823")},
                                      {0x0111, QByteArray("13800000001").leftJustified(20, '\0')},
                                      {0x0A18, QByteArray::fromHex("50088700")}};
    const ParsedFrame setAnswer = exchange(CmdSet, 0x00, values);
    ASSERT_TRUE(setAnswer.found);
    EXPECT_EQ(setAnswer.header.commandCode, CmdSet);
    EXPECT_EQ(setAnswer.header.responseFlag, 0);
    ASSERT_EQ(setAnswer.objects.size(), values.size());

    QList<std::uint16_t> codes;
    for (const auto &value : values)
        codes.append(value.first);
    // Reading every code back byte for byte shows that the set was stored and not only
    // acknowledged.
    const ParsedFrame query = exchange(CmdQuery, 0x00, zeroedQuery(codes));
    ASSERT_TRUE(query.found);
    ASSERT_EQ(query.objects.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(query.objects[i].content.toByteArray(), values[i].second) << "code " << std::hex << values[i].first;
}

TEST_F(UnitOverUdp, AlarmEnableSetOfAnAlarmCodeIsAccepted)
{
    // The check reads the stored value directly through main->value rather than through a query.
    const ParsedFrame answer = exchange(CmdSet, 0x00, {{0x0203, QByteArray::fromHex("00")}});
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.header.responseFlag, 0);
    EXPECT_EQ(main->value(0x0203), QByteArray::fromHex("00"));
}

TEST_F(UnitOverUdp, UnknownCodeAndWrongWidthGiveObjectErrorsAndNothingIsApplied)
{
    // One frame mixes a wrong width, an unknown code and a valid object, so the per-object error
    // codes can be told apart.
    const ParsedFrame answer = exchange(CmdSet, 0x00, {{0x0A02, QByteArray::fromHex("0100")},   // width 1 expected
                                                       {0x0777, QByteArray::fromHex("05")},     // not in the template
                                                       {0x0440, QByteArray::fromHex("07")}});
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.header.responseFlag, 1);   // executed conditionally
    ASSERT_EQ(answer.objects.size(), 3);
    EXPECT_EQ(answer.objects[0].errorCode, 4);   // code and length do not match
    EXPECT_EQ(answer.objects[1].errorCode, 1);   // code not recognised
    EXPECT_EQ(answer.objects[2].errorCode, 0);
    // 0x0A02 must still read 00, so the rejected two-byte value was not stored.
    EXPECT_EQ(main->value(0x0A02), QByteArray::fromHex("00"));
    EXPECT_EQ(main->value(0x0440), QByteArray::fromHex("07"));

    // The remote template has no site number.
    const ParsedFrame remoteAnswer = exchange(CmdQuery, 0x11, zeroedQuery({0x0101}));
    ASSERT_TRUE(remoteAnswer.found);
    // value(0) yields a default object if the answer has none, so a missing object also fails this
    // check.
    EXPECT_EQ(remoteAnswer.objects.value(0).errorCode, 1);
}

TEST_F(UnitOverUdp, CommandWithBadCrcIsAnsweredWithResponseFlag4)
{
    // Flips the lowest bit of the byte before the last one on the wire, so the frame still parses
    // but its CRC no longer matches.
    QByteArray wire = stationCommandWire(CmdQuery, Site, 0x00, {{0x0A02, QByteArray(1, '\0')}});
    wire[wire.size() - 2] = static_cast<char>(wire[wire.size() - 2] ^ 0x01);
    station.send(wire, unitPort);
    const ParsedFrame answer = parseBinary(station.receive());
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.header.responseFlag, 4);
}

TEST_F(UnitOverUdp, FaultsOnRequest)
{
    // Response flag on request.
    main->setFaults({false, false, 2});
    ParsedFrame answer = exchange(CmdQuery, 0x00, zeroedQuery({0x0A02}));
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.header.responseFlag, 2);

    // Wrong CRC on request: the station's search rejects the answer.
    main->setFaults({true, false, std::nullopt});
    station.send(stationCommandWire(CmdQuery, Site, 0x00, zeroedQuery({0x0A02})), unitPort);
    // Something must arrive, so the NoMatch below comes from the bad CRC and not from silence.
    const QByteArray badCrc = station.receive();
    ASSERT_FALSE(badCrc.isEmpty());
    EXPECT_EQ(SearchBinaryFrame(badCrc).outcome, SearchOutcome::NoMatch);

    // Silent: the command is read, nothing is sent.
    main->setFaults({false, true, std::nullopt});
    // Both spies start after the fault is set. commandReceived proves the command was read, so a
    // frameOut count of zero means silence and not a slow datagram.
    QSignalSpy received(main, &SimUnit::commandReceived);
    QSignalSpy sent(main, &SimUnit::frameOut);
    station.send(stationCommandWire(CmdQuery, Site, 0x00, zeroedQuery({0x0A02})), unitPort);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(sent.count(), 0);
}

TEST_F(UnitOverUdp, FrameForAnUnknownDeviceIsIgnored)
{
    // frameReceived proves the datagram was read before hasPending is checked; device 0x42 matches
    // neither unit.
    QSignalSpy frames(endpoint.get(), &UnitEndpoint::frameReceived);
    QSignalSpy events(endpoint.get(), &UnitEndpoint::eventLine);
    station.send(stationCommandWire(CmdQuery, Site, 0x42, zeroedQuery({0x0A02})), unitPort);
    ASSERT_TRUE(frames.wait(5000));
    EXPECT_FALSE(station.hasPending());
    bool ignored = false;
    for (const QList<QVariant> &event : events)
        ignored = ignored || event.value(0).toString().startsWith(QStringLiteral("ignored site=12345678 dev=42"));
    EXPECT_TRUE(ignored);
}

// The serial medium: a pseudo-terminal pair, the unit on the slave, the station on the master.
TEST(UnitOverSerial, AnswersAQueryOnThePtySlave)
{
    test::ensureCoreApp();
    // The test holds the master side; the unit's SerialChannel opens the slave by the name that
    // ptsname_r reports.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128] = {};
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    UnitEndpoint endpoint(new SerialChannel(QString::fromLatin1(name)));
    endpoint.addUnit(new SimUnit({Site, 0x00, {}}));
    QSignalSpy ready(&endpoint, &UnitEndpoint::ready);
    endpoint.open();
    // Unlike the UDP fixture, which may wait, the serial channel must have emitted ready inside
    // open() itself.
    ASSERT_EQ(ready.count(), 1);

    // CommSerial is the link type, which the answer must carry back (checked at the end).
    const QByteArray command = stationCommandWire(CmdQuery, Site, 0x00, {{0x0A02, QByteArray(1, '\0')}}, CommSerial);
    ASSERT_EQ(::write(master, command.constData(), static_cast<size_t>(command.size())), command.size());
    QByteArray received;
    // Polls the non-blocking master until at least 21 bytes have arrived and the last one is 0x7E;
    // 21 is also the wire length the TCP test expects for the answer to this one-object query.
    const bool complete = QTest::qWaitFor([&] {
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
        return received.size() >= 21 && received.endsWith('\x7E');
    }, 5000);
    ::close(master);
    ASSERT_TRUE(complete);
    const ParsedFrame answer = parseBinary(received);
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.header.linkType, CommSerial);
    EXPECT_EQ(answer.objects.value(0).code, 0x0A02);
}

} // namespace
