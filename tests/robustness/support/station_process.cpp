/*
 * Runs the station program as a child process for robustness tests and prepares the data folder it
 * runs on. StationDataFolder makes a temporary directory with an empty BackUp folder and a copy of
 * the built database, and addSite writes sites into that copy through the store's own code.
 * StationProcess::start launches the program, routes both output signals to drain and waits for
 * the start-up line. waitForOutput then consumes standard output line by line, so successive waits
 * look further on. Standard error is cut to its last 64 KiB on every read, standard output
 * whenever a search finds nothing, and outputTail shows at most 4000 bytes of each.
 */
#include "station_process.h"
#include "testkit/built_database.h"
#include "testkit/wait_until.h"

#include "store/database.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QUdpSocket>

namespace rm::test {

namespace {

// What is kept of the station's output between reads: enough for the lines a test waits for and
// for a useful failure message, bounded however much the station logs.
constexpr qsizetype KeptOutputBytes = 64 * 1024;

// Drops bytes from the front so the newest output survives: a 70000-byte buffer keeps its last
// 65536 bytes.
void keepTail(QByteArray &buffer)
{
    if (buffer.size() > KeptOutputBytes)
        buffer.remove(0, buffer.size() - KeptOutputBytes);
}

} // namespace

StationDataFolder::StationDataFolder()
{
    // Without a temporary directory m_ok stays false and nothing is created.
    if (!m_dir.isValid())
        return;
    QDir(m_dir.path()).mkpath(QStringLiteral("BackUp"));
    // ok() reports only whether the database copy succeeded.
    m_ok = copyBuiltDatabase(databasePath());
}

QString StationDataFolder::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
}

bool StationDataFolder::addSite(const QString &name, std::uint32_t number)
{
    // Each call opens its own connection to the copied file; when opening fails no site is added
    // and the result is false.
    auto opened = Database::open(databasePath());
    if (!opened)
        return false;
    UnitRecord site;
    site.devName = name;
    // The site number as 8 uppercase hex digits, zero-padded: 0x1A2B becomes "00001A2B".
    site.devNum = QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
    return createSite(**opened, site).ok();
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    // Port 0 lets the system pick an unused port; the socket is closed on return. A failed bind
    // gives 0.
    if (!socket.bind(QHostAddress::LocalHost, 0))
        return 0;
    return socket.localPort();
}

quint16 freeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

StationProcess::~StationProcess()
{
    // A station still running when the test object goes away is killed, so it does not outlive its
    // test.
    if (running())
        kill();
}

QString StationProcess::program()
{
    // RM_BIN_DIR is pasted in as a string literal when the file is compiled.
    return QStringLiteral(RM_BIN_DIR "/repeater-monitor");
}

bool StationProcess::start(const QString &link, const QString &dataFolder, int deadlineMs)
{
    // Output and failure text from an earlier run are cleared, so a restarted station is matched
    // from scratch.
    m_out.clear();
    m_err.clear();
    m_failure.clear();
    if (!QFileInfo(program()).isExecutable()) {
        m_failure = program() + QStringLiteral(" is missing: build the target repeater-monitor first");
        return false;
    }
    // The station logs every frame: its output is read as it comes (in the event loop of every
    // wait), so that a full pipe never stalls it.
    QObject::disconnect(&m_process, nullptr, nullptr, nullptr);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { drain(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { drain(); });
    m_process.setProgram(program());
    m_process.setArguments({QStringLiteral("--headless"), QStringLiteral("--link"), link,
                            QStringLiteral("--data-dir"), dataFolder});
    m_process.start();
    // A program that cannot be executed fails here, and errorString() carries the reason.
    if (!m_process.waitForStarted(deadlineMs)) {
        m_failure = QStringLiteral("the station did not start: ") + m_process.errorString();
        return false;
    }
    // Also ends early with false when the process exits before printing the line.
    if (!waitForOutput(QStringLiteral("[status] Server Start-up"), deadlineMs)) {
        m_failure = QStringLiteral("the station did not start listening on %1:\n%2").arg(link, outputTail());
        return false;
    }
    return true;
}

void StationProcess::drain()
{
    // Standard output is not trimmed here; waitForOutput trims it when a search finds nothing.
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
    keepTail(m_err);
}

bool StationProcess::waitForOutput(const QString &text, int deadlineMs)
{
    const QByteArray wanted = text.toUtf8();
    bool seen = false;
    // seen latches the first match, so a later call of the predicate does not search again past
    // the line it already removed.
    const auto found = [&] {
        if (seen)
            return true;
        const qsizetype at = m_out.indexOf(wanted);
        if (at < 0) {
            keepTail(m_out);
            // Returning true when the process is gone ends the wait early, but seen stays false,
            // so the wait's result is false.
            return !running(); // nothing more will come
        }
        // Consumed up to the end of the matching line, so the next wait looks further on.
        const qsizetype lineEnd = m_out.indexOf('\n', at);
        // Example: m_out "a\n[status] X\nb" matched at 2 has its newline at 12, so 13 bytes go and
        // "b" remains. A match whose line has no newline yet clears the whole buffer.
        m_out.remove(0, lineEnd < 0 ? m_out.size() : lineEnd + 1);
        seen = true;
        return true;
    };
    // The return value of waitUntil is not used; only seen and the last look below decide.
    waitUntil(found, deadlineMs);
    // A final read and search pick up output that arrived just as the deadline passed.
    drain();
    return seen || found();
}

void StationProcess::kill()
{
    m_process.kill();
    // A fixed 20-second bound for the killed process to be reaped.
    waitUntil([this] { return !running(); }, 20000);
}

bool StationProcess::terminate(int deadlineMs)
{
    m_process.terminate();
    // When the deadline passes the process is killed, so it never keeps running past terminate().
    if (!waitUntil([this] { return !running(); }, deadlineMs)) {
        kill();
        return false;
    }
    // True only for a normal exit with code 0; an end by a signal counts as failure.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString StationProcess::outputTail() const
{
    return QStringLiteral("--- stdout (last part) ---\n%1\n--- stderr (last part) ---\n%2")
        .arg(QString::fromUtf8(m_out.right(4000)), QString::fromUtf8(m_err.right(4000)));
}

} // namespace rm::test
