#pragma once
// What the station benchmarks share (header only: bench/CMakeLists.txt builds each *_bench.cpp
// alone). The station and the simulator run as processes, found beside the benchmark program in
// the build's bin/ folder, on 127.0.0.1 only; every wait is bounded.
//
// Thread: the Qt event loop of the benchmark's main thread (QCoreApplication), except the UDP
// echo of udpRoundTrips(), which runs on a thread of its own with plain sockets.

#include "store/data_folder.h"
#include "store/database.h"
#include "store/transaction.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include "../tests/testkit/wait_until.h"

#include <QCoreApplication>
#include <QStringList>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rm::bench {

inline void die(const QString &why)
{
    std::fprintf(stderr, "benchmark setup failed: %s\n", qPrintable(why));
    std::exit(1);
}

// The tests' wait: runs the event loop until a condition holds or a deadline passes.
using rm::test::waitUntil;

inline QString siblingProgram(const char *name)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
    if (!QFileInfo(path).isExecutable())
        die(path + QStringLiteral(" is missing: build it first"));
    return path;
}

inline QString siteText(std::uint32_t site)
{
    return QStringLiteral("%1").arg(site, 8, 16, QLatin1Char('0')).toUpper();
}

// A data folder under `parent`: Data/ with a copy of the shipped database and the sites
// first..first+count-1 (main unit and `remoteUnits` remote units each), BackUp/ empty.
inline QString makeDataFolder(const QString &parent, const QString &name, std::uint32_t first, int count,
                              int remoteUnits = 0)
{
    const QString folder = QDir(parent).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QDir().mkpath(folder + QStringLiteral("/BackUp"));
    const QString database = folder + QStringLiteral("/Data/DataB_Monitor.db");
    const QString shipped = shippedDatabasePath(QCoreApplication::applicationDirPath());
    if (!QFile::copy(shipped, database))
        die(QStringLiteral("cannot copy ") + shipped);
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto opened = Database::open(database);
    if (!opened)
        die(opened.error().text);
    for (int k = 0; k < count; ++k) {
        UnitRecord site;
        site.devName = QStringLiteral("BenchSite%1").arg(k);
        site.devNum = siteText(first + std::uint32_t(k));
        site.farNum = remoteUnits;
        if (auto made = createSite(**opened, site); !made)
            die(made.error().text);
    }
    return folder;
}

// The large data folder of the start-up benchmark (and of the backup benchmark, which copies
// it): 200 sites with 16 remote units each (3,400 units with their parameter rows) and 1,000,000
// report rows spread over the sites and a year, some 150 MB. Made once as <benchDir>/startup-large
// (a marker file tells it is complete) and reused; its path.
inline constexpr int LargeFolderSites = 200;
inline constexpr int LargeFolderRemoteUnits = 16;
inline constexpr int LargeFolderReportRows = 1000000;
inline constexpr std::uint32_t LargeFolderFirstSite = 0x00D00001;

inline QString makeLargeFolder(const QString &benchDir)
{
    const QString folder = QDir(benchDir).filePath(QStringLiteral("startup-large"));
    const QString marker = folder + QStringLiteral("/complete");
    if (QFileInfo::exists(marker))
        return folder;
    std::fprintf(stderr, "making %s: %d sites with %d remote units, %d report rows...\n", qPrintable(folder),
                 LargeFolderSites, LargeFolderRemoteUnits, LargeFolderReportRows);
    makeDataFolder(benchDir, QStringLiteral("startup-large"), LargeFolderFirstSite, LargeFolderSites,
                   LargeFolderRemoteUnits);
    auto opened = Database::open(folder + QStringLiteral("/Data/DataB_Monitor.db"));
    if (!opened)
        die(opened.error().text);
    std::unique_ptr<Database> database = std::move(opened).value();
    Database &db = *database;
    auto scope = std::make_unique<Transaction>(db);
    auto inserted = db.exec(QStringLiteral(
        "with recursive n(k) as (select 0 union all select k + 1 from n where k + 1 < ?) "
        "insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus, ReportTime) "
        "select 'BenchSite' || (k % ?), printf('%08X', ? + k % ?), '00', 'Alarm reporting', 'Power amplifier alarm', "
        "case k % 2 when 0 then 'Alarm' else 'Normal' end, "
        "datetime('2024-01-01 00:00:00', '+' || (k * 31) || ' seconds') from n"),
        {LargeFolderReportRows, LargeFolderSites, LargeFolderFirstSite, LargeFolderSites});
    if (!inserted)
        die(inserted.error().text);
    if (auto error = scope->commit())
        die(error->text);
    scope.reset();
    database.reset();
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
    return folder;
}

inline quint16 freePort(bool tcp)
{
    if (tcp) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    return socket.localPort();
}

// The headless station as a process. Its output (a line per frame) is read and dropped as it
// comes so that a full pipe never slows it down; the lines a benchmark waits for are matched
// on the way.
class StationProcess {
public:
    ~StationProcess() { stop(); }

    // Starts it and waits for "[status] Server Start-up"; the time from the start of the process
    // to that line, in milliseconds.
    double start(const QString &link, const QString &dataFolder, int deadlineMs = 120000)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { drain(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_err += m_process.readAllStandardError();
            if (m_err.size() > 8192)
                m_err.remove(0, m_err.size() - 8192);
        });
        m_listening = false;
        QElapsedTimer clock;
        clock.start();
        m_process.start(siblingProgram("repeater-monitor"),
                        {QStringLiteral("--headless"), QStringLiteral("--link"), link, QStringLiteral("--data-dir"),
                         dataFolder});
        if (!waitUntil([this] { return m_listening || m_process.state() == QProcess::NotRunning; }, deadlineMs) ||
            !m_listening)
            die(QStringLiteral("the station did not start listening:\n") + QString::fromUtf8(m_err));
        return double(clock.nsecsElapsed()) / 1e6;
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Peak resident set size (VmHWM) in kB, from /proc; 0 when it cannot be read.
    long peakResidentKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        const auto match = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
        return match.hasMatch() ? match.captured(1).toLong() : 0;
    }

    // User and system CPU time of the process so far, in seconds (/proc/<pid>/stat).
    double cpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, 30000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    void drain()
    {
        m_tail += m_process.readAllStandardOutput();
        if (!m_listening && m_tail.contains("[status] Server Start-up"))
            m_listening = true;
        if (m_tail.size() > 4096)
            m_tail.remove(0, m_tail.size() - 4096);
    }

    QProcess m_process;
    QByteArray m_tail;
    QByteArray m_err;
    bool m_listening = false;
};

// `repeater-sim flood ARGS`; the numbers of its summary line
// ("flood sent=N answered=N lost=N bad=N elapsed_s=X answers_per_s=X median_ms=X p99_ms=X").
inline QMap<QString, double> runFlood(const QStringList &arguments, int deadlineMs)
{
    QProcess flood;
    QByteArray out;
    QObject::connect(&flood, &QProcess::readyReadStandardOutput, [&] { out += flood.readAllStandardOutput(); });
    flood.start(siblingProgram("repeater-sim"), QStringList{QStringLiteral("flood")} + arguments);
    if (!waitUntil([&] { return flood.state() == QProcess::NotRunning; }, deadlineMs)) {
        flood.kill();
        flood.waitForFinished(10000);
        die(QStringLiteral("repeater-sim flood did not finish"));
    }
    out += flood.readAllStandardOutput();
    QMap<QString, double> numbers;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith("flood sent="))
            continue;
        for (const QByteArray &pair : line.split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                numbers.insert(QString::fromLatin1(pair.left(eq)), pair.mid(eq + 1).toDouble());
        }
    }
    if (numbers.isEmpty())
        die(QStringLiteral("no summary from repeater-sim flood: ") + QString::fromUtf8(out) +
            QString::fromUtf8(flood.readAllStandardError()));
    return numbers;
}

// Round trips of a `size`-byte datagram to a plain UDP echo on 127.0.0.1 (its own thread, no
// event loop, no database): the network floor every answered report stands on.
struct RoundTrips {
    double perSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

inline double percentileOf(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = std::size_t(std::max(1.0, std::ceil(p / 100.0 * double(samples.size()))));
    return samples[std::min(rank, samples.size()) - 1];
}

// A plain UDP socket (`type` may add SOCK_NONBLOCK) bound to a free port of 127.0.0.1, for the
// benchmarks' own responders; `address` receives where it is bound.
inline int boundLoopbackUdp(sockaddr_in &address, int type = SOCK_DGRAM)
{
    const int socket = ::socket(AF_INET, type, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        die(QStringLiteral("a loopback UDP socket cannot be bound"));
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length);
    return socket;
}

inline RoundTrips udpRoundTrips(int count, int size = 40)
{
    sockaddr_in address{};
    const int server = boundLoopbackUdp(address);
    const int client = ::socket(AF_INET, SOCK_DGRAM, 0);
    timeval timeout{0, 200000}; // the echo looks at its stop flag at least this often
    ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    timeval clientTimeout{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &clientTimeout, sizeof clientTimeout);

    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[2048];
        while (!stop) {
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const ssize_t got = ::recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&peer), &peerLength);
            if (got > 0)
                ::sendto(server, buffer, std::size_t(got), 0, reinterpret_cast<sockaddr *>(&peer), peerLength);
        }
    });
    std::vector<char> request(std::size_t(size), '\x11');
    char answer[2048];
    std::vector<double> samples;
    samples.reserve(std::size_t(count));
    const auto begin = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
        const auto sent = std::chrono::steady_clock::now();
        ::sendto(client, request.data(), request.size(), 0, reinterpret_cast<sockaddr *>(&address), sizeof address);
        if (::recv(client, answer, sizeof answer, 0) <= 0)
            continue;
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    stop = true;
    echo.join();
    ::close(server);
    ::close(client);
    return {double(samples.size()) / seconds, percentileOf(samples, 50), percentileOf(samples, 99)};
}

// One durable commit of the station's database settings (write-ahead log, synchronous FULL): a
// one-row update in a transaction; the median of `count`, in milliseconds.
inline double durableCommitMs(Database &database, int count)
{
    std::vector<double> samples;
    for (int k = 0; k < count; ++k) {
        QElapsedTimer clock;
        clock.start();
        Transaction scope(database);
        (void)database.exec(QStringLiteral("update Tab_DevInfo set IPAddress=? where SubDevNum='00'"),
                            {QStringLiteral("127.0.0.%1").arg(k % 200)});
        if (scope.commit())
            die(QStringLiteral("commit failed"));
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return percentileOf(samples, 50);
}

inline const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Takes "--bench-dir DIR" and the options named in `valued` (each with one value) out of the
// program's arguments, hands the rest to Google Benchmark, and returns the values by option name.
// The argument list lives as long as the program, as Google Benchmark may keep pointers into it.
inline QMap<QString, QString> initBenchmarks(int argc, char **argv, const QStringList &valued = {})
{
    static std::vector<char *> args;
    args.assign(argv, argv + 1);
    QMap<QString, QString> values;
    for (int i = 1; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        if ((name == QLatin1String("--bench-dir") || valued.contains(name)) && i + 1 < argc)
            values.insert(name, QString::fromLocal8Bit(argv[++i]));
        else
            args.push_back(argv[i]);
    }
    int benchArgc = int(args.size());
    benchmark::Initialize(&benchArgc, args.data());
    return values;
}

inline double loadAverage()
{
    double loads[1] = {0};
    return getloadavg(loads, 1) == 1 ? loads[0] : -1;
}

} // namespace rm::bench
