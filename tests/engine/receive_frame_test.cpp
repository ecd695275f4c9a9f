// ReceiveFrame: the search outcome, the log lines, the network bookkeeping, the rejection of
// failed answers, the end of the answer wait, and the answer timer.

#include "support/engine_fixture.h"

#include "protocol/frame.h"

#include <QSignalSpy>
#include <QTest>

namespace rm::test {
namespace {

// The site number as the text stored in the site table, and the same value as a number for
// building frames.
const QString SiteText = QStringLiteral("12345678");
constexpr std::uint32_t Site = 0x12345678;

// The answer to a query of 0x0A02 from site 0x12345678 on the network link (CRC 0xA92B).
const QByteArray ReferenceAnswer = hexBytes("7E 03 01 78 56 34 12 00 01 00 00 01 02 00 04 02 0A 01 2B A9 7E");

// Appends the CRC of raw[1..] to a raw frame.
QByteArray withCrc(QByteArray raw)
{
    // The CRC covers every byte after the opening flag and goes out low byte first, so the 0xA92B
    // of ReferenceAnswer is appended as 2B then A9. No closing flag is added; callers pass the
    // result to wireOf.
    const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1));
    raw.append(static_cast<char>(crc & 0xFF));
    raw.append(static_cast<char>(crc >> 8));
    return raw;
}

class ReceiveFrameTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
    }

    // A command of `kind` waiting for its answer, with the log cleared.
    void awaitAnswer(Command command = Command::ChannelSwitchQuery)
    {
        // startCommand has to succeed and leave AnswerPending set. The log is cleared afterwards,
        // so the tests see only the lines the received frame produces.
        ASSERT_TRUE(engine().startCommand(command));
        ASSERT_TRUE(engine().state().AnswerPending);
        window.log.clear();
    }

    // Text of the stored QueryValue of parameter 0501 on the main unit. It is empty when nothing
    // was stored.
    QString temperature() { return paramValue(QStringLiteral("QueryValue"), SiteText, QStringLiteral("00"), QStringLiteral("0501")); }
    QByteArray temperatureAnswer(std::uint8_t responseFlag = 0, std::uint8_t value = 35)
    {
        // A one-object frame whose object 0x0501 holds a single byte. With the default value 35,
        // temperature() reads back "35". A non-zero responseFlag turns it into a rejected answer.
        return unitFrame(CmdQuery, Site, 0, 1, responseFlag, object(0x0501, QByteArray(1, char(value))));
    }
};

TEST_F(ReceiveFrameTest, stampsOnTheSystemClockFollowItsSeconds)
{
    // The engine on the system clock: every line's stamp is the local time of its line, also when
    // the stamp of the second before is kept.
    settings.clock = {};
    makeEngine();
    const auto stampOf = [&](const QString &line) {
        // The stamp is the first 19 characters of a log line, in day/month/year order.
        return QDateTime::fromString(line.left(19), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    const auto logged = [&] {
        window.log.clear();
        // Wall-clock readings on both sides of the call bound the stamp, once the lower bound is
        // truncated to its whole second.
        const QDateTime before = QDateTime::currentDateTime();
        engine().onNetworkFrame(ReferenceAnswer, QStringLiteral("192.168.5.5"), 6000);
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_FALSE(window.log.isEmpty());
        const QDateTime at = stampOf(window.log.value(0));
        EXPECT_TRUE(at.isValid()) << window.log.value(0).toStdString();
        // Stamps show whole seconds.
        EXPECT_LE(before.addMSecs(-before.time().msec()), at) << window.log.value(0).toStdString();
        EXPECT_LE(at, after) << window.log.value(0).toStdString();
        return at;
    };
    const QDateTime first = logged();
    // The second call usually falls in the same second as the first; the bounds are still checked.
    logged();
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    // Waits up to 5 s for the wall-clock second to change, so the third stamp has to be later than
    // the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 5000));
    EXPECT_GT(logged(), first) << "a new second, a new stamp";
}

TEST_F(ReceiveFrameTest, referenceAnswerIsLoggedRecordedAndEndsTheWait)
{
    awaitAnswer();
    engine().onNetworkFrame(ReferenceAnswer, QStringLiteral("192.168.5.5"), 6000);

    // The receive line shows every byte of the wire frame, both flags included, as upper-case hex
    // without spaces. "Command Successfully" follows it.
    EXPECT_EQ(window.log, (QStringList{Stamp + QStringLiteral(" receive data:7E0301785634120001000001020004020A012BA97E"),
                                       QStringLiteral("Command Successfully")}));
    // Any frame moves its unit's IPAddress to the sender, here replacing the configured 10.0.0.7.
    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), SiteText, QStringLiteral("00")), QStringLiteral("192.168.5.5"));
    EXPECT_EQ(unitColumn(QStringLiteral("ConnectStatus"), SiteText, QStringLiteral("00")), QStringLiteral("Connected"));
    EXPECT_EQ(window.siteEditorAddresses.last(), QStringLiteral("192.168.5.5"));
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("192.168.5.5")) << "the current site was heard at a new address";
    // The site, device and packet numbers of the frame are kept in the engine's state.
    EXPECT_EQ(engine().state().LastFrameSiteNumber, Site);
    EXPECT_EQ(engine().state().LastFrameDeviceNumber, 0);
    EXPECT_EQ(engine().state().LastFramePacketNumber, 1);
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_FALSE(engine().state().AnswerPending);
    EXPECT_FALSE(window.progressVisible);
}

// Every frame marks its own unit connected at the sender's address, but the site editor and
// CurDevIP show the current site: another site's frame leaves them alone.
TEST_F(ReceiveFrameTest, anotherSitesFrameLeavesTheCurrentAddressAlone)
{
    // The site number 0x2B is stored as eight upper-case hex digits, "0000002B".
    addSite(QStringLiteral("South1"), QStringLiteral("0000002B"), QStringLiteral("10.0.0.8"), QStringLiteral("5000"),
            {}, false);
    // Makes North1 the current site, so only frames from North1 may change CurDevIP and the site
    // editor.
    engine().setCurrentDeviceAddress(QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
    // Cleared so any address pushed to the editor by the report below would show up.
    window.siteEditorAddresses.clear();
    engine().onNetworkFrame(wireOf(unitFrame(CmdReport, 0x2B, 0, 1, 0, object(0x0141, QByteArray(1, '\x01')))),
                            QStringLiteral("10.0.0.99"), 6000);
    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), QStringLiteral("0000002B"), QStringLiteral("00")),
              QStringLiteral("10.0.0.99"));
    EXPECT_TRUE(window.siteEditorAddresses.isEmpty());
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.0.0.7"));

    // ReferenceAnswer comes from North1, the current site, so both the editor and CurDevIP follow
    // its new sender address.
    engine().onNetworkFrame(ReferenceAnswer, QStringLiteral("10.0.0.42"), 6000);
    EXPECT_EQ(window.siteEditorAddresses, QStringList{QStringLiteral("10.0.0.42")});
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.0.0.42"));
}

TEST_F(ReceiveFrameTest, crcMismatchLogsTheCandidateAndTheCrcError)
{
    awaitAnswer();
    QByteArray broken = ReferenceAnswer;
    // Index 18 holds the CRC's low byte, 0x2B. Setting it to 0x2C breaks the CRC and nothing else;
    // the receive line below shows the change.
    broken[18] = 0x2C;
    // receiveFrame is called directly, so no sender address is recorded. With the failed CRC the
    // unit stays disconnected, yet the wait still ends.
    engine().receiveFrame(broken, CommNetwork);

    EXPECT_EQ(window.log, (QStringList{Stamp + QStringLiteral(" receive data:7E0301785634120001000001020004020A012CA97E"),
                                       QStringLiteral("CRC check error of received data")}));
    EXPECT_EQ(unitColumn(QStringLiteral("ConnectStatus"), SiteText, QStringLiteral("00")), QStringLiteral("Disconnected"));
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_FALSE(engine().state().AnswerPending);
}

// A response flag, and the text expected as the second log line for it.
struct FlagCase {
    std::uint8_t flag;
    const char *text;
};

// The tests below run once per FlagCase.
class RejectedAnswers : public ReceiveFrameTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(RejectedAnswers, logTheirResponseFlagAndStoreNothing)
{
    // A set command waits, so a rejected answer ends its wait.
    awaitAnswer(Command::ChannelSwitchSet);
    receive(temperatureAnswer(GetParam().flag));

    ASSERT_EQ(window.log.size(), 2);
    EXPECT_EQ(window.log.at(1), QString::fromUtf8(GetParam().text));
    // The rejected answer stores no value for its object.
    EXPECT_EQ(temperature(), QString());
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_FALSE(engine().state().AnswerPending);
}

// Flags 1 to 5 each have their own text. 0xFF, outside that range, gets the same text as 5.
INSTANTIATE_TEST_SUITE_P(Flags, RejectedAnswers,
                         ::testing::Values(FlagCase{1, "命令被有条件执行"}, FlagCase{2, "设备编号错"},
                                           FlagCase{3, "长度错"}, FlagCase{4, "CRC校验错"},
                                           FlagCase{5, "其它错误"}, FlagCase{0xFF, "其它错误"}));

TEST_F(ReceiveFrameTest, commandFrameReceivedAsAnAnswerIsRejected)
{
    awaitAnswer();
    // This frame is rejected with the same text as flags 5 and 0xFF, and the wait ends.
    engine().receiveFrame(hexBytes("7E 03 01 78 56 34 12 00 01 00 80 01 02 FF 04 02 0A 00 24 1E 7E"), CommNetwork);
    EXPECT_EQ(window.log.last(), QStringLiteral("其它错误"));
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

TEST_F(ReceiveFrameTest, rejectedAnswerWithoutQueryOrSetLeavesTheWaitRunning)
{
    // The pending kind is RemoteInit, neither query nor set. A rejected answer only logs its
    // receive line and leaves both the pending kind and the wait in place.
    awaitAnswer(Command::InitialiseRemoteUnit);
    receive(temperatureAnswer(2));
    EXPECT_EQ(window.log.size(), 1) << "only the receive line";
    EXPECT_EQ(engine().state().pending, PendingCommand::RemoteInit);
    EXPECT_TRUE(engine().state().AnswerPending);
}

TEST_F(ReceiveFrameTest, searchStartsAtTheFirstFlagAndTakesOnlyTheFirstFrame)
{
    const QByteArray first = wireOf(temperatureAnswer(0, 35));
    const QByteArray second = wireOf(temperatureAnswer(0, 36));
    // Two leading zero bytes come before the first flag. Two whole frames follow, and only the
    // first is handled: the value 35 is stored, and the log holds one receive line and one success
    // line.
    engine().receiveFrame(hexBytes("00 00") + first + second, CommSerial);
    EXPECT_EQ(temperature(), QStringLiteral("35"));
    EXPECT_EQ(window.log.size(), 2);
}

TEST_F(ReceiveFrameTest, flagsCloserThanAFrameGiveNoLogLine)
{
    // Five bytes between two flags are too short to be a frame. With no command waiting, nothing
    // is logged.
    engine().receiveFrame(hexBytes("7E 61 62 63 7E"), CommSerial);
    EXPECT_TRUE(window.log.isEmpty());

    awaitAnswer();
    engine().setCommStyle(CommSerial);
    // With a command waiting on the serial link, the same bytes log only the CRC error line, with
    // no receive line in front of it.
    engine().receiveFrame(hexBytes("7E 61 62 63 7E"), CommSerial);
    EXPECT_EQ(window.log, QStringList{QStringLiteral("CRC check error of received data")});
}

TEST_F(ReceiveFrameTest, reportsAreHandledWhateverTheirResponseFlag)
{
    // A response flag of 5 would reject an answer, but a report is still stored and logged as
    // successful.
    receive(unitFrame(CmdReport, Site, 0, 7, 0x05, hexBytes("04 41 01 03")), CommSerial);
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog where ReportItem='Inspection report'")), 1);
    EXPECT_EQ(window.log.last(), QStringLiteral("Command Successfully"));
}

TEST_F(ReceiveFrameTest, reportOfKindSevenOnTheNetworkIsAnsweredAndGoesNoFurther)
{
    // The UDP peer is set to the frame's sender, so the answer's address and port can be checked.
    links.udpPeerIp = QStringLiteral("192.168.5.5");
    links.udpPeerPort = 6001;
    // Packet number 0x0203 has to come back in the answer built below.
    const QByteArray report = unitFrame(CmdReport, Site, 0, 0x0203, 0, hexBytes("04 41 01 07"));
    engine().onNetworkFrame(wireOf(report), QStringLiteral("192.168.5.5"), 6001);

    ASSERT_EQ(links.networkSends.size(), 1);
    EXPECT_EQ(links.networkSends.first().ip, QStringLiteral("192.168.5.5"));
    EXPECT_EQ(links.networkSends.first().port, 6001);
    EXPECT_EQ(links.networkSends.first().wire,
              wireOf(withCrc(hexBytes("7E 03 01 78 56 34 12 00 03 02 00 01 01 00 04 41 01 07"))));
    // A report of kind 7 is answered but never stored.
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog")), 0);
    // Exactly two tagged lines: the report as received, and the answer as sent under "Alarm
    // autoResponse:".
    EXPECT_EQ(window.taggedLines(), (QStringList{QStringLiteral("receive data:") + QString::fromLatin1(wireOf(report).toHex().toUpper()),
                                                 QStringLiteral("Alarm autoResponse:")
                                                     + QString::fromLatin1(links.networkSends.first().wire.toHex().toUpper())}));
    EXPECT_FALSE(window.log.contains(QStringLiteral("Command Successfully")));
    EXPECT_EQ(unitColumn(QStringLiteral("ConnectStatus"), SiteText, QStringLiteral("00")), QStringLiteral("Connected"));
}

TEST_F(ReceiveFrameTest, reportOfKindSevenWhileAQueryWaitsIsNeitherAnsweredNorEndsTheWait)
{
    awaitAnswer();
    links.networkSends.clear();
    // A kind-7 report that arrives while a query waits is not answered and does not end the wait.
    // Other report kinds do end it (see report_handling_test).
    receive(unitFrame(CmdReport, Site, 0, 3, 0, hexBytes("04 41 01 07")));
    EXPECT_TRUE(links.networkSends.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);
    EXPECT_TRUE(engine().state().AnswerPending);
}

TEST_F(ReceiveFrameTest, connectTimeQueryAnswerIsHandledWithoutLogLines)
{
    // An answer to the query made at connect time is handled silently: the value is stored, no log
    // lines are written, and the wait ends.
    ASSERT_TRUE(engine().connectTimeQuery());
    receive(temperatureAnswer());
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_EQ(temperature(), QStringLiteral("35"));
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

TEST_F(ReceiveFrameTest, packetNumberFFFFIsNotRecorded)
{
    receive(unitFrame(CmdQuery, Site, 0, 0x0042, 0, object(0x0501, QByteArray(1, 1))));
    // Packet number 0xFFFF is not recorded, so the 0x0042 of the previous frame stays. The device
    // number 3 of this frame is still recorded.
    receive(unitFrame(CmdQuery, Site, 3, 0xFFFF, 0, object(0x0501, QByteArray(1, 1))));
    EXPECT_EQ(engine().state().LastFramePacketNumber, 0x0042);
    EXPECT_EQ(engine().state().LastFrameDeviceNumber, 3);
}

// ---- short messages ---------------------------------------------------------------------------

TEST_F(ReceiveFrameTest, shortMessageAnswerIsHandledAndTheMessageDeleted)
{
    engine().setCommStyle(CommSms);
    awaitAnswer();
    // The modem's read reply carries the frame and its sender. The sender number is kept in
    // SmsSenderNumber.
    const QByteArray response = smsReadResponse(temperatureAnswer(), QStringLiteral("+8613911112222"));
    engine().onSmsReadResponse(response);

    EXPECT_EQ(temperature(), QStringLiteral("35"));
    EXPECT_EQ(engine().state().SmsSenderNumber, QStringLiteral("+8613911112222"));
    // The message is deleted once after it is read, and SmsDeleteDone records that.
    EXPECT_EQ(links.deleteReads, 1);
    EXPECT_TRUE(engine().state().SmsDeleteDone);
    ASSERT_EQ(window.log.size(), 2);
    // The logged data begins with '!', the marker that opens the frame text of a short message.
    EXPECT_TRUE(window.log.first().startsWith(Stamp + QStringLiteral(" receive data:!")));
    EXPECT_EQ(window.log.last(), QStringLiteral("Command Successfully"));
}

TEST_F(ReceiveFrameTest, shortMessageInLowerCaseHexFailsTheCrcAndIsDeletedOnce)
{
    engine().setCommStyle(CommSms);
    awaitAnswer();
    // The value 0x2A puts "2A" into the hex text, so lower-casing changes at least one character.
    QByteArray response = smsReadResponse(temperatureAnswer(0, 0x2A));   // "2A" becomes "2a"
    const qsizetype open = response.indexOf('!');
    const qsizetype close = response.indexOf('!', open + 1);
    // Lower-cases the span from the first '!' up to the second one, leaving the second '!' and the
    // rest of the reply as they were.
    response.replace(open, close - open, response.mid(open, close - open).toLower());
    engine().onSmsReadResponse(response);

    // Lower-case hex fails the CRC: nothing is stored, and the message is still deleted only once.
    EXPECT_EQ(window.log.last(), QStringLiteral("CRC check error of received data"));
    EXPECT_EQ(links.deleteReads, 1);
    EXPECT_EQ(temperature(), QString());
}

TEST_F(ReceiveFrameTest, shortReadResponseNeverYieldsAFrame)
{
    engine().setCommStyle(CommSms);
    const QByteArray response("+CMGR: \"REC READ\",\"+8613900000001\",,\"x\"\r\n!0201!");
    // Guards the premise of this test: the reply stays at 50 bytes or fewer.
    ASSERT_LE(response.size(), 50);
    engine().onSmsReadResponse(response);
    EXPECT_TRUE(window.log.isEmpty());
    // Even a reply too short to hold a frame is deleted, and its sender is still parsed.
    EXPECT_EQ(links.deleteReads, 1);
    EXPECT_EQ(engine().state().SmsSenderNumber, QStringLiteral("+8613900000001"));
}

// ---- the answer timer -------------------------------------------------------------------------

TEST_F(ReceiveFrameTest, unansweredCommandTimesOutWithItsLogLine)
{
    // The same time-out behaviour is checked on the serial and the network link in turn.
    for (CommStyle style : {CommSerial, CommNetwork}) {
        engine().setCommStyle(style);
        // The log is cleared between rounds, so each round expects exactly one time-out line.
        window.log.clear();
        awaitAnswer();
        QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
        // Waits up to 5 s for the answer timer to end the wait.
        ASSERT_TRUE(ended.wait(5000));
        EXPECT_EQ(window.log, QStringList{QStringLiteral("No response received within the specified time, operation failed")});
        EXPECT_EQ(engine().state().pending, PendingCommand::None);
        EXPECT_FALSE(engine().state().AnswerPending);
        EXPECT_FALSE(window.progressVisible);
    }
}

TEST_F(ReceiveFrameTest, sendWithoutPendingKindStillWaitsAndTimesOut)
{
    engine().setCommStyle(CommSerial);
    // The channel switch query is sent directly, with no pending kind set: no log lines, no
    // progress display, yet the answer timer is still armed.
    engine().setPendingCommand(PendingCommand::None);
    ASSERT_TRUE(engine().channelSwitchQuery());
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_EQ(window.progressShows, 0);
    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(window.log, QStringList{QStringLiteral("No response received within the specified time, operation failed")});
}

TEST_F(ReceiveFrameTest, connectTimeQueryTimesOutSilently)
{
    ASSERT_TRUE(engine().connectTimeQuery());
    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    // A connect-time query that gets no answer ends its wait without logging the time-out line.
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

TEST_F(ReceiveFrameTest, answerStopsTheTimer)
{
    awaitAnswer();
    ASSERT_TRUE(engine().answerTimerRunning());
    receive(temperatureAnswer());
    // A matching answer stops the answer timer, so no time-out line can follow it.
    EXPECT_FALSE(engine().answerTimerRunning());
}

} // namespace
} // namespace rm::test
