// Answers to the station's commands: stored values, alarm columns and summary, the page refresh,
// the panels, the device address switch, the bounds of the object walk, and database errors.

#include "support/engine_fixture.h"

#include "protocol/frame.h"
#include "store/unit_creation.h"

#include <functional>
#include <vector>

namespace rm::test {
namespace {

// The site's device number as text in the tables and as the 32-bit number in frames; Main is the
// main unit's sub-number.
const QString SiteText = QStringLiteral("12345678");
constexpr std::uint32_t Site = 0x12345678;
const QString Main = QStringLiteral("00");

// One raw byte, the content of a one-byte object.
QByteArray byte(int value)
{
    return QByteArray(1, static_cast<char>(value));
}

class AnswerHandlingTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
    }

    // An answer from a unit of the site, fed while a command of `kind` waits.
    void answer(const QByteArray &objects, PendingCommand kind = PendingCommand::Query, std::uint8_t device = 0,
                std::uint32_t site = Site)
    {
        // The pending kind decides how the answer is handled: a Set answer, unlike a Query one,
        // can move the site's address.
        engine().setPendingCommand(kind);
        // On the serial link: no network bookkeeping touches the unit rows.
        receive(unitFrame(kind == PendingCommand::Set ? CmdSet : CmdQuery, site, device, 1, 0, objects, CommSerial),
                CommSerial);
    }

    // The QueryValue of the site's parameter row with `code`, on the main unit unless `sub` names
    // another.
    QString query(const QString &code, const QString &sub = Main)
    {
        return paramValue(QStringLiteral("QueryValue"), SiteText, sub, code);
    }
};

TEST_F(AnswerHandlingTest, valuesAreStoredAndARaisedAlarmSetsTheSummaryAtOnce)
{
    // Object 0x0501 carries 35 and alarm object 0x0301 carries 1, which is stored as "Alarm".
    answer(object(0x0501, byte(35)) + object(0x0301, byte(1)));

    EXPECT_EQ(query(QStringLiteral("0501")), QStringLiteral("35"));
    EXPECT_EQ(query(QStringLiteral("0301")), QStringLiteral("Alarm"));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0301"), SiteText, Main), QStringLiteral("Alarm"));
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Alarm"));
    EXPECT_EQ(window.treeImages.value(0), TreeImage::Alarm);
    // Only one refresh, for page 3 and the last object 0x0301.
    EXPECT_EQ(window.pageRefreshes, (QList<std::pair<int, std::optional<quint16>>>{{3, quint16(0x0301)}}));
    EXPECT_EQ(window.log.last(), QStringLiteral("Command Successfully"));
}

TEST_F(AnswerHandlingTest, quietAnswerKeepsAnAlarmLeftInAnotherColumn)
{
    // An alarm left in column alarm0305 keeps AlarmStatus at "Alarm" though every alarm in this
    // answer is 0; only when that column too is Normal does the next answer clear the summary and
    // the tree image.
    auto marked = db().exec(QStringLiteral("update Tab_DevInfo set alarm0305='Alarm' where DevNum=?"), {SiteText});
    ASSERT_TRUE(marked.ok());
    answer(object(0x0301, byte(0)) + object(0x0302, byte(0)));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0301"), SiteText, Main), QStringLiteral("Normal"));
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Alarm"));

    marked = db().exec(QStringLiteral("update Tab_DevInfo set alarm0305='Normal' where DevNum=?"), {SiteText});
    ASSERT_TRUE(marked.ok());
    answer(object(0x0302, byte(0)));
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Normal"));
    EXPECT_EQ(window.treeImages.value(0), TreeImage::Normal);
}

TEST_F(AnswerHandlingTest, alarmEnableGoesToTheSetValueOfItsAlarmRow)
{
    // A Set answer of 0x0203 holding 1 writes "ON" into the SetValue of row 0303, leaves its
    // QueryValue empty and ends the wait.
    answer(object(0x0203, byte(1)), PendingCommand::Set);
    EXPECT_EQ(paramValue(QStringLiteral("SetValue"), SiteText, Main, QStringLiteral("0303")), QStringLiteral("ON"));
    EXPECT_EQ(query(QStringLiteral("0303")), QString());
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

// One row of the page table: the answer's last object code, the page shown, and what must be
// refreshed.
struct RefreshCase {
    std::uint16_t code;
    int currentPage;
    std::optional<int> page;   // the page refreshed; nullopt: none
    bool rebuild = false;      // the frequency channel list is rebuilt instead
};

class PageRefresh : public AnswerHandlingTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(PageRefresh, followsTheLastObject)
{
    const RefreshCase c = GetParam();
    window.page = c.currentPage;
    // A 20-byte object 0x0005 comes first, so the refresh must follow the last object rather than
    // the first.
    answer(object(0x0005, QByteArray(20, 'x')) + object(c.code, QByteArray(6, '\0')));

    if (c.page) {
        ASSERT_EQ(window.pageRefreshes.size(), 1);
        EXPECT_EQ(window.pageRefreshes.first().first, *c.page);
        EXPECT_EQ(window.pageRefreshes.first().second, std::optional<quint16>(c.code));
    } else {
        EXPECT_TRUE(window.pageRefreshes.isEmpty());
    }
    EXPECT_EQ(window.frequencyListRebuilds, c.rebuild ? 1 : 0);
}

// Read as: from page 2, 0x0006, 0x0AB6 and 0x0B21 refresh page 0 and 0x0700 nothing; from page 0,
// 0x0101 and 0x0B4C refresh page 1, 0x0301 and 0x0203 page 3, 0x0501 page 2, and 0x0401 nothing;
// 0x0401 refreshes page 4 and 0x0A27 page 5 while that page is shown; 0x0A18 from page 4 rebuilds
// the frequency list instead.
INSTANTIATE_TEST_SUITE_P(
    Codes, PageRefresh,
    ::testing::Values(RefreshCase{0x0006, 2, 0}, RefreshCase{0x0AB6, 2, 0}, RefreshCase{0x0B21, 2, 0},
                      RefreshCase{0x0101, 0, 1}, RefreshCase{0x0B4C, 0, 1}, RefreshCase{0x0301, 0, 3},
                      RefreshCase{0x0203, 0, 3}, RefreshCase{0x0401, 4, 4}, RefreshCase{0x0A27, 5, 5},
                      RefreshCase{0x0401, 0, std::nullopt}, RefreshCase{0x0A18, 4, std::nullopt, true},
                      RefreshCase{0x0501, 0, 2}, RefreshCase{0x0700, 2, std::nullopt}));

TEST_F(AnswerHandlingTest, panelsFollowTheChannelAndFrequencyObjects)
{
    // Channel 5 and downlink 0x8000 come little-endian from 05 00 and 00 80; the four frequency
    // objects read 8850000, 9300000, 25000 and 2000 and show as 885, 930, 2.5 and 0.2, one
    // ten-thousandth of each.
    answer(object(0x0A16, hexBytes("05 00")) + object(0x0A17, hexBytes("00 80")) + object(0x0A18, hexBytes("50 0A 87 00"))
           + object(0x0A19, hexBytes("20 E8 8D 00")) + object(0x0A1A, hexBytes("A8 61 00 00"))
           + object(0x0A1B, hexBytes("D0 07 00 00")));

    EXPECT_EQ(window.channelBoxes, QList<quint16>{5});
    EXPECT_EQ(window.downlinkBoxes, QList<quint16>{0x8000});
    EXPECT_EQ(window.frequencyTexts[0], QStringLiteral("885"));
    EXPECT_EQ(window.frequencyTexts[1], QStringLiteral("930"));
    EXPECT_EQ(window.frequencyTexts[2], QStringLiteral("2.5"));
    EXPECT_EQ(window.frequencyTexts[3], QStringLiteral("0.2"));
    // One rebuild for the whole answer, though four frequency objects came.
    EXPECT_EQ(window.frequencyListRebuilds, 1);
    EXPECT_EQ(query(QStringLiteral("0A16")), QStringLiteral("5"));
    EXPECT_EQ(query(QStringLiteral("0A1A")), QStringLiteral("2.5"));
}

TEST_F(AnswerHandlingTest, progressAdvancesPerObjectAndClosesAtTheEnd)
{
    // Three objects make three steps though the bar was reset to 2; the position stops at 2 and
    // the bar is hidden once the answer is done.
    window.resetProgressBar(2);
    answer(object(0x0501, byte(1)) + object(0x0505, byte(2)) + object(0x0506, byte(3)));
    EXPECT_EQ(window.events.count(QStringLiteral("step")), 3);
    EXPECT_EQ(window.progressPosition, 2);
    EXPECT_FALSE(window.progressVisible);
}

TEST_F(AnswerHandlingTest, objectErrorTextsFollowTheReceiveLine)
{
    // These raw bytes make the engine log an error text for 0x0501 right after the receive line
    // and before "Command Successfully", yet the value 35 is still stored.
    answer(hexBytes("04 01 35 23") + object(0x0505, byte(2)));
    ASSERT_EQ(window.log.size(), 3);
    EXPECT_TRUE(window.log.at(0).startsWith(Stamp + QStringLiteral(" receive data:")));
    EXPECT_EQ(window.log.at(1), QStringLiteral("0x0501监控对象标号与监控对象内容不符合要求"));
    EXPECT_EQ(window.log.at(2), QStringLiteral("Command Successfully"));
    EXPECT_EQ(query(QStringLiteral("0501")), QStringLiteral("35")) << "the value is stored all the same";
}

TEST_F(AnswerHandlingTest, answerWithMoreThan233ObjectsIsIgnored)
{
    // 234 four-byte objects are one past the 233 the engine accepts, so nothing is stored.
    QByteArray many;
    for (int i = 0; i < 234; ++i)
        many += object(0x0501, byte(i % 100));
    answer(many);
    EXPECT_EQ(query(QStringLiteral("0501")), QString());
    EXPECT_TRUE(window.pageRefreshes.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::None) << "the wait ends as after any handled frame";

    // Dropping the last object leaves 233, which are handled; the last value is 232 % 100, "32".
    many.chop(4);
    answer(many);
    EXPECT_EQ(query(QStringLiteral("0501")), QString::number(232 % 100));
}

TEST_F(AnswerHandlingTest, objectWalkStopsAtALengthThatLeavesTheFrame)
{
    struct Case {
        const char *name;
        QByteArray tail;
    };
    // Each tail follows a good 0x0501 object: the walk keeps that value and stores nothing for
    // 0x0505.
    const std::vector<Case> cases{
        {"zero length", hexBytes("00 05 05 24")},
        {"length past the end", hexBytes("09 05 05 24")},
        {"length below the head", hexBytes("02 05 05")},
        {"head cut by the CRC", hexBytes("04 05")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, since every case runs on the same database.
        setParam(QStringLiteral("QueryValue"), QStringLiteral(""), SiteText, QStringLiteral("0505"));
        answer(object(0x0501, byte(35)) + c.tail);
        EXPECT_EQ(query(QStringLiteral("0501")), QStringLiteral("35"));
        EXPECT_EQ(query(QStringLiteral("0505")), QString());
    }
}

TEST_F(AnswerHandlingTest, unitsOfOtherSitesLeaveTheTreeAlone)
{
    addSite(QStringLiteral("South2"), QStringLiteral("00005678"), {}, {}, {}, false);
    // An alarm from site 0x5678 is stored in South2's row but sets no tree image.
    answer(object(0x0301, byte(1)), PendingCommand::Query, 0, 0x5678);
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), QStringLiteral("00005678"), Main), QStringLiteral("Alarm"));
    EXPECT_TRUE(window.treeImages.isEmpty());
}

TEST_F(AnswerHandlingTest, unknownSiteChangesNothing)
{
    const int rowsBefore = count(QStringLiteral("select count(*) from Tab_DevInfo"));
    // A site number that matches no row: nothing is stored and no row added, yet the frame still
    // ends with "Command Successfully".
    answer(object(0x0501, byte(35)) + object(0x0301, byte(1)), PendingCommand::Query, 0, 0x0BADBEEF);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where QueryValue<>''")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where AlarmStatus='Alarm'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo")), rowsBefore);
    EXPECT_TRUE(window.treeImages.isEmpty());
    EXPECT_EQ(window.log.last(), QStringLiteral("Command Successfully"));
}

TEST_F(AnswerHandlingTest, addressSetOfAnotherSiteUpdatesOnlyThatSite)
{
    addSite(QStringLiteral("South2"), QStringLiteral("00005678"), QStringLiteral("10.0.0.9"), {}, {}, false);
    links.peers << QStringLiteral("10.0.0.7");
    answer(object(0x0151, hexBytes("0A 00 00 63")), PendingCommand::Set, 0, 0x5678);

    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), QStringLiteral("00005678"), Main), QStringLiteral("10.0.0.99"));
    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), SiteText, Main), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(links.releasedPeers.isEmpty());
    EXPECT_EQ(window.gridRefreshes, 0);
}

TEST_F(AnswerHandlingTest, addressSetOfTheCurrentSiteMovesTheStationToTheNewAddress)
{
    addSite(QStringLiteral("West3"), QStringLiteral("00009999"), QStringLiteral("10.0.0.99"), {}, {}, false);
    auto connected = db().exec(QStringLiteral("update Tab_DevInfo set ConnectStatus='Connected' where IPAddress='10.0.0.7'"));
    ASSERT_TRUE(connected.ok());
    links.peers << QStringLiteral("10.0.0.7") << QStringLiteral("10.0.0.99");
    window.gridRefreshes = 0;

    engine().setPendingCommand(PendingCommand::Set);
    engine().receiveFrame(wireOf(unitFrame(CmdSet, Site, 0, 1, 0, object(0x0151, hexBytes("0A 00 00 63")))), CommSerial);

    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), SiteText, Main), QStringLiteral("10.0.0.99"));
    EXPECT_EQ(engine().state().CurDevIP, QStringLiteral("10.0.0.99"));
    EXPECT_EQ(window.siteEditorAddresses, QStringList{QStringLiteral("10.0.0.99")});
    EXPECT_EQ(links.releasedPeers, QStringList{QStringLiteral("10.0.0.7")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where ConnectStatus='Connected'")), 2)
        << "the rows at the new address are connected, none at the old one";
    EXPECT_EQ(window.gridRefreshes, 2);

    engine().setPendingCommand(PendingCommand::Set);
    // Port 50 C3, little-endian 50000, follows the same path for IPPort and CurDevPort.
    engine().receiveFrame(wireOf(unitFrame(CmdSet, Site, 0, 1, 0, object(0x0139, hexBytes("50 C3")))), CommSerial);
    EXPECT_EQ(unitColumn(QStringLiteral("IPPort"), SiteText, Main), QStringLiteral("50000"));
    EXPECT_EQ(engine().state().CurDevPort, QStringLiteral("50000"));
    EXPECT_EQ(window.siteEditorPorts, QStringList{QStringLiteral("50000")});
}

TEST_F(AnswerHandlingTest, addressInAQueryAnswerDoesNotMoveTheSite)
{
    // In a Query answer the address is only a parameter value; the unit row keeps 10.0.0.7.
    answer(object(0x0151, hexBytes("0A 00 00 63")));
    EXPECT_EQ(unitColumn(QStringLiteral("IPAddress"), SiteText, Main), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(query(QStringLiteral("0151")), QStringLiteral("10.0.0.99"));
}

TEST_F(AnswerHandlingTest, databaseErrorEndsTheWalkAndIsShown)
{
    // The trigger makes the update of row 0505, the answer's second object, fail inside the
    // database.
    auto trigger = db().exec(QStringLiteral(
        "create trigger fail_0505 before update on Tab_DevParam when new.ParamCode='0505' "
        "begin select raise(abort, 'injected failure'); end"));
    ASSERT_TRUE(trigger.ok()) << trigger.error().text.toStdString();

    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    // 0x0501 is stored before the failing 0x0505 and the walk stops there, so 0x0506 stays empty;
    // one error message, no success line, and the wait, timer and progress bar all end.
    receive(unitFrame(CmdQuery, Site, 0, 1, 0, object(0x0501, byte(35)) + object(0x0505, byte(2)) + object(0x0506, byte(3))));

    EXPECT_EQ(query(QStringLiteral("0501")), QStringLiteral("35"));
    EXPECT_EQ(query(QStringLiteral("0506")), QString());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first().first, MessageKind::Error);
    EXPECT_TRUE(window.messages.first().second.contains(QStringLiteral("injected failure")));
    EXPECT_FALSE(window.log.contains(QStringLiteral("Command Successfully")));
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_FALSE(engine().answerTimerRunning());
    EXPECT_FALSE(window.progressVisible);
}

// ---- remote-unit initialisation ---------------------------------------------------------------

class RemoteUnitInitTest : public AnswerHandlingTest {
public:
    // Starts from one remote unit on optical port 2 (sub-number 21), its count stored in
    // Op2SubDevNum and the window's OpCount, and counts the template rows each new unit gets.
    void SetUp() override
    {
        AnswerHandlingTest::SetUp();
        // One unit on optical port 2 from an earlier initialisation.
        auto made = createOpticalUnits(db(), SiteText, QStringLiteral("North1"), 2, 1);
        ASSERT_TRUE(made.ok()) << made.error().text.toStdString();
        auto stored = db().exec(QStringLiteral("update Tab_DevInfo set Op2SubDevNum=1 where DevNum=?"), {SiteText});
        ASSERT_TRUE(stored.ok());
        window.site.OpCount = {0, 1, 0, 0};
        templateRows = count(QStringLiteral("select count(*) from Tab_FarAllParam"));
        ASSERT_GT(templateRows, 0);
    }

    // The 0x0BA0 answer: port 3 count in content byte 4, port 4 in 5, port 1 in 6, port 2 in 7.
    static QByteArray initAnswer(int port1, int port2, int port3, int port4)
    {
        // Counts go in bytes 4 to 7 in port order 3, 4, 1, 2; bytes 0 to 3 stay zero.
        QByteArray content(8, '\0');
        content[4] = static_cast<char>(port3);
        content[5] = static_cast<char>(port4);
        content[6] = static_cast<char>(port1);
        content[7] = static_cast<char>(port2);
        return unitFrame(CmdQuery, Site, 0, 1, 0, object(0x0BA0, content));
    }

    int paramRowsOf(const QString &unitName)
    {
        return count(QStringLiteral("select count(*) from Tab_DevParam where DevName=?"), {unitName});
    }
    QStringList remoteUnits()
    {
        QStringList units;
        // Sub-numbers of every unit but the main one, in order.
        auto rows = db().exec(QStringLiteral("select SubDevNum from Tab_DevInfo where DevNum=? and SubDevNum<>'00' "
                                             "order by SubDevNum"),
                              {SiteText});
        EXPECT_TRUE(rows.ok());
        for (const Row &row : rows.value())
            units << row.text(u"SubDevNum");
        return units;
    }

    int templateRows = 0;
};

TEST_F(RemoteUnitInitTest, answerReplacesTheRemoteUnitsOfTheSite)
{
    ASSERT_TRUE(engine().startCommand(Command::InitialiseRemoteUnit));
    ASSERT_TRUE(window.remoteCreation);
    // Port 1 with 2 units and port 3 with 1 become sub-numbers 11, 12 and 31, port digit then
    // index; unit 21 and its rows go.
    receive(initAnswer(2, 0, 1, 0));

    EXPECT_EQ(remoteUnits(), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("31")}));
    EXPECT_EQ(paramRowsOf(QStringLiteral("North1Remote11")), templateRows);
    EXPECT_EQ(paramRowsOf(QStringLiteral("North1Remote12")), templateRows);
    EXPECT_EQ(paramRowsOf(QStringLiteral("North1Remote31")), templateRows);
    EXPECT_EQ(paramRowsOf(QStringLiteral("North1Remote21")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevParam where DevNum=? and SubDevNum='31'"), {SiteText}),
              templateRows);
    EXPECT_EQ(unitColumn(QStringLiteral("Op1SubDevNum"), SiteText, Main), QStringLiteral("2"));
    EXPECT_EQ(unitColumn(QStringLiteral("Op2SubDevNum"), SiteText, Main), QStringLiteral("0"));
    EXPECT_EQ(unitColumn(QStringLiteral("Op3SubDevNum"), SiteText, Main), QStringLiteral("1"));
    // OpCount and the Op columns follow the new counts, the site is reopened once and no page
    // refresh follows.
    EXPECT_EQ(window.site.OpCount, (std::array<quint8, 4>{2, 0, 1, 0}));
    EXPECT_FALSE(window.remoteCreation);
    EXPECT_EQ(window.siteOpenings, 1);
    EXPECT_TRUE(window.pageRefreshes.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_EQ(window.log.last(), QStringLiteral("Command Successfully"));
}

TEST_F(RemoteUnitInitTest, answerWithoutTheInitialisationPendingChangesNothing)
{
    // Cut out of the frame and sent as a Query answer with no initialisation pending, the object
    // leaves unit 21 and reopens no site.
    answer(initAnswer(2, 0, 1, 0).mid(14, 11));   // the same object, as an ordinary query answer
    EXPECT_EQ(remoteUnits(), QStringList{QStringLiteral("21")});
    EXPECT_EQ(window.siteOpenings, 0);
}

TEST_F(RemoteUnitInitTest, shortInitialisationAnswerChangesNothingButEndsTheCreation)
{
    ASSERT_TRUE(engine().startCommand(Command::InitialiseRemoteUnit));
    // Five content bytes cannot hold all four counts; the units stay, but the creation state and
    // the wait end.
    receive(unitFrame(CmdQuery, Site, 0, 1, 0, object(0x0BA0, QByteArray(5, '\x02'))));
    EXPECT_EQ(remoteUnits(), QStringList{QStringLiteral("21")});
    EXPECT_FALSE(window.remoteCreation);
    EXPECT_EQ(window.siteOpenings, 0);
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
}

TEST_F(RemoteUnitInitTest, countsBeyondAPortsNumbersAreCutToFifteen)
{
    ASSERT_TRUE(engine().startCommand(Command::InitialiseRemoteUnit));
    // 40 units on port 4 are cut to 15, numbered 41 to 4F with the index as a hex digit.
    receive(initAnswer(0, 0, 0, 40));
    EXPECT_EQ(unitColumn(QStringLiteral("Op4SubDevNum"), SiteText, Main), QStringLiteral("15"));
    EXPECT_EQ(remoteUnits().size(), 15);
    EXPECT_EQ(remoteUnits().last(), QStringLiteral("4F"));
}

} // namespace
} // namespace rm::test
