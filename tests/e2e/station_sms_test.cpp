// The SMS link of the headless station against a GSM modem on a pseudo-terminal: the modem of
// `repeater-sim modem` (initialisation, poll order, a unit's report read, stored, deleted and
// answered; a modem that never answers), and a modem played by the test for read-message
// answers whose sender number must never reach an AT command.

#include "support/line_process.h"
#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/read_only_db.h"
#include "support/scripted_modem.h"
#include "support/station_data.h"
#include "testkit/qt_app.h"

#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <gtest/gtest.h>

#include <ostream>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

// Divisor 10: a modem tick of 100 ms (5 ticks per initialisation command), a poll every 300 ms.
constexpr int SmsDivisor = 10;

// Each test registers one site whose number and phone number match the unit given to the
// simulator's --unit option, so the unit's messages belong to a known site.
class StationSms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        // Stops the test if the station data could not be set up, before any program starts.
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        ASSERT_TRUE(m_data.addSite(
            {QStringLiteral("SiteA"), QStringLiteral("12345678"), QStringLiteral("13800000001"), {}, {}, 0}))
            << m_data.error().toStdString();
    }

    // Starts `repeater-sim modem` with `extra` options and the station on its pseudo-terminal.
    void startModemAndStation(const QStringList &extra)
    {
        // The simulator prints "modem ready <device>" once its pseudo-terminal exists. The station
        // is started only after that line, on the captured device path.
        m_modem.start(simProgram(), QStringList{QStringLiteral("modem"), QStringLiteral("--unit"),
                                                QStringLiteral("12345678:00:13800000001"),
                                                QStringLiteral("--tries"), QStringLiteral("1")} +
                                        extra);
        ASSERT_TRUE(m_modem.waitStarted());
        QRegularExpressionMatch match;
        ASSERT_GE(m_modem.waitForMatch(Channel::Out,
                                       QRegularExpression(QStringLiteral("^modem ready (\\S+)")), 0,
                                       DefaultWaitMs, &match),
                  0)
            << m_modem.transcript().toStdString();
        m_device = match.captured(1);
        // The "sms:" link name makes the station drive the modem on that device, with waits
        // shortened by SmsDivisor.
        m_station.start(stationProgram(),
                        headlessArguments(m_data.root(), QStringLiteral("sms:") + m_device, SmsDivisor));
        ASSERT_TRUE(m_station.waitStarted());
    }

    std::string transcripts() const
    {
        // Both programs' output goes into every failure message, because either side can be the
        // cause.
        return (m_station.transcript() + '\n' + m_modem.transcript()).toStdString();
    }

    // The commands the modem executed, in order ("at result=... cmd=COMMAND").
    QStringList modemCommands() const
    {
        QStringList commands;
        // Only the simulator's "at" lines are picked, and the command is the rest of the line
        // after "cmd=", in the order they were executed.
        static const QRegularExpression at(QStringLiteral("^at result=\\S* cmd=(.*)$"));
        for (const QString &line : m_modem.lines(Channel::Out)) {
            const auto match = at.match(line);
            if (match.hasMatch())
                commands.append(match.captured(1));
        }
        return commands;
    }

    StationData m_data;
    QString m_device;
    LineProcess m_modem{QStringLiteral("repeater-sim modem")};
    LineProcess m_station{QStringLiteral("station")};
};

TEST_F(StationSms, initialisesTheModemThenPollsTheFiveSlotsInTurn)
{
    ASSERT_NO_FATAL_FAILURE(startModemAndStation({}));
    ASSERT_GE(
        m_station.waitForLine(Channel::Out, QStringLiteral("[status] SMS Moderm successfully initialized")),
        0)
        << transcripts();
    // Wait until the poll has come round to slot 1 again.
    int seen = -1;
    for (int slot : {1, 2, 3, 4, 5, 1}) {
        seen = m_modem.waitForLine(Channel::Out, QStringLiteral("cmd=AT+CMGR=%1").arg(slot), seen + 1);
        ASSERT_GE(seen, 0) << "slot " << slot << '\n' << transcripts();
    }
    const QStringList expected{QStringLiteral("AT"),
                               QStringLiteral("ATE0"),
                               QStringLiteral("AT+CMEE=0"),
                               QStringLiteral("AT+CSMS=1"),
                               QStringLiteral("AT+CMGF=1"),
                               QStringLiteral("AT"),
                               QStringLiteral("AT+CNMI=2,1,0,0,0"),
                               QStringLiteral("AT+CMGR=1"),
                               QStringLiteral("AT+CMGR=2"),
                               QStringLiteral("AT+CMGR=3"),
                               QStringLiteral("AT+CMGR=4"),
                               QStringLiteral("AT+CMGR=5"),
                               QStringLiteral("AT+CMGR=1")};
    // Polling keeps going while the test runs, so only the first 13 commands are compared.
    EXPECT_EQ(modemCommands().mid(0, expected.size()), expected) << transcripts();

    // The station logs the port settings it opened the device with: 9600 baud, no parity, 8 data
    // bits, 1 stop bit.
    EXPECT_GE(m_station.findLine(Channel::Out, QStringLiteral("[status] %1,9600,None,8,1").arg(m_device)), 0);
    EXPECT_GE(m_station.findLine(Channel::Out, QStringLiteral("[link up] SMS Remote Style")), 0);
    // The station's log shows CR and LF as the escaped text \r\n, so the needle uses backslashes
    // rather than control characters.
    EXPECT_GE(m_station.findLine(Channel::Out, QStringLiteral(" Send data:AT+CNMI=2,1,0,0,0\\r\\n")), 0);
}

TEST_F(StationSms, aReportIsReadStoredDeletedAndAnsweredToItsSender)
{
    ASSERT_NO_FATAL_FAILURE(startModemAndStation({}));
    ASSERT_GE(
        m_station.waitForLine(Channel::Out, QStringLiteral("[status] SMS Moderm successfully initialized")),
        0)
        << transcripts();

    // A command on the simulator's stdin makes unit 0 send a report as an SMS stored in the modem.
    m_modem.writeLine(QStringLiteral("unit 0 alarm 0301=1"));
    // Later searches start at this line, so they only match what happened after the message was
    // stored.
    const int stored = m_modem.waitForLine(Channel::Out, QStringLiteral("sms-stored slot="));
    ASSERT_GE(stored, 0) << transcripts();
    // The simulator logs this once the unit has received the station's answer. The database rows
    // are checked only after this line.
    ASSERT_GE(m_modem.waitForLine(Channel::Out,
                                  QStringLiteral("autoresponse site=12345678 dev=00 pkt=1 ok=1"), stored),
              0)
        << transcripts();
    EXPECT_GE(m_modem.findLine(Channel::Out, QStringLiteral("sms-submitted to=13800000001 "), stored), 0);
    // The station deletes the message after handling it; the command must come after the stored
    // line.
    EXPECT_GE(m_modem.waitForLine(Channel::Out, QStringLiteral("cmd=AT+CMGD=1,3"), stored), 0)
        << transcripts();
    // The station logs the modem's raw read answer, including the quoted sender number.
    EXPECT_GE(m_station.findLine(Channel::Out,
                                 QStringLiteral(" receive data:\\r\\n+CMGR: \"REC UNREAD\",\"13800000001\"")),
              0)
        << transcripts();

    ReadOnlyDb db(m_data.databasePath());
    const auto rows =
        db.rows(QStringLiteral("select DevNum, ReportItem, AlarmItem, AlarmStatus from AutoReportLog"));
    ASSERT_EQ(rows.size(), 1) << db.error().toStdString() << transcripts();
    EXPECT_EQ(rows.at(0).value(QStringLiteral("DevNum")).toString(), QStringLiteral("12345678"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("ReportItem")).toString(), QStringLiteral("Alarm reporting"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("AlarmItem")).toString(),
              QStringLiteral("Power failure alarm"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("AlarmStatus")).toString(), QStringLiteral("Alarm"));
    // The report must also update the site's main unit in the device table, not just add a log
    // row.
    EXPECT_EQ(db.text(QStringLiteral(
                  "select alarm0301 from Tab_DevInfo where DevNum='12345678' and SubDevNum='00'")),
              QStringLiteral("Alarm"));
}

TEST_F(StationSms, aModemThatNeverAnswersEndsInInitialisationFailure)
{
    // With --silent the modem answers nothing.
    ASSERT_NO_FATAL_FAILURE(startModemAndStation({QStringLiteral("--silent")}));
    ASSERT_GE(
        m_station.waitForLine(Channel::Out, QStringLiteral("[result] SMS Moderm initialization failure")), 0)
        << transcripts();
    EXPECT_GE(m_station.findLine(Channel::Out, QStringLiteral("[status] SMS Moderm initialization stop")), 0);

    // The first command, tried twice, and nothing after it.
    int tries = 0;
    for (const QString &line : m_station.lines(Channel::Out)) {
        // endsWith counts only the bare "AT" command. For example, " Send data:ATE0\r\n" does not
        // end with " Send data:AT\r\n", so it is not counted.
        tries += line.endsWith(QLatin1String(" Send data:AT\\r\\n")) ? 1 : 0;
        // ATE0 is the second initialisation command, so its absence shows that the station stopped
        // after the first one.
        EXPECT_FALSE(line.contains(QLatin1String("Send data:ATE0"))) << line.toStdString();
    }
    EXPECT_EQ(tries, 2) << transcripts();
    // A failed modem start leaves the station process alive.
    EXPECT_TRUE(m_station.running());
}

// The SMS text form of an inspection report of site 12345678, from the simulator's frame tool.
QByteArray inspectionReportText()
{
    // A plain QProcess is enough here, because the output is read once after the tool exits.
    QProcess tool;
    tool.start(simProgram(), {QStringLiteral("frame"), QStringLiteral("build"), QStringLiteral("--site"),
                              QStringLiteral("12345678"), QStringLiteral("--cmd"), QStringLiteral("1"),
                              QStringLiteral("--obj"), QStringLiteral("0141=03"), QStringLiteral("--link"),
                              QStringLiteral("2"), QStringLiteral("--sms")});
    // Returns an empty result when the tool times out or fails; callers check for that before
    // using the text.
    if (!tool.waitForFinished(DefaultWaitMs) || tool.exitCode() != 0)
        return {};
    // Trimming removes the line feed at the end of the tool's output, so the stored message body
    // does not carry it.
    return tool.readAllStandardOutput().trimmed();
}

// One sender number for the scripted modem to report, with the answer destination the station must
// or must not use.
struct SenderCase
{
    const char *name;
    QByteArray sender;     // as the modem writes it between the quotes of its answer
    QByteArray answeredTo; // the destination of the answer; empty: no answer may be sent
};

// Test names and failure messages show the case's name.
void PrintTo(const SenderCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture holds no state; each case builds its own data, line and modem.
class UnsafeSender : public ::testing::TestWithParam<SenderCase>
{
};

TEST_P(UnsafeSender, neverReachesAnAtCommand)
{
    ensureCoreApp();
    StationData data;
    ASSERT_TRUE(data.error().isEmpty()) << data.error().toStdString();
    ASSERT_TRUE(data.addSite(
        {QStringLiteral("SiteA"), QStringLiteral("12345678"), QStringLiteral("13800000001"), {}, {}, 0}));
    const QByteArray report = inspectionReportText();
    ASSERT_FALSE(report.isEmpty());

    // The station opens one end of the pair, and the scripted modem serves the other.
    PtyPair line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    ScriptedModem modem;
    ASSERT_TRUE(modem.open(line.second(), &error)) << error.toStdString();
    // The report waits in the modem under the case's sender, so the station's first poll reads it.
    modem.storeMessage(GetParam().sender, report);

    LineProcess station(QStringLiteral("station"));
    station.start(stationProgram(),
                  headlessArguments(data.root(), QStringLiteral("sms:") + line.first(), SmsDivisor));
    ASSERT_TRUE(station.waitStarted());

    // The message is read, stored and deleted; the next poll after the delete marks the end of
    // the station's handling of it.
    const int deleted = modem.waitFor("AT+CMGD=1,3", 0, DefaultWaitMs);
    ASSERT_GE(deleted, 0) << station.transcript().toStdString();
    // The next read command after the delete shows that the station has finished with the message.
    // Only then are the sends collected.
    ASSERT_GE(modem.waitFor("AT+CMGR=", deleted + 1, DefaultWaitMs), 0) << station.transcript().toStdString();

    ReadOnlyDb db(data.databasePath());
    EXPECT_EQ(db.text(QStringLiteral("select ReportItem from AutoReportLog where DevNum='12345678'")),
              QStringLiteral("Inspection report"))
        << db.error().toStdString();

    // An optional plus followed by 1 to 20 digits. For example, "+123456789012345678901" has 21
    // digits and fails.
    static const QRegularExpression safe(QStringLiteral("^AT\\+CMGS=\"\\+?[0-9]{1,20}\"$"));
    QList<QByteArray> sends;
    for (const QByteArray &entry : modem.received()) {
        if (entry.startsWith("AT+CMGS"))
            sends.append(entry);
        // No received command may contain the delete command embedded in two of the sender texts.
        EXPECT_FALSE(entry.contains("AT+CMGD=1,4")) << entry.toStdString();
    }
    // A rejected sender gets no send command at all, and the station warns on stderr instead.
    if (GetParam().answeredTo.isEmpty()) {
        EXPECT_TRUE(sends.isEmpty()) << sends.value(0).toStdString();
        EXPECT_GE(station.waitForLine(Channel::Err, QStringLiteral("[warning] Invalid telephone number")), 0)
            << station.transcript().toStdString();
    } else {
        // An accepted sender gets exactly one send command. It must match the pattern and contain
        // only the part of the number before its closing quote.
        ASSERT_EQ(sends.size(), 1) << station.transcript().toStdString();
        EXPECT_TRUE(safe.match(QString::fromLatin1(sends.at(0))).hasMatch()) << sends.at(0).toStdString();
        EXPECT_EQ(sends.at(0), "AT+CMGS=\"" + GetParam().answeredTo + '"');
    }
}

// The station's answer to a report starts with AT+CMGS. The signal is timed to arrive while the
// station is still waiting for the modem's prompt.
TEST(StationSmsShutdown, aSignalDuringTheWaitForTheModemsPromptEndsCleanly)
{
    ensureCoreApp();
    StationData data;
    ASSERT_TRUE(data.error().isEmpty()) << data.error().toStdString();
    const QByteArray report = inspectionReportText();
    ASSERT_FALSE(report.isEmpty());

    PtyPair line;
    QString error;
    ASSERT_TRUE(line.open(&error)) << error.toStdString();
    ScriptedModem modem;
    ASSERT_TRUE(modem.open(line.second(), &error)) << error.toStdString();
    // The modem withholds its prompt after AT+CMGS, so the station stays inside that wait.
    modem.withholdPrompt(true);
    modem.storeMessage("13800000001", report);

    LineProcess station(QStringLiteral("station"));
    station.start(stationProgram(),
                  headlessArguments(data.root(), QStringLiteral("sms:") + line.first(), SmsDivisor));
    ASSERT_TRUE(station.waitStarted());

    // The answer to the report starts with AT+CMGS; without a prompt the station waits for it in
    // a local event loop (up to a second), and the signal arrives there.
    ASSERT_GE(modem.waitFor("AT+CMGS=\"13800000001\"", 0, DefaultWaitMs), 0)
        << station.transcript().toStdString();
    station.sendSignal(SIGTERM);
    ASSERT_TRUE(station.waitForFinished()) << station.transcript().toStdString();
    // The station must exit by itself with code 0, not be killed by the signal.
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.transcript().toStdString();
    EXPECT_GE(station.findLine(Channel::Err, QStringLiteral("SIGTERM received: links and database closed")),
              0)
        << station.transcript().toStdString();
}

// The name generator uses the case's name, so each case appears under its own name, such as
// "letters" or "quote".
INSTANTIATE_TEST_SUITE_P(
    Senders, UnsafeSender,
    ::testing::Values(SenderCase{"letters", "1380abc", {}},
                      SenderCase{"carriageReturn", "1380\r\nAT+CMGD=1,4", {}},
                      SenderCase{"blank", "1380 0000", {}},
                      SenderCase{"tooLong", "+123456789012345678901", {}},
                      // The number ends at its closing quote: what follows is not part of it.
                      SenderCase{"quote", "+8613800\",\"AT+CMGD=1,4", "+8613800"}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
} // namespace rm::test
