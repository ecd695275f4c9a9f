// The station program's command line, start-up and shutdown, run as a process: what ends it with
// status 2 (and the message it gives), --help, the start marking every unit "Disconnected", and
// SIGINT/SIGTERM ending it cleanly.

#include "support/free_port.h"
#include "support/line_process.h"
#include "support/programs.h"
#include "support/read_only_db.h"
#include "support/station_data.h"
#include "support/station_start.h"
#include "testkit/qt_app.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

// Fixture shared by every test here: each test gets its own StationData, a port that `freePort()`
// found free, and one station process driven through `LineProcess`.
class StationLifecycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp stops the test early if the data folder reports an error or no free port was
        // found, since `freePort()` returning 0 means failure.
        ensureCoreApp();
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        m_port = freePort();
        ASSERT_NE(m_port, 0);
    }

    // Runs the station with `arguments` ({data} and {port} replaced) to its end.
    void runToEnd(QStringList arguments)
    {
        // Placeholders are filled in every argument, so with port 40123 "udp:{port}" becomes
        // "udp:40123" and "{data}" becomes the data folder's root path.
        for (QString &argument : arguments) {
            argument.replace(QLatin1String("{data}"), m_data.root());
            argument.replace(QLatin1String("{port}"), QString::number(m_port));
        }
        // None of these runs has a display: a start without --headless must say so and end.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing all three variables leaves the station no display to open, so the
        // windowWithoutDisplay case ends with status 2 instead of opening a window. Removing
        // QT_QPA_PLATFORM also stops a platform such as offscreen being inherited from the shell.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The environment is set before `start()` because it only applies to the process that call
        // launches.
        m_station.process().setProcessEnvironment(environment);
        m_station.start(stationProgram(), arguments);
        // A failed launch ends the test here, before any wait for an end that could never come.
        ASSERT_TRUE(m_station.waitStarted());
        ASSERT_TRUE(m_station.waitForFinished()) << m_station.transcript().toStdString();
        // NormalExit separates a crash from a deliberate ending, so the exit code checked by
        // callers is meaningful only after this assertion passes.
        ASSERT_EQ(m_station.exitStatus(), QProcess::NormalExit) << m_station.transcript().toStdString();
    }

    StationData m_data;
    // Stays 0 until SetUp; 0 is the value that means no port was found.
    quint16 m_port = 0;
    LineProcess m_station{QStringLiteral("station")};
};

// One way the station ends by itself: the status it must end with and the output channel that must
// hold the message.
struct EndCase
{
    const char *name;
    QStringList arguments;
    int exitCode;
    Channel channel;
    // May contain {port}, which the test fills in from the fixture's port.
    QString expected; // a line containing this
};

// Test names and failure messages show the case's name.
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

// Combines the lifecycle fixture with an EndCase parameter, so every option case runs in a fresh
// folder on a fresh port.
class StationEnds : public StationLifecycle, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(StationEnds, withTheStatusAndTheMessage)
{
    const EndCase &c = GetParam();
    runToEnd(c.arguments);
    EXPECT_EQ(m_station.exitCode(), c.exitCode) << m_station.transcript().toStdString();
    QString expected = c.expected;
    // `runToEnd` only rewrites the arguments, so the expected text needs its own {port}
    // replacement.
    expected.replace(QLatin1String("{port}"), QString::number(m_port));
    // `findLine` gives a line index that is 0 or more when a line contains the text, and a
    // negative value otherwise.
    EXPECT_GE(m_station.findLine(c.channel, expected), 0) << "expected \"" << expected.toStdString() << "\"\n"
                                                          << m_station.transcript().toStdString();
}

// Only --help ends with 0 on stdout; every other case ends with 2 on stderr. The serial case
// checks the text only up to the colon because the system's error text follows it, and 99999 is
// above the highest port, 65535.
INSTANTIATE_TEST_SUITE_P(
    Options, StationEnds,
    ::testing::Values(
        EndCase{
            "help", {QStringLiteral("--help")}, 0, Channel::Out, QStringLiteral("Usage: repeater-monitor")},
        EndCase{"unknownOption",
                {QStringLiteral("--headless"), QStringLiteral("--link"), QStringLiteral("udp:{port}"),
                 QStringLiteral("--verbose")},
                2,
                Channel::Err,
                QStringLiteral("repeater-monitor: unknown option '--verbose'")},
        EndCase{"headlessWithoutLink",
                {QStringLiteral("--headless")},
                2,
                Channel::Err,
                QStringLiteral("repeater-monitor: --headless needs --link")},
        EndCase{"badPort",
                {QStringLiteral("--headless"), QStringLiteral("--link"), QStringLiteral("udp:99999")},
                2,
                Channel::Err,
                QStringLiteral("bad port in link 'udp:99999'")},
        EndCase{"badDivisor",
                {QStringLiteral("--headless"), QStringLiteral("--link"), QStringLiteral("udp:{port}"),
                 QStringLiteral("--test-timer-divisor"), QStringLiteral("0")},
                2,
                Channel::Err,
                QStringLiteral("--test-timer-divisor needs a number")},
        EndCase{"windowWithoutDisplay",
                {QStringLiteral("--link"), QStringLiteral("udp:{port}"), QStringLiteral("--data-dir"),
                 QStringLiteral("{data}")},
                2,
                Channel::Err,
                QStringLiteral("repeater-monitor: no display: set DISPLAY or WAYLAND_DISPLAY, or run with "
                               "--headless --link LINK")},
        EndCase{"serialDeviceMissing",
                {QStringLiteral("--headless"), QStringLiteral("--link"),
                 QStringLiteral("serial:/dev/rm-no-such-tty"), QStringLiteral("--data-dir"),
                 QStringLiteral("{data}")},
                2,
                Channel::Err,
                QStringLiteral("repeater-monitor: the link serial:/dev/rm-no-such-tty cannot be opened: ")},
        EndCase{"smsDeviceMissing",
                {QStringLiteral("--headless"), QStringLiteral("--link"),
                 QStringLiteral("sms:/dev/rm-no-such-tty"), QStringLiteral("--data-dir"),
                 QStringLiteral("{data}")},
                2,
                Channel::Err,
                QStringLiteral("[warning] /dev/rm-no-such-ttyOccupied")}),
    [](const auto &param) { return std::string(param.param.name); });

// A folder with no DataB_Monitor.db must end the start with 2 and a message naming that file,
// without creating anything in the folder.
TEST_F(StationLifecycle, aDataFolderWithoutDatabaseEndsWithTwo)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    runToEnd({QStringLiteral("--headless"), QStringLiteral("--link"), QStringLiteral("udp:{port}"),
              QStringLiteral("--data-dir"), empty.path()});
    EXPECT_EQ(m_station.exitCode(), 2);
    EXPECT_GE(m_station.findLine(Channel::Err, QStringLiteral("DataB_Monitor.db")), 0)
        << m_station.transcript().toStdString();
    // Nothing was created in the folder the user named.
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

struct BusyCase
{
    const char *name;
    const char *link;
    // False means the port is held by a UDP socket bound without address sharing.
    bool holdTcp; // the port is held by a TCP listener, else by a UDP socket
};

// Test names and failure messages show the case's name.
void PrintTo(const BusyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PortInUse : public StationLifecycle, public ::testing::WithParamInterface<BusyCase>
{
};

TEST_P(PortInUse, refusesTheStartWithTheWarning)
{
    // Both holders live until the test ends, so the port stays taken for the whole run of the
    // station.
    QUdpSocket udp;
    QTcpServer tcp;
    if (GetParam().holdTcp)
        ASSERT_TRUE(tcp.listen(QHostAddress::AnyIPv4, m_port));
    else
        ASSERT_TRUE(udp.bind(QHostAddress::AnyIPv4, m_port, QAbstractSocket::DontShareAddress));

    // The link becomes, for example, "gprs:{port}", and `runToEnd` fills in the port.
    runToEnd({QStringLiteral("--headless"), QStringLiteral("--link"),
              QString::fromUtf8(GetParam().link) + QStringLiteral(":{port}"), QStringLiteral("--data-dir"),
              QStringLiteral("{data}")});
    EXPECT_EQ(m_station.exitCode(), 2);
    // The colon and exclamation mark are the full-width characters U+FF1A and U+FF01, so the match
    // must use them exactly; port 40123 gives "IP Port：40123 is Used！".
    const QString used = QStringLiteral("IP Port\uFF1A%1 is Used\uFF01").arg(m_port);
    EXPECT_GE(m_station.findLine(Channel::Err, QStringLiteral("[warning] ") + used), 0)
        << m_station.transcript().toStdString();
    EXPECT_GE(m_station.findLine(Channel::Err, QStringLiteral("cannot be opened: ") + used), 0)
        << m_station.transcript().toStdString();
    // A negative index means the start-up status line never appeared, so the server did not start.
    EXPECT_LT(m_station.findLine(Channel::Out, QStringLiteral("[status] Server Start-up")), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, PortInUse,
                         ::testing::Values(BusyCase{"udpHeldByUdp", "udp", false},
                                           BusyCase{"tcpHeldByTcp", "tcp", true},
                                           BusyCase{"gprsHeldByUdp", "gprs", false}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(StationLifecycle, startMarksEveryUnitDisconnected)
{
    // After this site is added, the test expects two rows in Tab_DevInfo, and each is checked
    // below.
    ASSERT_TRUE(m_data.addSite(
        {QStringLiteral("SiteA"), QStringLiteral("12345678"), {}, QStringLiteral("127.0.0.1"), {}, 1}))
        << m_data.error().toStdString();
    {
        // The last run ended with the site connected.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(m_data.databasePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("update Tab_DevInfo set ConnectStatus='Connected'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    QString why;
    // Timer divisor 50. A false result leaves the reason in `why`.
    ASSERT_TRUE(startStation(m_station, m_data, QStringLiteral("udp:%1").arg(m_port), 50, &why))
        << why.toStdString();
    // The database is read while the station keeps running.
    ReadOnlyDb db(m_data.databasePath());
    const auto rows =
        db.rows(QStringLiteral("select SubDevNum, ConnectStatus from Tab_DevInfo order by SubDevNum"));
    ASSERT_EQ(rows.size(), 2) << db.error().toStdString();
    for (const QVariantMap &row : rows)
        EXPECT_EQ(row.value(QStringLiteral("ConnectStatus")).toString(), QStringLiteral("Disconnected"))
            << row.value(QStringLiteral("SubDevNum")).toString().toStdString();
}

TEST_F(StationLifecycle, aFailedCompactionIsAWarningAndTheStartGoesOn)
{
    // A leftover of an interrupted compaction that cannot be deleted stops the compaction.
    ASSERT_TRUE(QDir(m_data.root()).mkpath(QStringLiteral("Data/DataB_Monitor.db1/held")));
    QString why;
    ASSERT_TRUE(startStation(m_station, m_data, QStringLiteral("udp:%1").arg(m_port), 50, &why))
        << why.toStdString();
    // `waitForMatch` is used because the warning can arrive after `startStation` has already
    // returned.
    EXPECT_GE(m_station.waitForMatch(
                  Channel::Err, QRegularExpression(QStringLiteral("^\\[warning\\] .*DataB_Monitor\\.db1"))),
              0)
        << m_station.transcript().toStdString();
    // The warning does not end the station, which is still running.
    EXPECT_TRUE(m_station.running());
}

// The parameter is the number of the signal sent to the station.
class EndsOnSignal : public StationLifecycle, public ::testing::WithParamInterface<int>
{
};

TEST_P(EndsOnSignal, cleanlyWithZeroAndFreesItsLink)
{
    QString why;
    ASSERT_TRUE(startStation(m_station, m_data, QStringLiteral("tcp:%1").arg(m_port), 50, &why))
        << why.toStdString();

    m_station.sendSignal(GetParam());
    // A signal that killed the station without its handler would show as CrashExit, which the next
    // check rejects.
    ASSERT_TRUE(m_station.waitForFinished()) << m_station.transcript().toStdString();
    EXPECT_EQ(m_station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_station.exitCode(), 0) << m_station.transcript().toStdString();
    // Only SIGINT and SIGTERM are instantiated, so any value that is not SIGINT is named SIGTERM.
    const QString name = GetParam() == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    EXPECT_GE(m_station.findLine(Channel::Err, name + QStringLiteral(" received: links and database closed")),
              0)
        << m_station.transcript().toStdString();

    // The listener is closed and the database consistent and free for the next start.
    QTcpServer again;
    // Listening on the same port succeeds only if the station closed its TCP listener before it
    // exited.
    EXPECT_TRUE(again.listen(QHostAddress::AnyIPv4, m_port));
    ReadOnlyDb db(m_data.databasePath());
    // SQLite's integrity_check returns the single text "ok" when it finds no fault in the file.
    EXPECT_EQ(db.text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"))
        << db.error().toStdString();
}

// Names the tests after the signal instead of its number.
INSTANTIATE_TEST_SUITE_P(Signals, EndsOnSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto &param) { return param.param == SIGINT ? "SIGINT" : "SIGTERM"; });

} // namespace
} // namespace rm::test
