// Reports of the units: rows of AutoReportLog, alarm columns and values, the summary, and the
// automatic answer on each link.

#include "support/engine_fixture.h"

#include "protocol/frame.h"
#include "store/database.h"
#include "store/unit_creation.h"

#include <vector>

namespace rm::test {
namespace {

// The site as stored text and as the number put in frames. Main selects the site's main unit row.
const QString SiteText = QStringLiteral("12345678");
constexpr std::uint32_t Site = 0x12345678;
const QString Main = QStringLiteral("00");
// Every report below carries this packet number, and every answer has to echo it. Bytes 8 and 9 of
// the answer are 0x34 then 0x12, low byte first.
constexpr std::uint16_t Packet = 0x1234;

// Four bytes: the object's length (4), the code low byte first, then the status.
// alarmObject(0x0301, 1) gives 04 01 03 01.
QByteArray alarmObject(std::uint16_t code, int status)
{
    QByteArray bytes;
    bytes.append(char(4));
    bytes.append(static_cast<char>(code & 0xFF));
    bytes.append(static_cast<char>(code >> 8));
    bytes.append(static_cast<char>(status));
    return bytes;
}

QByteArray kindObject(int kind)
{
    // The report kind travels as the status byte of an object with code 0x0141, so kind 3 gives 04
    // 41 01 03.
    return alarmObject(0x0141, kind);
}

// The answer a report of `kind` with `echoed` alarm objects gets on link type `link`.
QByteArray expectedAnswer(std::uint8_t link, std::uint8_t kind, const QByteArray &echoed = {}, std::uint8_t device = 0)
{
    // The answer repeats the report's site, device and packet number with response flag 0. Its
    // objects are the kind object followed by the echoed alarm objects, on the given link byte.
    return unitFrame(CmdReport, Site, device, Packet, 0, kindObject(kind) + echoed, link);
}

// One AutoReportLog row read as text. The defaulted == compares every field.
struct ReportRow {
    QString devName, devNum, subDevNum, reportItem, alarmItem, alarmStatus, reportTime;
    friend bool operator==(const ReportRow &, const ReportRow &) = default;
};

// Lets gtest print a ReportRow when a comparison fails.
void PrintTo(const ReportRow &row, std::ostream *out)
{
    *out << '{' << row.devName.toStdString() << ", " << row.devNum.toStdString() << ", "
         << row.subDevNum.toStdString() << ", " << row.reportItem.toStdString() << ", "
         << row.alarmItem.toStdString() << ", " << row.alarmStatus.toStdString() << ", "
         << row.reportTime.toStdString() << '}';
}

// row() expects this exact ReportTime on every stored row.
const QString Time = QStringLiteral("2024-03-05 14:07:09");

class ReportHandlingTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
        links.udpPeerIp = QStringLiteral("192.168.5.5");
        links.udpPeerPort = 6001;
    }

    void report(const QByteArray &objects, std::uint8_t link = CommNetwork, std::uint32_t site = Site)
    {
        const QByteArray raw = unitFrame(CmdReport, site, 0, Packet, 0, objects, link);
        if (link == CommNetwork)
            engine().onNetworkFrame(wireOf(raw), QStringLiteral("192.168.5.5"), 6001);
        else
            receive(raw, link);
    }

    // Rows are ordered by ReportId, which is the order they were inserted.
    QList<ReportRow> rows()
    {
        QList<ReportRow> result;
        auto read = db().exec(QStringLiteral("select DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus, "
                                             "ReportTime from AutoReportLog order by ReportId"));
        EXPECT_TRUE(read.ok());
        for (const Row &row : read.value()) {
            result.append({row.text(u"DevName"), row.text(u"DevNum"), row.text(u"SubDevNum"), row.text(u"ReportItem"),
                           row.text(u"AlarmItem"), row.text(u"AlarmStatus"), row.text(u"ReportTime")});
        }
        return result;
    }

    // A row of the North1 main unit with the fixed report time; only the report item, alarm item
    // and status vary.
    ReportRow row(const QString &item, const QString &alarmItem, const QString &status)
    {
        return {QStringLiteral("North1"), SiteText, Main, item, alarmItem, status, Time};
    }

    QByteArray lastAnswerWire() const
    {
        // Returns an empty array when nothing was sent, so a comparison against an expected answer
        // fails instead of crashing.
        return links.networkSends.isEmpty() ? QByteArray() : links.networkSends.last().wire;
    }
};

TEST_F(ReportHandlingTest, inspectionReportIsStoredAndAnswered)
{
    // Kind 3 is stored as one row without an alarm item, with status "Successfully".
    report(kindObject(3));

    EXPECT_EQ(rows(), QList<ReportRow>{row(QStringLiteral("Inspection report"), {}, QStringLiteral("Successfully"))});
    ASSERT_EQ(links.networkSends.size(), 1);
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 3)));
    EXPECT_EQ(links.networkSends.last().ip, QStringLiteral("192.168.5.5"));
    EXPECT_EQ(links.networkSends.last().port, 6001);
    EXPECT_EQ(window.alarmPageRefreshes, 0) << "only alarm reports re-read the page at once";
    EXPECT_FALSE(engine().state().AnswerPending) << "an answer to a report awaits nothing";
    EXPECT_EQ(window.progressShows, 0);
}

TEST_F(ReportHandlingTest, answerCarriesTheReportsPacketNumberOnEveryLink)
{
    struct LinkCase {
        const char *name;
        CommStyle style;
        NetProtocol protocol;
    };
    // Serial, UDP, TCP and SMS are each covered. The protocol matters only on the network link.
    for (const LinkCase &c : {LinkCase{"serial", CommSerial, NetProtocol::Udp}, LinkCase{"udp", CommNetwork, NetProtocol::Udp},
                              LinkCase{"tcp", CommNetwork, NetProtocol::Tcp}, LinkCase{"sms", CommSms, NetProtocol::Udp}}) {
        SCOPED_TRACE(c.name);
        engine().setCommStyle(c.style);
        links.protocol = c.protocol;
        // TCP sends need an open connection from the sender's address.
        links.tcpConnections = QStringList{QStringLiteral("192.168.5.5")};
        links.serialWrites.clear();
        links.networkSends.clear();
        links.smsMessages.clear();
        window.log.clear();

        // Each link's style value is also the link byte put in the frame.
        report(kindObject(2), c.style == CommSms ? CommSms : c.style == CommSerial ? CommSerial : CommNetwork);

        // c.style is also used as the link byte of the expected answer.
        const QByteArray raw = expectedAnswer(c.style, 2);
        ASSERT_EQ(static_cast<std::uint8_t>(raw[8]), 0x34);
        ASSERT_EQ(static_cast<std::uint8_t>(raw[9]), 0x12);
        QByteArray sent;
        if (c.style == CommSerial) {
            ASSERT_EQ(links.serialWrites.size(), 1);
            sent = links.serialWrites.first();
            EXPECT_EQ(sent, wireOf(raw));
        } else if (c.style == CommNetwork) {
            ASSERT_EQ(links.networkSends.size(), 1);
            sent = links.networkSends.first().wire;
            EXPECT_EQ(sent, wireOf(raw));
            EXPECT_EQ(links.networkSends.first().ip, QStringLiteral("192.168.5.5"));
        } else {
            ASSERT_EQ(links.smsMessages.size(), 1);
            EXPECT_EQ(links.smsMessages.first().destination, QStringLiteral("+8613800000001")) << "the report's sender";
            // An SMS answer is '!', then the upper-case hex of the frame without its first byte,
            // then '!'.
            EXPECT_EQ(links.smsMessages.first().text, "!" + raw.mid(1).toHex().toUpper() + "!");
        }
        if (c.style != CommSms) {
            EXPECT_TRUE(window.taggedLines().contains(QStringLiteral("Alarm autoResponse:")
                                                      + QString::fromLatin1(sent.toHex().toUpper())));
        }
        // The autoResponse flag is clear again after each answer.
        EXPECT_FALSE(engine().state().autoResponse);
    }
}

TEST_F(ReportHandlingTest, answerSplitIntoShortMessagesGoesWholeToTheSender)
{
    // The site's own phone number is set to a different value. The answer still goes to the
    // report's sender, not to this number.
    auto tel = db().exec(QStringLiteral("update Tab_DevInfo set DevTel='+8613900000007' where DevNum=?"), {SiteText});
    ASSERT_TRUE(tel.ok());
    engine().setCommStyle(CommSms);
    QByteArray alarms;
    // Twenty alarm objects make the answer too long for one message, so it goes out in two parts.
    for (int i = 0; i < 20; ++i)
        alarms += alarmObject(static_cast<std::uint16_t>(0x0301 + i), 1);
    report(kindObject(1) + alarms, CommSms);

    ASSERT_EQ(links.smsMessages.size(), 2);
    for (const auto &message : links.smsMessages)
        EXPECT_EQ(message.destination, QStringLiteral("+8613800000001"));
    // Only the last part is flagged as the last.
    EXPECT_TRUE(links.smsMessages.last().lastPart);
}

TEST_F(ReportHandlingTest, answerGoesToTheReportsSenderNotTheCurrentSite)
{
    links.protocol = NetProtocol::Tcp;
    // The current site's address is listed first. The answer has to go to the connection the
    // report came on, not to the first one listed.
    links.tcpConnections = QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.5.5")};
    report(kindObject(4));
    ASSERT_EQ(links.networkSends.size(), 1);
    EXPECT_EQ(links.networkSends.first().ip, QStringLiteral("192.168.5.5"));
    EXPECT_EQ(links.networkSends.first().port, 6001) << "back on the connection the report came on";
}

TEST_F(ReportHandlingTest, alarmReportStoresRowsColumnsValuesAndSummary)
{
    // Seeds a value for 0305 to show that an alarm report clears the unit's alarm values before
    // storing its own.
    setParam(QStringLiteral("QueryValue"), QStringLiteral("Alarm"), SiteText, QStringLiteral("0305"));
    // Status 1 is stored as "Alarm" and status 0 as "Normal". Item names come from the parameter
    // rows of 0301 and 0302.
    const QByteArray alarms = alarmObject(0x0301, 1) + alarmObject(0x0302, 0);
    report(kindObject(1) + alarms);

    EXPECT_EQ(rows(), (QList<ReportRow>{row(QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                                            QStringLiteral("Alarm")),
                                        row(QStringLiteral("Alarm reporting"), QStringLiteral("Power supply fault alarm"),
                                            QStringLiteral("Normal"))}));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0301"), SiteText, Main), QStringLiteral("Alarm"));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0302"), SiteText, Main), QStringLiteral("Normal"));
    // The unit's summary is "Alarm" because at least one of its alarm columns is "Alarm".
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Alarm"));
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0301")), QStringLiteral("Alarm"));
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0302")), QStringLiteral("Normal"));
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0305")), QString())
        << "every alarm value of the unit is cleared first";
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1, alarms)));
    EXPECT_EQ(window.alarmPageRefreshes, 1);
    EXPECT_GE(window.gridRefreshes, 1);
    // Tree images are keyed by device number; device 0 is the main unit.
    EXPECT_EQ(window.treeImages.value(0), TreeImage::Alarm);
}

TEST_F(ReportHandlingTest, alarmReportedAgainOrTwiceKeepsItsLastStatus)
{
    // 0301 and 0305 hold values; the report brings 0301 again and 0302 twice.
    setParam(QStringLiteral("QueryValue"), QStringLiteral("Alarm"), SiteText, QStringLiteral("0301"));
    setParam(QStringLiteral("QueryValue"), QStringLiteral("Alarm"), SiteText, QStringLiteral("0305"));
    // Each object gets its own row, even when a code repeats. A repeated code's column and value
    // end with the later object's status.
    report(kindObject(1) + alarmObject(0x0301, 0) + alarmObject(0x0302, 1) + alarmObject(0x0302, 0));

    EXPECT_EQ(rows(), (QList<ReportRow>{row(QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                                            QStringLiteral("Normal")),
                                        row(QStringLiteral("Alarm reporting"), QStringLiteral("Power supply fault alarm"),
                                            QStringLiteral("Alarm")),
                                        row(QStringLiteral("Alarm reporting"), QStringLiteral("Power supply fault alarm"),
                                            QStringLiteral("Normal"))}));
    for (const auto &[code, value] : {std::pair{"0301", "Normal"}, std::pair{"0302", "Normal"}, std::pair{"0305", ""}}) {
        EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QString::fromLatin1(code)),
                  QString::fromLatin1(value))
            << code;
    }
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0301"), SiteText, Main), QStringLiteral("Normal"));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0302"), SiteText, Main), QStringLiteral("Normal")) << "the later object wins";
    // After the report every alarm column is "Normal", so the summary is "Normal" too.
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Normal"));
}

TEST_F(ReportHandlingTest, alarmPageOfTheCurrentSiteIsRefreshedAtItsLastAlarm)
{
    window.page = 3;
    report(kindObject(1) + alarmObject(0x0301, 1) + alarmObject(0x0304, 1));
    // Page 3 is refreshed once, at 0x0304, the last alarm code in the report.
    EXPECT_EQ(window.pageRefreshes, (QList<std::pair<int, std::optional<quint16>>>{{3, quint16(0x0304)}}));
}

TEST_F(ReportHandlingTest, statusOutsideTheListIsNormal)
{
    // Status 7 is neither 0 nor 1, and is treated as "Normal" in the row, the column and the
    // summary.
    report(kindObject(1) + alarmObject(0x0303, 7));
    EXPECT_EQ(rows().first().alarmStatus, QStringLiteral("Normal"));
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0303"), SiteText, Main), QStringLiteral("Normal"));
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Normal"));
    EXPECT_EQ(window.treeImages.value(0), TreeImage::Normal);
}

TEST_F(ReportHandlingTest, alarmWithoutParameterRowOrColumnIsStoredWithoutItem)
{
    // Code 0x0330 has no parameter row and no column: its row has an empty item, and the object is
    // still echoed.
    report(kindObject(1) + alarmObject(0x0330, 1));
    EXPECT_EQ(rows(), QList<ReportRow>{row(QStringLiteral("Alarm reporting"), {}, QStringLiteral("Alarm"))});
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1, alarmObject(0x0330, 1))));
}

TEST_F(ReportHandlingTest, nonAlarmObjectIsSteppedOverByItsLength)
{
    setParam(QStringLiteral("QueryValue"), QStringLiteral("35"), SiteText, QStringLiteral("0501"));
    // The middle object is not an alarm object. It is skipped by its length byte, its value is not
    // stored, and it is still echoed in the answer.
    const QByteArray objects = alarmObject(0x0301, 1) + object(0x0004, QByteArray("AB")) + alarmObject(0x0302, 1);
    report(kindObject(1) + objects);

    EXPECT_EQ(rows(), (QList<ReportRow>{row(QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                                            QStringLiteral("Alarm")),
                                        row(QStringLiteral("Alarm reporting"), QStringLiteral("Power supply fault alarm"),
                                            QStringLiteral("Alarm"))}));
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0004")), QString());
    // Clearing touches only alarm values, so the 0501 value stays "35".
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0501")), QStringLiteral("35"));
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1, objects)));
}

TEST_F(ReportHandlingTest, alarmObjectsEndAtALengthThatLeavesTheFrame)
{
    // Each tail is a damaged or cut-short object after a whole one. Parsing stops at the tail; the
    // whole 0301 object before it is still stored and echoed.
    for (const char *tail : {"00 02 03 01", "09 02 03 01", "02 02 03", "04 02"}) {
        SCOPED_TRACE(tail);
        links.networkSends.clear();
        // The table is emptied each round, so rows() shows only this round's report.
        auto cleared = db().exec(QStringLiteral("delete from AutoReportLog"));
        ASSERT_TRUE(cleared.ok());
        report(kindObject(1) + alarmObject(0x0301, 1) + hexBytes(tail));
        EXPECT_EQ(rows(), QList<ReportRow>{row(QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                                               QStringLiteral("Alarm"))});
        EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1, alarmObject(0x0301, 1))))
            << "only the whole objects are echoed";
    }
}

TEST_F(ReportHandlingTest, reportWhileAQueryWaitsIsStoredButNotAnswered)
{
    // A waiting query blocks the answer. The report is still stored and, unlike a kind-7 report,
    // ends the wait.
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    links.networkSends.clear();
    report(kindObject(3));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(links.networkSends.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::None) << "the report ends the wait";
}

TEST_F(ReportHandlingTest, reportOfAnUnnamedKindIsStoredWithoutItemAndAnswered)
{
    // Kind 9 has no report item, yet it is stored with status "Successfully" and answered.
    report(kindObject(9));
    EXPECT_EQ(rows(), QList<ReportRow>{row(QString(), {}, QStringLiteral("Successfully"))});
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 9)));
}

TEST_F(ReportHandlingTest, reportKindsAndTheirItems)
{
    const std::vector<std::pair<int, QString>> kinds{{2, QStringLiteral("site reported")},
                                                     {3, QStringLiteral("Inspection report")},
                                                     {4, QStringLiteral("Fault repair report")},
                                                     {5, QStringLiteral("Configuration change report")},
                                                     {0, QString()}};
    // The reports arrive on the serial link in list order, and rows() returns them in the same
    // order. Kind 0 gets no item.
    for (const auto &[kind, item] : kinds)
        report(kindObject(kind), CommSerial);
    const QList<ReportRow> stored = rows();
    ASSERT_EQ(stored.size(), static_cast<qsizetype>(kinds.size()));
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(stored.at(static_cast<qsizetype>(i)).reportItem, kinds[i].second);
}

TEST_F(ReportHandlingTest, alarmReportWithoutAlarmObjectsIsOneRowAndAnswered)
{
    // With no alarm objects the report is one row with an empty item and status, and the seeded
    // 0305 value is kept.
    setParam(QStringLiteral("QueryValue"), QStringLiteral("Alarm"), SiteText, QStringLiteral("0305"));
    report(kindObject(1));
    EXPECT_EQ(rows(), QList<ReportRow>{row(QStringLiteral("Alarm reporting"), {}, QString())});
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0305")), QStringLiteral("Alarm"));
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1)));
}

TEST_F(ReportHandlingTest, allowedNumberOfAlarmObjectsIsEchoedWhole)
{
    QByteArray alarms;
    for (int i = 0; i < 233; ++i)
        alarms += alarmObject(static_cast<std::uint16_t>(0x0301 + i % 38), i % 2);
    report(kindObject(1) + alarms);
    const QList<ReportRow> stored = rows();
    ASSERT_EQ(stored.size(), 233);
    // Stored in the report's order, each row its own object's (the rows go in by groups).
    for (int i = 0; i < 233; ++i) {
        EXPECT_EQ(stored.at(i).alarmStatus, i % 2 ? QStringLiteral("Alarm") : QStringLiteral("Normal")) << i;
        EXPECT_EQ(stored.at(i).alarmItem, stored.at(i % 38).alarmItem) << i;
        EXPECT_EQ(stored.at(i).devNum, stored.at(0).devNum) << i;
    }
    EXPECT_EQ(lastAnswerWire(), wireOf(expectedAnswer(CommNetwork, 1, alarms)));
    // The decoded answer is 953 bytes: 17 bytes besides the objects, 4 for the kind object and 932
    // for the 233 alarm objects.
    EXPECT_EQ(decodedOf(expectedAnswer(CommNetwork, 1, alarms)).size(), 17 + 4 + 233 * 4);

    links.networkSends.clear();
    // A 234th alarm object makes the report rejected whole: no new rows and no answer.
    alarms += alarmObject(0x0301, 1);
    report(kindObject(1) + alarms);
    EXPECT_EQ(rows().size(), 233) << "234 alarm objects: the report is dropped";
    EXPECT_TRUE(links.networkSends.isEmpty());
}

TEST_F(ReportHandlingTest, databaseErrorInOneRowDiscardsOnlyThatRow)
{
    // The trigger aborts every insert of a "Position alarm" row, which is the row of code 0x0305
    // here.
    auto trigger = db().exec(QStringLiteral(
        "create trigger fail_position before insert on AutoReportLog when new.AlarmItem='Position alarm' "
        "begin select raise(abort, 'injected failure'); end"));
    ASSERT_TRUE(trigger.ok()) << trigger.error().text.toStdString();

    report(kindObject(1) + alarmObject(0x0301, 1) + alarmObject(0x0305, 1) + alarmObject(0x0306, 1));

    // Only the failing row is lost; the rows of 0301 and 0306 are stored around it.
    const QList<ReportRow> stored = rows();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).alarmItem, QStringLiteral("Power failure alarm"));
    EXPECT_EQ(stored.at(1).alarmItem, QStringLiteral("Power amplifier over-temperature alarm"));
    // The 0305 column and value are not written either when its row fails.
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0305"), SiteText, Main), QString()) << "the row's column went with it";
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, Main, QStringLiteral("0305")), QString());
    EXPECT_EQ(unitColumn(QStringLiteral("alarm0306"), SiteText, Main), QStringLiteral("Alarm"));
    EXPECT_TRUE(window.messages.isEmpty()) << "a lost row is not a message";
    EXPECT_EQ(links.networkSends.size(), 1) << "the report is answered";
}

TEST_F(ReportHandlingTest, reportOfAnUnknownSiteIsStoredWithoutUnit)
{
    report(kindObject(1) + alarmObject(0x0301, 1), CommNetwork, 0x0BADBEEF);
    EXPECT_EQ(rows(), (QList<ReportRow>{{QString(), QString(), QString(), QStringLiteral("Alarm reporting"), QString(),
                                         QStringLiteral("Alarm"), Time}}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where AlarmStatus='Alarm' or alarm0301<>''")), 0);
    EXPECT_TRUE(window.treeImages.isEmpty());
    EXPECT_EQ(links.networkSends.size(), 1);
}

// Adds units under the site, including device 0x11, whose row is stored under unit "11".
TEST_F(ReportHandlingTest, reportOfARemoteUnitMarksItsNode)
{
    auto made = createOpticalUnits(db(), SiteText, QStringLiteral("North1"), 1, 1);
    ASSERT_TRUE(made.ok());
    engine().receiveFrame(wireOf(unitFrame(CmdReport, Site, 0x11, Packet, 0, kindObject(1) + alarmObject(0x0301, 1),
                                           CommSerial)),
                          CommSerial);
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, QStringLiteral("11")), QStringLiteral("Alarm"));
    EXPECT_EQ(unitColumn(QStringLiteral("AlarmStatus"), SiteText, Main), QStringLiteral("Normal"));
    // Only device 0x11 gets a tree image and the "Alarm" summary; the main unit's node is left
    // untouched.
    EXPECT_EQ(window.treeImages.value(0x11), TreeImage::Alarm);
    EXPECT_FALSE(window.treeImages.contains(0));
}

TEST_F(ReportHandlingTest, reportIsOnDiskBeforeItsAnswerLeaves)
{
    // A second connection to the same file sees only what the engine has committed.
    auto observer = Database::open(databasePath());
    ASSERT_TRUE(observer.ok()) << observer.error().text.toStdString();
    int rowsSeenAtSend = -1;
    // Counts the committed rows at the moment the answer is sent: -1 if nothing was sent, -2 if
    // the count query failed.
    links.onSend = [&] {
        auto seen = observer.value()->exec(QStringLiteral("select count(*) from AutoReportLog"));
        rowsSeenAtSend = seen ? seen->at(0).value(0).toInt() : -2;
    };
    report(kindObject(1) + alarmObject(0x0301, 1) + alarmObject(0x0302, 1));
    // Both rows are committed before the answer leaves.
    EXPECT_EQ(rowsSeenAtSend, 2);
}

} // namespace
} // namespace rm::test
