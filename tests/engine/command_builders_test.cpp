// The command builders: the exact bytes each command puts on the link, and the messages of the
// commands that send nothing.

#include "support/engine_fixture.h"

#include "protocol/frame.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace rm::test {
namespace {

constexpr std::uint32_t Site = 0x00001234;
const QString SiteText = QStringLiteral("00001234");

class CommandBuildersTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
        // UDP is the starting link for each test. Tests that need TCP, serial or SMS switch the
        // protocol or comm style themselves before starting a command.
        links.protocol = NetProtocol::Udp;
    }

    // Selects rows of the current unit for the next command, with their values to set.
    void select(const QString &code, const QString &setValue = {}, const QString &paramClass = {})
    {
        // SelectFlag 1 puts the row into the next set or query. A null setValue leaves SetValue as
        // the database holds it. An empty but non-null one writes an empty value, which the set
        // command refuses.
        setParam(QStringLiteral("SelectFlag"), 1, SiteText, code);
        if (!setValue.isNull())
            setParam(QStringLiteral("SetValue"), setValue, SiteText, code);
        // ParamClass is written only when one is given, so other rows keep the class already
        // stored for them.
        if (!paramClass.isEmpty())
            setParam(QStringLiteral("ParamClass"), paramClass, SiteText, code);
    }

    // Stands for the operator opening a page of the parameter window. The commands read the page
    // number and parameter class from the window, not from the rows.
    void onPage(int page, const QString &paramClass)
    {
        window.page = page;
        window.paramClass = paramClass;
    }

    // The escaped frame the station should send with these objects.
    QByteArray expectedWire(std::uint8_t commandCode, const QByteArray &objects, std::uint8_t device = 0)
    {
        // Builds the unescaped frame with packet number 0 and escapes it with wireOf. Comparing
        // the result with sentWire checks the exact bytes put on the link.
        return wireOf(BuildRawFrame(commandCode, CommNetwork, Site, device, 0, objects));
    }

    QByteArray sentWire() const
    {
        // Gives an empty array when nothing was sent, so a comparison against an expected frame
        // fails instead of reading past the list.
        return links.networkSends.isEmpty() ? QByteArray() : links.networkSends.last().wire;
    }
};

// The three rows have three widths: 0004 is a 20-byte text, 0101 a four-byte number and 0A02 a
// single byte. Their objects follow one another in the order of the rows.
TEST_F(CommandBuildersTest, setListOfThreeRowsEncodesEachType)
{
    onPage(0, QStringLiteral("Device Information"));
    select(QStringLiteral("0004"), QStringLiteral("ABC"));
    // ReadOnly 0 lets the text row pass the read-only check of the set command; the next test case
    // shows the refusal without it.
    setParam(QStringLiteral("ReadOnly"), 0, SiteText, QStringLiteral("0004"));
    select(QStringLiteral("0101"), QStringLiteral("1234"), QStringLiteral("Device Information"));
    select(QStringLiteral("0A02"), QStringLiteral("1"), QStringLiteral("Device Information"));

    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));

    // Each object is its length byte, then the row code low byte first, then the value. 0x17 = 23
    // = 1 + 2 + 20 for "ABC" padded with zeros; 7 for 0x1234 written as 34 12 00 00; 4 for the
    // single value 1.
    const QByteArray objects = hexBytes("17 04 00 41 42 43") + QByteArray(17, '\0')
                               + hexBytes("07 01 01 34 12 00 00") + hexBytes("04 02 0A 01");
    EXPECT_EQ(sentWire(), expectedWire(CmdSet, objects));
    EXPECT_EQ(links.networkSends.last().ip, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(links.networkSends.last().port, 5000);
    EXPECT_EQ(engine().state().pending, PendingCommand::Set);
    EXPECT_EQ(window.progressCaption, QStringLiteral("Set parameters"));
    // The progress maximum equals the number of rows in the command, here 3.
    EXPECT_EQ(window.progressMaximum, 3);
    EXPECT_TRUE(window.progressVisible);
    EXPECT_TRUE(engine().state().AnswerPending);
    ASSERT_EQ(window.taggedLines().size(), 1);
    // Only one tagged line is logged, holding the whole escaped frame in upper-case hex after
    // "Send data:".
    EXPECT_EQ(window.taggedLines().first(), QStringLiteral("Send data:") + QString::fromLatin1(sentWire().toHex().toUpper()));
}

TEST_F(CommandBuildersTest, connectTimeQueryMatchesTheReferenceFrame)
{
    // The selected site's number differs from the fixture site, so this frame carries 0x12345678
    // and not Site.
    window.selectSite(QStringLiteral("North1"), QStringLiteral("12345678"), 0x12345678);
    window.device = 0x11;

    // The connect-time query is compared against a fixed reference frame, not one built by
    // expectedWire.
    ASSERT_TRUE(engine().connectTimeQuery());

    EXPECT_EQ(sentWire(), hexBytes("7E 03 01 78 56 34 12 00 01 00 80 01 02 FF 04 02 0A 00 24 1E 7E"));
    EXPECT_EQ(engine().state().pending, PendingCommand::ConnectQuery);
    // The query sets the window's device back to 0 and opens no progress display.
    EXPECT_EQ(window.device, 0);
    EXPECT_TRUE(window.log.isEmpty()) << "the connect-time query is sent without a log line";
    EXPECT_EQ(window.progressShows, 0);
}

TEST_F(CommandBuildersTest, connectTimeQueryIsSentOnlyOnUdp)
{
    // Over TCP the query is refused even with a connection to the site's address. Over serial it
    // is refused even after the protocol is set back to UDP.
    links.protocol = NetProtocol::Tcp;
    links.tcpConnections << QStringLiteral("10.0.0.7");
    EXPECT_FALSE(engine().connectTimeQuery());
    engine().setCommStyle(CommSerial);
    links.protocol = NetProtocol::Udp;
    EXPECT_FALSE(engine().connectTimeQuery());
    EXPECT_TRUE(links.networkSends.isEmpty());
    EXPECT_TRUE(links.serialWrites.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

TEST_F(CommandBuildersTest, alarmRowsSetTheirEnableAndQueryStatusAndEnable)
{
    // On the alarm page a set row carries its AlarmEnable value and its ReadOnly flag is ignored.
    // A query asks for two objects for each row.
    onPage(3, QStringLiteral("Alarm Status"));
    select(QStringLiteral("0301"));
    setParam(QStringLiteral("AlarmEnable"), 1, SiteText, QStringLiteral("0301"));
    setParam(QStringLiteral("ReadOnly"), 1, SiteText, QStringLiteral("0301"));   // not looked at

    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    // For row 0301 the set writes AlarmEnable 1 under code 0x0201, low byte first.
    EXPECT_EQ(sentWire(), expectedWire(CmdSet, hexBytes("04 01 02 01")));

    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    // The query asks for 0x0301 and then 0x0201, each with a zero one-byte value.
    EXPECT_EQ(sentWire(), expectedWire(CmdQuery, hexBytes("04 01 03 00 04 01 02 00")));
    EXPECT_EQ(window.progressCaption, QStringLiteral("Query parameters"));
}

TEST_F(CommandBuildersTest, queryCarriesZeroedContentOfEachTypeWidthAndSkipsWriteOnlyRows)
{
    // The zeroed query values show the widths: 0101 is four bytes, 0131 two and 0151 four. Row
    // 0160 is marked WriteOnly and gets no object.
    onPage(1, QStringLiteral("network Parameter"));
    select(QStringLiteral("0101"));
    select(QStringLiteral("0131"));
    select(QStringLiteral("0151"));
    select(QStringLiteral("0160"));
    setParam(QStringLiteral("WriteOnly"), 1, SiteText, QStringLiteral("0160"));
    // The selected device goes into the frame header, so expectedWire gets 0x11 as well.
    window.device = 0x11;

    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    EXPECT_EQ(sentWire(), expectedWire(CmdQuery,
                                       hexBytes("07 01 01 00 00 00 00  05 31 01 00 00  07 51 01 00 00 00 00"), 0x11));
}

TEST_F(CommandBuildersTest, siteNumberIsPaddedToEightDigitsWhenItChanges)
{
    onPage(1, QStringLiteral("network Parameter"));
    // The hex text "1A2B" is sent as 2B 1A 00 00, widened to the row's four bytes.
    select(QStringLiteral("0101"), QStringLiteral("1A2B"));
    setParam(QStringLiteral("ParamCode"), QStringLiteral("101"), SiteText, QStringLiteral("0101"));
    // A code text of one character is no code: the row is left out.
    select(QStringLiteral("0102"), QStringLiteral("FF"));
    setParam(QStringLiteral("ParamCode"), QStringLiteral("2"), SiteText, QStringLiteral("0102"));
    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    // Only the row whose code text has three characters appears in the frame.
    EXPECT_EQ(sentWire(), expectedWire(CmdSet, hexBytes("07 01 01 2B 1A 00 00")));
}

// One refused set. arrange prepares the rows and the window; kind and text are the one message box
// expected.
struct SetFailureCase {
    const char *name;
    std::function<void(CommandBuildersTest &)> arrange;
    MessageKind kind;
    QString text;
};

// Parameterised by an index into setFailureCases, so each case runs as its own test under its own
// name.
class SetFailures : public CommandBuildersTest, public ::testing::WithParamInterface<int> {};

// Shared by the cases with no selected row and with an empty value. The text holds a \r between
// its two sentences.
const QString NotSelected = QStringLiteral("Not selected\rOr set values null!");

const std::vector<SetFailureCase> &setFailureCases()
{
    // Function-local static, built once on first use, so the suite instantiation and every test
    // read the same list.
    static const std::vector<SetFailureCase> cases{
        {"readOnlyRowOutsideTheAlarms",
         [](CommandBuildersTest &t) { t.select(QStringLiteral("0004"), QStringLiteral("ABC")); },
         MessageKind::Information, QStringLiteral("The parameters include read-only parameters, setting failed!")},
        {"emptyValueAfterGoodRows",
         [](CommandBuildersTest &t) {
             // The first row is valid, so the refusal can only come from the empty value of the
             // second row.
             t.onPage(1, QStringLiteral("network Parameter"));
             t.select(QStringLiteral("0101"), QStringLiteral("1234"));
             t.select(QStringLiteral("0131"), QStringLiteral(""));
         },
         MessageKind::Warning, NotSelected},
        {"noRowSelected", [](CommandBuildersTest &) {}, MessageKind::Warning, NotSelected},
        {"addressOfAnotherSite",
         [](CommandBuildersTest &t) {
             // South2 already owns 10.0.0.9. The spaces around the value in the next line show
             // that the address is compared trimmed.
             t.addSite(QStringLiteral("South2"), QStringLiteral("00005678"), QStringLiteral("10.0.0.9"), {}, {}, false);
             t.onPage(1, QStringLiteral("network Parameter"));
             t.select(QStringLiteral("0151"), QStringLiteral(" 10.0.0.9 "));
         },
         MessageKind::Error, QStringLiteral("Site IP address already exists")},
        {"numberOfAnotherSite",
         [](CommandBuildersTest &t) {
             // Row 0101's "5678" is compared as 00005678, the number South2 already holds.
             t.addSite(QStringLiteral("South2"), QStringLiteral("00005678"), {}, {}, {}, false);
             t.onPage(1, QStringLiteral("network Parameter"));
             t.select(QStringLiteral("0101"), QStringLiteral("5678"));
         },
         MessageKind::Error, QStringLiteral("Site number already exists!")},
        {"valueOutOfRange",
         [](CommandBuildersTest &t) {
             t.onPage(1, QStringLiteral("network Parameter"));
             // 70000 does not fit row 0131, whose query value is two bytes wide.
             t.select(QStringLiteral("0131"), QStringLiteral("70000"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
        {"addressTheCodecRefuses",
         [](CommandBuildersTest &t) {
             t.onPage(1, QStringLiteral("network Parameter"));
             // Three groups are no dotted address, so the address codec refuses the value.
             t.select(QStringLiteral("0130"), QStringLiteral("192.168.1"));
         },
         MessageKind::Error, QStringLiteral("IP Address Error!")},
        {"channelOfAListRebuiltSince",
         [](CommandBuildersTest &t) {
             t.onPage(5, QStringLiteral("Frequency"));
             // This case sets up no channel list, so no channel text can be found in it.
             t.select(QStringLiteral("0410"), QStringLiteral("CH007  886.4000  931.4000"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
        {"headingOfTheChannelList",
         [](CommandBuildersTest &t) {
             t.onPage(5, QStringLiteral("Frequency"));
             // The heading line of a channel list is not a channel and is refused the same way.
             t.select(QStringLiteral("0410"), QStringLiteral("CH-NO   Uplink     Downlink"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
        {"headingOfAFixedChannelTable",
         [](CommandBuildersTest &t) {
             t.onPage(5, QStringLiteral("Frequency"));
             t.select(QStringLiteral("0430"), QStringLiteral("CH-NO   Uplink    Downlink"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
        {"switchTextOutsideItsList",
         [](CommandBuildersTest &t) {
             t.onPage(4, QStringLiteral("Thresholds"));
             // "on" is not one of the texts the switch row offers.
             t.select(QStringLiteral("0401"), QStringLiteral("on"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
        {"frequencyThatIsNoChannel",
         [](CommandBuildersTest &t) {
             t.onPage(5, QStringLiteral("Frequency"));
             // Row 0A10 takes a channel from the list; its heading line gives no frequency.
             t.select(QStringLiteral("0A10"), QStringLiteral("CH-NO   Uplink     Downlink"));
         },
         MessageKind::Error, QStringLiteral("Value is out of range!")},
    };
    return cases;
}

TEST_P(SetFailures, showTheirMessageAndSendNothing)
{
    // GetParam is the index of the case in setFailureCases.
    const SetFailureCase &c = setFailureCases().at(static_cast<std::size_t>(GetParam()));
    // Every case starts on page 0; arrange may move to another page before selecting.
    onPage(0, QStringLiteral("Device Information"));
    c.arrange(*this);

    EXPECT_FALSE(engine().startCommand(Command::ParameterSet));

    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first().first, c.kind);
    EXPECT_EQ(window.messages.first().second, c.text);
    EXPECT_TRUE(links.networkSends.isEmpty());
    // A refused set must leave neither an awaited answer nor a pending command behind.
    EXPECT_FALSE(engine().state().AnswerPending);
    EXPECT_EQ(engine().state().pending, PendingCommand::None) << "nothing went out, nothing is awaited";
}

// The name generator turns each index into the case's name, so a failure is reported by name.
INSTANTIATE_TEST_SUITE_P(Cases, SetFailures, ::testing::Range(0, static_cast<int>(setFailureCases().size())),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return std::string(setFailureCases().at(static_cast<std::size_t>(param.param)).name);
                         });

TEST_F(CommandBuildersTest, readOnlyRowsPassInEngineeringMode)
{
    onPage(0, QStringLiteral("Device Information"));
    select(QStringLiteral("0004"), QStringLiteral("ABC"));
    // Engineering mode lifts the read-only check that refuses the same row otherwise.
    window.engineering = true;
    EXPECT_TRUE(engine().startCommand(Command::ParameterSet));
    EXPECT_TRUE(window.messages.isEmpty());
}

TEST_F(CommandBuildersTest, ownAddressPassesTheAddressCheck)
{
    addSite(QStringLiteral("South2"), QStringLiteral("00005678"), QStringLiteral("10.0.0.9"), {}, {}, false);
    onPage(1, QStringLiteral("network Parameter"));
    select(QStringLiteral("0151"), QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    // The address goes as 0A 00 00 07, its first octet first.
    EXPECT_EQ(sentWire(), expectedWire(CmdSet, hexBytes("07 51 01 0A 00 00 07")));
}

TEST_F(CommandBuildersTest, emptyQueryListShowsItsMessageOnlyForQueryOrSet)
{
    // Page 2 has no selected rows, so startCommand shows the "Not selected" warning.
    onPage(2, QStringLiteral("Realtime Parameters"));
    EXPECT_FALSE(engine().startCommand(Command::ParameterQuery));
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first(), std::make_pair(MessageKind::Warning, NotSelected));

    engine().setPendingCommand(PendingCommand::None);
    // Called directly, parameterQuery refuses again without a second message. This shows the
    // message comes from startCommand only.
    EXPECT_FALSE(engine().parameterQuery());
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(links.networkSends.isEmpty());
}

TEST_F(CommandBuildersTest, frequencyChannelSetsUplinkAndDownlinkFrequency)
{
    onPage(5, QStringLiteral("Frequency"));
    // The first entry is the heading, so CH000 is item 1 and CH005 is item 6.
    window.channels = QStringList{QStringLiteral("CH-NO  Uplink       Downlink")};
    for (int i = 0; i <= 6; ++i)
        window.channels << QStringLiteral("CH00%1").arg(i);
    select(QStringLiteral("0A10"), QStringLiteral("CH005"));   // item 6
    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    // 6 * 100000 + 702900000 = 703500000 and 6 * 100000 + 757900000 = 758500000
    EXPECT_EQ(sentWire(), expectedWire(CmdSet, hexBytes("07 10 0A E0 8E EE 29  07 11 0A A0 CA 35 2D")));
}

// One window command. arrange sets the window's controls; commandCode and objects give the
// expected frame.
struct PanelCase {
    const char *name;
    Command command;
    std::function<void(RecordingWindow &)> arrange;
    std::uint8_t commandCode;
    QByteArray objects;
};

class PanelCommands : public CommandBuildersTest, public ::testing::WithParamInterface<int> {};

const std::vector<PanelCase> &panelCases()
{
    static const std::vector<PanelCase> cases{
        {"channelSwitchSetCh1AndCh16", Command::ChannelSwitchSet,
         [](RecordingWindow &w) { w.uplinkSwitches = 0x8001; }, CmdSet, hexBytes("05 16 0A 01 80")},
        {"channelSwitchQuery", Command::ChannelSwitchQuery, [](RecordingWindow &) {}, CmdQuery,
         hexBytes("05 16 0A 00 00")},
        {"authenticationOff", Command::AuthenticationSet, [](RecordingWindow &w) { w.authentication = false; },
         CmdSet, hexBytes("04 02 0A 00")},
        {"authenticationOn", Command::AuthenticationSet, [](RecordingWindow &w) { w.authentication = true; },
         CmdSet, hexBytes("04 02 0A 01")},
        {"workBandwidthOnly", Command::FrequencySet,
         [](RecordingWindow &w) {
             // Only the third box is ticked, so only its object goes. "20" becomes 0x030D40 =
             // 200000, which is 10000 units for each entered unit.
             w.frequencyTicked = {false, false, true, false};
             w.frequencyInput[2] = QStringLiteral("20");
         },
         CmdSet, hexBytes("07 1A 0A 40 0D 03 00")},
        {"frequencySetRoundsHalfToEven", Command::FrequencySet,
         [](RecordingWindow &w) {
             w.frequencyTicked = {true, false, false, false};
             // 0.03125 * 10000 = 312.5, which rounds to the even 312 = 0x0138 and is sent as 38 01
             // 00 00.
             w.frequencyInput[0] = QStringLiteral("0.03125");   // exactly 312.5 units
         },
         CmdSet, hexBytes("07 18 0A 38 01 00 00")},
        {"frequencyQueryWithoutDownlinkStart", Command::FrequencyQuery,
         [](RecordingWindow &w) { w.frequencyTicked = {true, false, true, true}; }, CmdQuery,
         hexBytes("07 18 0A 00 00 00 00  07 1A 0A 00 00 00 00  07 1B 0A 00 00 00 00")},
        {"frequencyQueryWithNothingTicked", Command::FrequencyQuery,
         [](RecordingWindow &w) { w.frequencyTicked = {false, false, false, false}; }, CmdQuery, QByteArray()},
    };
    return cases;
}

TEST_P(PanelCommands, sendTheirObjects)
{
    const PanelCase &c = panelCases().at(static_cast<std::size_t>(GetParam()));
    // The same device 0x21 is set for every case, so each expected frame carries it.
    window.device = 0x21;
    c.arrange(window);
    ASSERT_TRUE(engine().startCommand(c.command));
    // With nothing ticked, the frequency query still sends a frame, with no objects.
    EXPECT_EQ(sentWire(), expectedWire(c.commandCode, c.objects, 0x21));
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelCommands, ::testing::Range(0, static_cast<int>(panelCases().size())),
                         [](const ::testing::TestParamInfo<int> &param) {
                             return std::string(panelCases().at(static_cast<std::size_t>(param.param)).name);
                         });

TEST_F(CommandBuildersTest, frequencyTextThatIsNoNumberAbandonsTheCommand)
{
    window.frequencyTicked = {true, false, false, false};
    // "88x" does not parse as a number, so the whole command is dropped after one error message.
    window.frequencyInput[0] = QStringLiteral("88x");
    EXPECT_FALSE(engine().startCommand(Command::FrequencySet));
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first().first, MessageKind::Error);
    EXPECT_TRUE(links.networkSends.isEmpty());
}

TEST_F(CommandBuildersTest, initialiseRemoteUnitQueriesDeviceZeroAndSetsTheCreationFlag)
{
    window.device = 0x12;
    // Initialisation queries device 0 whatever device was selected. It sets remoteCreation so that
    // the answer creates the remote units.
    ASSERT_TRUE(engine().startCommand(Command::InitialiseRemoteUnit));
    EXPECT_EQ(sentWire(), expectedWire(CmdQuery, hexBytes("03 A0 0B"), 0));
    EXPECT_EQ(window.device, 0);
    EXPECT_TRUE(window.remoteCreation);
    EXPECT_EQ(engine().state().pending, PendingCommand::RemoteInit);
    EXPECT_EQ(window.progressCaption, QStringLiteral("Initialize Remote Unit"));
    EXPECT_TRUE(window.progressVisible);
    EXPECT_TRUE(window.log.isEmpty()) << "the network send logs queries and sets only";
}

TEST_F(CommandBuildersTest, readOnlyUserMayNotChangeAnything)
{
    // The role text decides. Each of the five changing commands shows one warning and sends
    // nothing.
    window.role = QStringLiteral("Read-only user");
    onPage(1, QStringLiteral("network Parameter"));
    select(QStringLiteral("0131"), QStringLiteral("9000"));
    for (Command command : {Command::ParameterSet, Command::AuthenticationSet, Command::ChannelSwitchSet,
                            Command::FrequencySet, Command::InitialiseRemoteUnit}) {
        // Cleared in each round, so each command is checked for exactly one message of its own.
        window.messages.clear();
        EXPECT_FALSE(engine().startCommand(command));
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_EQ(window.messages.first().first, MessageKind::Warning);
    }
    EXPECT_TRUE(links.networkSends.isEmpty());
    EXPECT_FALSE(window.remoteCreation);
    EXPECT_EQ(engine().state().pending, PendingCommand::None);

    EXPECT_TRUE(engine().startCommand(Command::ChannelSwitchQuery)) << "queries stay allowed";
}

// ---- the links --------------------------------------------------------------------------------

TEST_F(CommandBuildersTest, serialSendLogsWhatThePortTookAndWaits)
{
    // The fake port reports taking only 10 bytes. The write holds the whole frame, but the log
    // shows just the bytes the port took.
    engine().setCommStyle(CommSerial);
    links.acceptLimit = 10;
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));

    // The serial frame carries the serial comm style and device 0.
    const QByteArray wire = wireOf(BuildRawFrame(CmdQuery, CommSerial, Site, 0, 0, hexBytes("05 16 0A 00 00")));
    ASSERT_EQ(links.serialWrites.size(), 1);
    EXPECT_EQ(links.serialWrites.first(), wire);
    EXPECT_EQ(window.taggedLines(),
              QStringList{QStringLiteral("Send data:") + QString::fromLatin1(wire.left(10).toHex().toUpper())});
    EXPECT_TRUE(engine().state().AnswerPending);
}

TEST_F(CommandBuildersTest, serialSendWithThePortClosedWarnsAndAwaitsNothing)
{
    engine().setCommStyle(CommSerial);
    // With the port closed, the command warns, shows no progress and does not wait for an answer.
    links.serialOpen = false;
    EXPECT_FALSE(engine().startCommand(Command::ChannelSwitchQuery));
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first(), std::make_pair(MessageKind::Warning, QStringLiteral("Serial port is closed!")));
    EXPECT_FALSE(engine().state().AnswerPending);
    EXPECT_EQ(window.progressShows, 0);
}

TEST_F(CommandBuildersTest, tcpWithoutPeerReportsNotConnected)
{
    // With no connection over TCP, the red send result names Ethernet; with links.gprs set, it
    // names GPRS.
    links.protocol = NetProtocol::Tcp;
    links.connected = false;
    EXPECT_FALSE(engine().startCommand(Command::ChannelSwitchQuery));
    ASSERT_FALSE(window.sendResults.isEmpty());
    EXPECT_EQ(window.sendResults.last(), std::make_pair(QStringLiteral("Ethernet not connected"), SendResultColour::Red));

    links.gprs = true;
    links.connected = true;   // a peer is there, but not the site's
    EXPECT_FALSE(engine().startCommand(Command::ChannelSwitchQuery));
    EXPECT_EQ(window.sendResults.last(), std::make_pair(QStringLiteral("GPRS not connected"), SendResultColour::Red));
    EXPECT_FALSE(engine().state().AnswerPending);
}

TEST_F(CommandBuildersTest, tcpCommandGoesToTheCurrentSiteElseToTheLastPeer)
{
    links.protocol = NetProtocol::Tcp;
    // Both peers are connected. The first command goes to the current site's address.
    links.tcpConnections << QStringLiteral("10.0.0.7") << QStringLiteral("10.9.9.9");
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    EXPECT_EQ(links.networkSends.last().ip, QStringLiteral("10.0.0.7"));

    // The current address now has no connection, so the next command falls back to the peer that
    // last sent a frame.
    engine().setCurrentDeviceAddress(QStringLiteral("10.0.0.8"), QStringLiteral("5000"));
    engine().onNetworkFrame(QByteArray("\x7E\x7E"), QStringLiteral("10.9.9.9"), 4000);   // sets LastPeerIP
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    EXPECT_EQ(links.networkSends.last().ip, QStringLiteral("10.9.9.9"));
}

TEST_F(CommandBuildersTest, udpCommandGoesToTheCurrentSiteWhateverByte17Holds)
{
    // The authentication "ON" object puts 1 at byte 17 of the escaped frame.
    links.udpPeerIp = QStringLiteral("10.9.9.9");
    // A UDP peer other than the site is known, yet the command still goes to the site's address
    // and port.
    links.udpPeerPort = 4000;
    ASSERT_TRUE(engine().startCommand(Command::AuthenticationSet));
    ASSERT_EQ(static_cast<std::uint8_t>(sentWire().at(17)), 1);
    EXPECT_EQ(links.networkSends.last().ip, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(links.networkSends.last().port, 5000);
}

TEST_F(CommandBuildersTest, smsQueryGoesToTheSitesTelephoneNumber)
{
    // The site's telephone number is stored in its device row, and the SMS goes to that number.
    auto updated = db().exec(QStringLiteral("update Tab_DevInfo set DevTel='+8613900000007' where DevNum=?"), {SiteText});
    ASSERT_TRUE(updated.ok());
    engine().setCommStyle(CommSms);
    ASSERT_TRUE(engine().startCommand(Command::AuthenticationSet));

    ASSERT_EQ(links.smsMessages.size(), 1);
    EXPECT_EQ(links.smsMessages.first().destination, QStringLiteral("+8613900000007"));
    EXPECT_TRUE(links.smsMessages.first().lastPart);
    const QByteArray raw = BuildRawFrame(CmdSet, CommSms, Site, 0, 0, hexBytes("04 02 0A 01"));
    // The SMS text is the unescaped frame without its first byte, in upper-case hex between two
    // "!". The log line holds only the tag.
    EXPECT_EQ(links.smsMessages.first().text, "!" + raw.mid(1).toHex().toUpper() + "!");
    EXPECT_EQ(window.taggedLines(), QStringList{QStringLiteral("Send data:")});
    EXPECT_TRUE(engine().state().AnswerPending);
}

TEST_F(CommandBuildersTest, panelCommandsBySmsGoToTheSitesTelephoneNumberToo)
{
    auto updated = db().exec(QStringLiteral("update Tab_DevInfo set DevTel='+8613900000007' where DevNum=?"), {SiteText});
    ASSERT_TRUE(updated.ok());
    engine().setCommStyle(CommSms);
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    ASSERT_EQ(links.smsMessages.size(), 1);
    EXPECT_EQ(links.smsMessages.first().destination, QStringLiteral("+8613900000007"));
}

TEST_F(CommandBuildersTest, smsSetOfTwentyFiveObjectsGoesAsTwoMessagesEachAfterTheLastsOk)
{
    engine().setCommStyle(CommSms);
    onPage(3, QStringLiteral("Alarm Status"));
    for (int code = 0x0301; code < 0x0301 + 25; ++code)
        select(QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
    // The fake modem confirms each message after 20 ms, and the second part is sent only after
    // that confirmation.
    links.modemOkAfterMs = 20;

    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));

    ASSERT_EQ(links.smsMessages.size(), 2);
    EXPECT_FALSE(links.smsMessages[0].lastPart);
    EXPECT_TRUE(links.smsMessages[1].lastPart);
    // "!" + 2 * (13 header + objects + 2 CRC) + "!": 13 objects of 4 bytes, then 12.
    EXPECT_EQ(links.smsMessages[0].text.size(), 2 + 2 * (13 + 52 + 2));
    EXPECT_EQ(links.smsMessages[1].text.size(), 2 + 2 * (13 + 48 + 2));
}

TEST_F(CommandBuildersTest, smsSplitWaitIsBoundedWhenTheModemNeverConfirms)
{
    engine().setCommStyle(CommSms);
    onPage(3, QStringLiteral("Alarm Status"));
    for (int code = 0x0301; code < 0x0301 + 25; ++code)
        select(QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
    // -1 makes the modem never confirm, so only the bounded wait lets the second part go.
    links.modemOkAfterMs = -1;

    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    EXPECT_EQ(links.smsMessages.size(), 2) << "the second part goes after at most eight waits";
}

TEST_F(CommandBuildersTest, framesArrivingDuringTheSplitWaitAreHandled)
{
    engine().setCommStyle(CommSms);
    onPage(3, QStringLiteral("Alarm Status"));
    for (int code = 0x0301; code < 0x0301 + 25; ++code)
        select(QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper());
    links.modemOkAfterMs = 40;
    // A report from the site arrives by SMS 1 ms after the start, while the engine waits between
    // the two parts.
    const QByteArray report = unitFrame(CmdReport, Site, 0, 9, 0, hexBytes("04 41 01 03"), CommSms);
    // The count is checked right after startCommand returns. So this frame must be handled inside
    // the split wait, which therefore runs the event loop.
    QTimer::singleShot(1, &engine(), [this, report] { engine().receiveFrame(smsReadResponse(report), CommSms); });

    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    EXPECT_EQ(count(QStringLiteral("select count(*) from AutoReportLog where ReportItem='Inspection report'")), 1);
}

} // namespace
} // namespace rm::test
