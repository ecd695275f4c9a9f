#pragma once
// What the station benchmarks share (header only: bench/CMakeLists.txt builds each *_bench.cpp
// alone, with the engine tests' RecordingWindow from the rm_bench_kit library). The station and
// the simulator run as processes, found beside the benchmark program in the build's bin/ folder,
// on 127.0.0.1 only; every wait is bounded.
//
// A benchmark program is laid out like this (bench/startup_bench.cpp is a short one):
//
//     void Thing(benchmark::State &state)
//     {
//         const std::vector<double> samples = timedIterations(state, [] { return elapsedMs([] { work(); }); });
//         state.counters["median_ms"] = g_medianMs = percentileOf(samples, 50);
//     }
//     BENCHMARK(Thing)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
//
//     int main(int argc, char **argv)
//     {
//         return runBenchmarks(argc, argv, [](const BenchOptions &options) { ...set-up... },
//                              [] { std::printf(... verdict(met) ...); });
//     }
//
// runBenchmarks() makes the Qt application (runBenchmarks<QApplication> for a benchmark that
// shows widgets: offscreen unless QT_QPA_PLATFORM says otherwise), takes --bench-dir DIR (default:
// a temporary folder) and the program's own valued options, runs set-up, the registered
// benchmarks and the summary. Data: makeDataFolder() / makeLargeFolder() make data folders,
// openDatabase() opens one's database, scalarInt() reads one number. Processes: StationProcess
// (the headless station), runFlood() (`repeater-sim flood`), procStatusKb() (/proc figures).
// A benchmark of a page of the main window builds on page_bench.h.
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
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <type_traits>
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

// The database file of a data folder.
inline QString databaseFile(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/Data/DataB_Monitor.db");
}

// Opens a database file; a benchmark cannot go on without it.
inline std::unique_ptr<Database> openDatabase(const QString &path)
{
    auto opened = Database::open(path);
    if (!opened)
        die(opened.error().text);
    return std::move(opened).value();
}

// The first column of the first row of `sql` as a number; -1 when there is no row or it fails.
inline int scalarInt(Database &database, const QString &sql, const QVariantList &bindings = {})
{
    auto rows = database.exec(sql, bindings);
    return rows && !rows->isEmpty() ? rows->at(0).value(0).toInt() : -1;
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
    const QString database = databaseFile(folder);
    const QString shipped = shippedDatabasePath(QCoreApplication::applicationDirPath());
    if (!QFile::copy(shipped, database))
        die(QStringLiteral("cannot copy ") + shipped);
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::unique_ptr<Database> opened = openDatabase(database);
    for (int k = 0; k < count; ++k) {
        UnitRecord site;
        site.devName = QStringLiteral("BenchSite%1").arg(k);
        site.devNum = siteText(first + std::uint32_t(k));
        site.farNum = remoteUnits;
        if (auto made = createSite(*opened, site); !made)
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
    std::unique_ptr<Database> database = openDatabase(databaseFile(folder));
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

// A figure of /proc/<pid>/status given in kB (VmHWM: peak resident size, VmRSS: resident size
// now); 0 when it cannot be read.
inline long procStatusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto match = QRegularExpression(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : 0;
}

// The station as a process: headless (start()) or with its window on the offscreen platform
// (startWindowed()). Its output (a line per frame) is read and dropped as it comes so that a full
// pipe never slows it down; the line a start waits for is matched on the way.
class StationProcess {
public:
    ~StationProcess() { stop(); }

    // Starts it headless and waits for "[status] Server Start-up"; the time from the start of the
    // process to that line, in milliseconds.
    double start(const QString &link, const QString &dataFolder, int deadlineMs = 120000)
    {
        return startUntil({QStringLiteral("--headless"), QStringLiteral("--link"), link, QStringLiteral("--data-dir"),
                           dataFolder},
                          "[status] Server Start-up", deadlineMs);
    }

    // Starts it with its window (no display needed) and waits until the log-on shows over the
    // initialised main window (the hidden option --test-print-ready prints "ready"); `extra`
    // arguments follow. The time from the start of the process to that line, in milliseconds.
    double startWindowed(const QString &dataFolder, const QStringList &extra = {}, int deadlineMs = 600000)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        return startUntil(QStringList{QStringLiteral("--data-dir"), dataFolder, QStringLiteral("--test-print-ready")} +
                              extra,
                          "ready", deadlineMs);
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Peak resident set size (VmHWM) in kB, from /proc; 0 when it cannot be read.
    long peakResidentKb() const { return procStatusKb(pid(), "VmHWM"); }

    // User and system CPU time of the process so far, in seconds (/proc/<pid>/stat).
    double cpuSeconds() const
    {
        const auto [user, system] = cpuSecondsUserSystem();
        return user + system;
    }
    // The same, user and system apart.
    std::pair<double, double> cpuSecondsUserSystem() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly))
            return {0, 0};
        const QByteArray text = stat.readAll();
        // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return {0, 0};
        const double tick = double(sysconf(_SC_CLK_TCK));
        return {double(fields[11].toLongLong()) / tick, double(fields[12].toLongLong()) / tick};
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, 60000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    double startUntil(const QStringList &arguments, const QByteArray &readyLine, int deadlineMs)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this, readyLine] {
            m_tail += m_process.readAllStandardOutput();
            m_ready = m_ready || m_tail.contains(readyLine);
            if (m_tail.size() > 4096)
                m_tail.remove(0, m_tail.size() - 4096);
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_err += m_process.readAllStandardError();
            if (m_err.size() > 8192)
                m_err.remove(0, m_err.size() - 8192);
        });
        m_ready = false;
        QElapsedTimer clock;
        clock.start();
        m_process.start(siblingProgram("repeater-monitor"), arguments);
        if (!waitUntil([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, deadlineMs) ||
            !m_ready)
            die(QStringLiteral("the station did not print \"%1\":\n").arg(QString::fromLatin1(readyLine)) +
                QString::fromUtf8(m_err));
        return double(clock.nsecsElapsed()) / 1e6;
    }

    QProcess m_process;
    QByteArray m_tail;
    QByteArray m_err;
    bool m_ready = false;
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

// The time `work()` takes, in milliseconds.
template <class Work>
double elapsedMs(Work &&work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Runs the iterations of a benchmark registered with UseManualTime(): `sampleMs()` does one and
// returns its time in milliseconds, which becomes the iteration's time. The samples, in order.
template <class Sample>
std::vector<double> timedIterations(benchmark::State &state, Sample &&sampleMs)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = sampleMs();
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    return samples;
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

// The iterations of a benchmark of udpRoundTrips(count) (registered with UseManualTime()); the
// figures of the last, also given as the counters median_ms and p99_ms.
inline RoundTrips udpRoundTripIterations(benchmark::State &state, int count)
{
    RoundTrips last;
    for (auto _ : state) {
        last = udpRoundTrips(count);
        state.SetIterationTime(count / last.perSecond);
    }
    state.counters["median_ms"] = last.medianMs;
    state.counters["p99_ms"] = last.p99Ms;
    return last;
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

// The options of a benchmark program, as its set-up gets them (see runBenchmarks).
struct BenchOptions {
    // --bench-dir DIR, or a temporary folder that lives until runBenchmarks() returns.
    QString benchDir;
    // The values of the program's own options (runBenchmarks' `valuedOptions`) that were given.
    QMap<QString, QString> values;
};

// The whole main() of a benchmark program: the Qt application (App: QCoreApplication, or
// QApplication for a benchmark that shows widgets, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise); the options (--bench-dir DIR, the program's own
// `valuedOptions` that take one value such as "--seconds", the rest Google Benchmark's); then
// `setUp` (the data and the parts the benchmarks measure), the benchmarks, and `summary` (run
// with the application still alive: the figures against their limits, with the load average,
// and the letting go of what set-up made). Returns main()'s exit status.
template <class App = QCoreApplication>
int runBenchmarks(int argc, char **argv, const std::function<void(const BenchOptions &)> &setUp,
                  const std::function<void()> &summary, const QStringList &valuedOptions = {})
{
    if constexpr (!std::is_same_v<App, QCoreApplication>) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    App app(argc, argv);
    BenchOptions options;
    options.values = initBenchmarks(argc, argv, valuedOptions);
    QTemporaryDir temporary;
    options.benchDir = options.values.take(QStringLiteral("--bench-dir"));
    if (options.benchDir.isEmpty())
        options.benchDir = temporary.path();
    setUp(options);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}

} // namespace rm::bench
