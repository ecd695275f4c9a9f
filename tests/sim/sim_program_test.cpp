// The repeater-sim program as other tests and scripts run it: a process whose standard output is
// one event per line and whose standard input takes the line language.

#include "sim/support/pty_terminal.h"
#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::simtest;

namespace {

// RM_BIN_DIR is fixed at build time, so the test runs the program from the build tree.
const QString Program = QStringLiteral(RM_BIN_DIR "/repeater-sim");

// A running repeater-sim, read line by line while the event loop runs.
class SimProcess
{
public:
    explicit SimProcess(const QStringList &arguments)
    {
        // start returns at once. Output is read later through waitLine, which runs the event loop
        // while it waits.
        m_process.start(Program, arguments);
    }
    // A process the test did not end with "quit" is killed, so no simulator outlives its test.
    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The next line starting with `prefix` (earlier lines are kept in `seen`); empty on time-out.
    QString waitLine(const QString &prefix, int timeoutMs = 10000)
    {
        // qWaitFor keeps the event loop running while it polls, so the process's output arrives
        // between polls.
        QString found;
        const bool ok = QTest::qWaitFor([&] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                // Every line read, the matching one included, is kept in seen to explain failures.
                // Lines after the match stay unread for the next call.
                seen.append(line);
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return ok ? found : QString();
    }

    // The line is written as given, so the caller must add the newline.
    void write(const QByteArray &line) { m_process.write(line); }

    // Waits for the process to end; its exit code, or -1.
    int finish(int timeoutMs = 10000)
    {
        // The spy is created before the state is checked, so an exit between the two is still
        // caught.
        QSignalSpy finished(&m_process, &QProcess::finished);
        if (m_process.state() != QProcess::NotRunning && !finished.wait(timeoutMs))
            return -1;
        // A crash or kill counts as -1, like a time-out.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QStringList seen;

private:
    QProcess m_process;
};

class SimProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        // The test depends on the separately built program and stops with a hint when it is
        // missing.
        ASSERT_TRUE(QFileInfo(Program).isExecutable()) << "build the repeater-sim target: " << Program.toStdString();
    }
};

TEST_F(SimProgram, UnitAnswersReportsFromStandardInputAndQuits)
{
    UdpStation station;
    // The --udp option and a long --resend-ms are passed to the unit. The --unit value is
    // site:device in hex.
    SimProcess sim({QStringLiteral("unit"), QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(station.port()),
                    QStringLiteral("--udp"), QStringLiteral("--unit"), QStringLiteral("12345678:00"),
                    QStringLiteral("--resend-ms"), QStringLiteral("60000")});
    const QString ready = sim.waitLine(QStringLiteral("ready "));
    ASSERT_FALSE(ready.isEmpty()) << sim.seen.join(QLatin1Char('\n')).toStdString();
    // The ready line gives the unit's local port; the station needs that port to reach the unit.
    const auto match = QRegularExpression(QStringLiteral("local=127\\.0\\.0\\.1:(\\d+) ")).match(ready);
    ASSERT_TRUE(match.hasMatch()) << ready.toStdString();
    EXPECT_TRUE(ready.endsWith(QStringLiteral("units=12345678:00")));
    const auto unitPort = static_cast<quint16>(match.captured(1).toUInt());

    // This query for object 0501 should get the content 23 back, both on the wire and in the
    // answer event line.
    station.send(stationCommandWire(CmdQuery, 0x12345678, 0, {{0x0501, QByteArray(1, '\0')}}), unitPort);
    const ParsedFrame answer = parseBinary(station.receive());
    ASSERT_TRUE(answer.found);
    EXPECT_EQ(answer.objects.value(0).content.toByteArray(), QByteArray::fromHex("23"));
    EXPECT_EQ(sim.waitLine(QStringLiteral("answer ")),
              QStringLiteral("answer site=12345678 dev=00 cmd=2 pkt=1 flag=0 objects=0501:23"));

    // The alarm line from standard input becomes a report to the station. The station's
    // auto-response to it is then reported as an event.
    sim.write("alarm 0301=1 0317=0\n");
    const ParsedFrame report = parseBinary(station.receive());
    ASSERT_TRUE(report.found);
    EXPECT_EQ(report.header.commandCode, CmdReport);
    const QByteArray autoResponse = stationAutoResponseRaw(report.decoded);
    station.send(EscapeFrame(autoResponse, autoResponse.size() - 1), unitPort);
    EXPECT_EQ(sim.waitLine(QStringLiteral("autoresponse ")),
              QStringLiteral("autoresponse site=12345678 dev=00 pkt=1 ok=1 flag=0 objects=0141:01,0301:01,0317:00"));

    // An unknown command must give an input-error line without ending the program.
    sim.write("dance\n");
    EXPECT_TRUE(sim.waitLine(QStringLiteral("input-error ")).contains(QStringLiteral("unknown command")));
    sim.write("quit\n");
    // "quit" must end the process with exit code 0.
    EXPECT_EQ(sim.finish(), 0);
}

// Units on one machine each send from an address of their own, as units in the field do.
TEST_F(SimProgram, UnitSendsFromItsLocalAddress)
{
    UdpStation station;
    SimProcess sim({QStringLiteral("unit"), QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(station.port()),
                    QStringLiteral("--udp"), QStringLiteral("--site"), QStringLiteral("0000001A"),
                    QStringLiteral("--local-address"), QStringLiteral("127.0.0.10"), QStringLiteral("--resend-ms"),
                    QStringLiteral("60000")});
    const QString ready = sim.waitLine(QStringLiteral("ready "));
    // The ready line must show the requested loopback address as the local address.
    ASSERT_TRUE(ready.contains(QStringLiteral("local=127.0.0.10:"))) << sim.seen.join(QLatin1Char('\n')).toStdString();
    sim.write("report 3\n");
    QHostAddress from;
    ASSERT_FALSE(station.receive(5000, &from).isEmpty());
    // The datagram's source address must be the --local-address given, not the default loopback
    // address.
    EXPECT_EQ(from.toString(), QStringLiteral("127.0.0.10"));
    sim.write("quit\n");
    EXPECT_EQ(sim.finish(), 0);

    // An address that cannot be parsed is a usage error, code 2, before any ready line.
    SimProcess bad({QStringLiteral("unit"), QStringLiteral("--station"), QStringLiteral("127.0.0.1:9"),
                    QStringLiteral("--site"), QStringLiteral("1A"), QStringLiteral("--local-address"),
                    QStringLiteral("nowhere")});
    EXPECT_EQ(bad.finish(), 2);
}

TEST_F(SimProgram, ModemPrintsItsDeviceFirstAndAnswersOnIt)
{
    // For the modem, --unit takes site:device:phone-number.
    SimProcess sim({QStringLiteral("modem"), QStringLiteral("--unit"), QStringLiteral("12345678:00:13800000001")});
    const QString ready = sim.waitLine(QStringLiteral("modem ready "));
    ASSERT_FALSE(ready.isEmpty());
    // The modem's ready line must come before any other output, so scripts can read the device
    // path from the first line.
    EXPECT_EQ(sim.seen.first(), ready);
    // Section 2 is the third space-separated field, the pty path after "modem ready".
    PtyTerminal terminal(ready.section(QLatin1Char(' '), 2));
    ASSERT_TRUE(terminal.isOpen());
    terminal.write("ATE0\r");
    EXPECT_FALSE(terminal.readUntil("\r\nOK\r\n").isEmpty());
    sim.write("unit 0 report 3\n");
    // The report from unit 0 goes into modem slot 1 as an SMS whose text begins with the frame's
    // "!".
    EXPECT_FALSE(sim.waitLine(QStringLiteral("sms-stored slot=1 from=13800000001 text=!")).isEmpty());
    sim.write("quit\n");
    EXPECT_EQ(sim.finish(), 0);
}

TEST_F(SimProgram, FrameSubcommandAndUsageErrors)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        QString firstLine;
    };
    // Exit code 0 means success or help, 1 means a frame decoded with a CRC mismatch, and 2 means
    // a usage error. An empty expected first line means nothing was printed to standard output.
    const QList<Case> cases = {
        {{QStringLiteral("frame"), QStringLiteral("build"), QStringLiteral("--site"), QStringLiteral("12345678"),
          QStringLiteral("--dev"), QStringLiteral("00"), QStringLiteral("--cmd"), QStringLiteral("2"), QStringLiteral("--obj"),
          QStringLiteral("0A02=00")},
         0, QStringLiteral("7E030178563412000100800102FF04020A00241E7E")},
        {{QStringLiteral("frame"), QStringLiteral("decode"), QStringLiteral("7E030178563412000100800102FF04020A00241E7E")},
         0, QStringLiteral("form wire")},
        {{QStringLiteral("frame"), QStringLiteral("decode"), QStringLiteral("7E030178563412000100800102FF04020A00241F7E")},
         1, QStringLiteral("form wire")},
        {{QStringLiteral("frame"), QStringLiteral("decode"), QStringLiteral("zz")}, 2, QString()},
        {{QStringLiteral("unit")}, 2, QString()},
        {{QStringLiteral("unit"), QStringLiteral("--unit"), QStringLiteral("1:0"), QStringLiteral("--station"),
          QStringLiteral("nowhere")}, 2, QString()},
        {{QStringLiteral("flood"), QStringLiteral("--station"), QStringLiteral("127.0.0.1:9")}, 2, QString()},
        {{QStringLiteral("teleport")}, 2, QString()},
        {{QStringLiteral("--help")}, 0, QStringLiteral("Usage: repeater-sim SUBCOMMAND [options]")},
        {{QStringLiteral("unit"), QStringLiteral("--help")}, 0, QStringLiteral("Usage: repeater-sim unit [options]")},
    };
    for (const Case &c : cases) {
        QProcess process;
        process.start(Program, c.arguments);
        // The blocking wait is enough here, since the test only needs the exit and the output of
        // these short runs.
        ASSERT_TRUE(process.waitForFinished(10000)) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        // Only the first line of standard output is compared. An empty output gives an empty first
        // line.
        const QString first = QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(first, c.firstLine) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
