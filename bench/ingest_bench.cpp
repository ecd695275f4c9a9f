// Report ingest: how many alarm reports per second the headless station answers, and how fast,
// against the machine's limits measured in the same run with the station's settings.
//
//   DatabaseLoop       the receive path's database work for one report (search, the unit's
//                      bookkeeping, report rows, alarm columns, summary) with one durable commit
//                      each: CommEngine::receiveFrame in this process, answers discarded, no socket
//   LargeAlarmReport   the same for one alarm report of 2 and of 233 alarm objects (the most the
//                      station takes): what one such datagram costs the station's one thread
//   ReportIndexCost    what each index of the report table costs a report: the same handling in
//                      batches of 50 reports with one commit each (as a flood's batches), on a
//                      table of 20,000 rows, with its indexes, without each in turn and without
//                      both (dropped on the benchmark's copy only), and with the site number index
//                      of earlier builds added: CPU time and pages written per report
//   FsyncProbe         a 4 KiB write and fdatasync in the bench folder at the half rate for as
//                      long as a flood: the disk's own latency and stalls, the floor of every
//                      durable commit
//   PauseProbe         a thread that only sleeps 0.5 ms again and again, for as long as a flood:
//                      how often and how long the whole machine stops (a wake-up over 10 ms late)
//   UdpRoundTrip       a 40-byte datagram to a plain UDP echo and back, one at a time: no database
//   StationIngest      repeater-monitor --headless on UDP and on TCP, `repeater-sim flood` with
//                      100 units sending alarm reports of two alarm objects, each waiting for its
//                      answer; afterwards the stored rows are counted against the answers
//   StationAtHalfRate  the same station, the flood at half the database loop's rate (open loop):
//                      the answer time a unit sees when the station is not saturated
//   AnswerFloor        the same open-loop flood against a responder with no database: a thread
//                      that reads the datagrams waiting in its socket and answers each with the
//                      station's own auto-response, either at once (what the flood, loopback and
//                      scheduler cost) or after one 4 KiB write and fdatasync per batch (what any
//                      station costs that syncs to disk before it answers): the floor under the
//                      station's answer times on this machine, measured in the same run
//   StationPhases      the receive path in this process (real UDP link, engine, database), open
//                      loop at the half rate: per batch the time to the read, the handling, the
//                      commit and the answers; each answer over 10 ms put down to the phase that
//                      held it, and laid beside what else ran at that moment: the checkpointer's
//                      passes (and the length of the log they found), timer events of the event
//                      loop, the pauses of the machine
//
// The summary after the table gives each figure with its limit and the ratio. The peak resident
// size (VmHWM) of the station is read while it runs.
//
// Usage: ingest_bench [--bench-dir DIR] [--seconds S] [Google Benchmark flags]
// DIR holds the data folders (default: a temporary folder); S is the length of each flood
// (default 10).

#include "bench_support.h"

#include "engine/comm_engine.h"
#include "engine/local_time_zone.h"
#include "links/network_link.h"
#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "store/handlers/auto_response.h"
#include "store/report_log.h"
#include "store/storage_engine_setup.h"

#include "engine/support/recording_link_port.h"
#include "engine/support/recording_window.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace rm::bench;

constexpr int FloodUnits = 100;
constexpr std::uint32_t FirstSite = 1; // repeater-sim flood's default: units 00000001..00000064

QString g_benchDir;
double g_seconds = 10;

// Times of a run: median, p99, maximum, how many took over 10 ms and what share of the run's
// `seconds` went to those.
struct Latencies {
    double medianMs = 0, p99Ms = 0, maxMs = 0, slowShare = 0;
    long slow = 0;
};

Latencies latenciesOf(const std::vector<double> &samples, double seconds)
{
    Latencies l;
    l.medianMs = percentileOf(samples, 50);
    l.p99Ms = percentileOf(samples, 99);
    double slowMs = 0;
    for (const double ms : samples) {
        l.maxMs = std::max(l.maxMs, ms);
        if (ms > 10) {
            ++l.slow;
            slowMs += ms;
        }
    }
    l.slowShare = seconds > 0 ? slowMs / (seconds * 1000) : 0;
    return l;
}

struct Figures {
    double databasePerSecond = 0;
    Latencies database; // one report each, with its commit
    double cpuMsPerReport = 0, cpuSystemMsPerReport = 0;
    // The field side of the same flood: repeater-sim, and this process (which reads the station's
    // output), CPU time per answered report: they share the machine's two cores with the station.
    double simCpuMsPerReport = 0, benchCpuMsPerReport = 0;
    double fsyncRate = 0;
    Latencies fsync;    // the disk probe's syncs
    Latencies pause;    // how late the idle thread woke up
    RoundTrips udp;
    QMap<QString, double> udpFlood, tcpFlood, halfRate;
    QMap<QString, double> floorNoSync, floorDurable; // AnswerFloor at the half rate
    long udpRows = 0, tcpRows = 0;
    long peakKb = 0;
    double halfRateTarget = 0;
    // StationPhases: answers over 10 ms by the phase that held them most.
    long phaseAnswers = 0, phaseSlow = 0;
    long phaseBatches = 0, largestBatch = 0; // commits of the receive path, and the most reports one took
    long handlingHeldBatches = 0;            // batches whose answers over 10 ms their handling held
    double phaseMedianMs = 0, phaseP99Ms = 0;
    // ReportIndexCost: per variant (IndexVariants).
    std::array<double, 5> indexCpuUs{}, indexPages{};
    std::array<long, 4> slowByPhase{};
    std::array<double, 4> slowPhaseMedianMs{};
    // What ran while the slow answers waited (StationPhases).
    struct Suspects {
        long passes = 0, slowDuringPass = 0, slowCommitDuringPass = 0, allDuringPass = 0;
        double passTimeShare = 0, longestPassMs = 0;
        long maxLogFrames = 0, largestCopy = 0, largeCopies = 0; // copies over 1,000 pages
        long slowAfterLargeCopy = 0;
        long slowHandlingDuringPass = 0; // slow answers held by handling that ran during a pass
        long restartsTried = 0, restarts = 0; // passes that tried to let the log start again, and did
        qint64 walBytes = 0;
        long timerEvents = 0, slowTimerEvents = 0, slowDuringSlowTimer = 0;
        double longestTimerMs = 0, timerTimeShare = 0;
        QString longestTimerReceiver;
    } suspects;
};
Figures g_figures;

// An alarm report of unit `u` with `alarms` alarm objects (codes from 0x0301 on), escaped and
// flagged as on the network.
QByteArray alarmReportWire(int u, std::uint16_t packet, int alarms = 2)
{
    QByteArray objects;
    rm::AppendObject(objects, 0x0141, QByteArray(1, '\x01'));
    for (int k = 0; k < alarms; ++k)
        rm::AppendObject(objects, std::uint16_t(0x0301 + k), QByteArray(1, char((packet + k) & 1)));
    QByteArray raw = rm::BuildRawFrame(rm::CmdReport, rm::CommNetwork, FirstSite + std::uint32_t(u), 0, 0, objects);
    raw[8] = char(packet & 0xFF);
    raw[9] = char(packet >> 8);
    const std::uint16_t crc = rm::FrameCrc16(QByteArrayView(raw).sliced(1, raw.size() - 3));
    raw[raw.size() - 2] = char(crc & 0xFF);
    raw[raw.size() - 1] = char(crc >> 8);
    return rm::EscapeFrame(raw, raw.size() - 1);
}

// The engine on `database` in this process, with a recording window and link port in place of the
// main window and the links: frames go straight to the receive path, answers are only recorded.
struct RecordingPeer {
    RecordingPeer()
    {
        links.udpPeerIp = QStringLiteral("127.0.0.1");
        links.udpPeerPort = 40000;
    }
    rm::test::RecordingWindow window;
    rm::test::RecordingLinkPort links;
};

struct InProcessEngine : RecordingPeer {
    explicit InProcessEngine(rm::Database &database) : engine(database, links, window) {}

    void receive(const QByteArray &frame) { engine.onNetworkFrame(frame, QStringLiteral("127.0.0.1"), 40000); }
    // What was logged and sent is dropped now and then, so it does not grow through a long run.
    void clearRecordings()
    {
        window.log.clear();
        window.events.clear();
        links.networkSends.clear();
    }

    rm::CommEngine engine;
};

// One alarm report of every flood unit.
std::vector<QByteArray> floodReports()
{
    std::vector<QByteArray> reports;
    for (int u = 0; u < FloodUnits; ++u)
        reports.push_back(alarmReportWire(u, std::uint16_t(u + 1)));
    return reports;
}

void DatabaseLoop(benchmark::State &state)
{
    const QString folder = makeDataFolder(g_benchDir, QStringLiteral("database-loop"), FirstSite, FloodUnits);
    auto opened = rm::Database::open(folder + QStringLiteral("/Data/DataB_Monitor.db"));
    if (!opened)
        die(opened.error().text);
    rm::Database &database = **opened;
    // Experiment switch: the same loop without SQLite's automatic checkpoints, to tell how much of
    // the tail they cause (the station keeps the default).
    if (qEnvironmentVariableIsSet("RM_BENCH_NO_AUTOCHECKPOINT"))
        (void)database.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    InProcessEngine station(database);
    const std::vector<QByteArray> reports = floodReports();

    std::int64_t handled = 0;
    std::vector<double> samples;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        const qint64 begin = clock.nsecsElapsed();
        station.receive(reports[std::size_t(handled % FloodUnits)]);
        samples.push_back(double(clock.nsecsElapsed() - begin) / 1e6);
        if (++handled % 256 == 0)
            station.clearRecordings();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    g_figures.databasePerSecond = double(handled) / seconds;
    g_figures.database = latenciesOf(samples, seconds);
    state.counters["reports_per_s"] = g_figures.databasePerSecond;
    state.counters["median_ms"] = g_figures.database.medianMs;
    state.counters["p99_ms"] = g_figures.database.p99Ms;
}

// The handling of one alarm report of `alarms` objects (233 is the most the station takes), with
// its commit: what one such datagram costs the station's one thread.
void LargeAlarmReport(benchmark::State &state)
{
    const int alarms = int(state.range(0));
    const QString folder = makeDataFolder(g_benchDir, QStringLiteral("large-report"), FirstSite, 1);
    auto opened = rm::Database::open(folder + QStringLiteral("/Data/DataB_Monitor.db"));
    if (!opened)
        die(opened.error().text);
    InProcessEngine station(**opened);
    const QByteArray report = alarmReportWire(0, 1, alarms);
    for (auto _ : state) {
        station.receive(report);
        station.clearRecordings();
    }
    state.counters["alarm_objects"] = alarms;
}

// The report table's indexes in each variant of ReportIndexCost: the statements that make the
// variant from the station's schema, and what the variant is.
struct IndexVariant {
    QStringList statements;
    const char *what;
};
const std::array<IndexVariant, 5> IndexVariants = {
    IndexVariant{{}, "the station's indexes (report time; site name, report time)"},
    IndexVariant{{QStringLiteral("drop index AutoReportLog_ReportTime")}, "without the report time index"},
    IndexVariant{{QStringLiteral("drop index AutoReportLog_DevName_ReportTime")}, "without the site name index"},
    IndexVariant{{QStringLiteral("drop index AutoReportLog_ReportTime"), QStringLiteral("drop index AutoReportLog_DevName_ReportTime")},
                 "without both"},
    IndexVariant{{QStringLiteral("create index AutoReportLog_DevNum_ReportTime on AutoReportLog (DevNum, ReportTime)")},
                 "with the site number index of earlier builds added"}};

double threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Pages the connection has written to the log so far.
long pagesWritten(rm::Database &database)
{
    const QVariant handle = database.connection().driver()->handle();
    sqlite3 *engine = *static_cast<sqlite3 *const *>(handle.constData());
    int current = 0, highest = 0;
    sqlite3_db_status(engine, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    return current;
}

void ReportIndexCost(benchmark::State &state)
{
    const auto variant = std::size_t(state.range(0));
    const QString folder = makeDataFolder(g_benchDir, QStringLiteral("index-cost"), FirstSite, FloodUnits);
    auto opened = rm::Database::open(folder + QStringLiteral("/Data/DataB_Monitor.db"));
    if (!opened)
        die(opened.error().text);
    rm::Database &database = **opened;
    {
        // A table that is not new: 20,000 rows over the 100 units and a day.
        rm::Transaction fill(database);
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (int k = 0; k < 20000; ++k) {
            rm::ReportRecord row;
            row.devName = QStringLiteral("BenchSite%1").arg(k % FloodUnits);
            row.devNum = siteText(FirstSite + std::uint32_t(k % FloodUnits));
            row.subDevNum = QStringLiteral("00");
            row.reportItem = QStringLiteral("Alarm reporting");
            row.alarmItem = QStringLiteral("Power failure alarm");
            row.alarmStatus = QStringLiteral("Alarm");
            row.reportTime = start.addSecs(k * 4);
            if (!rm::insertReport(database, row))
                die(QStringLiteral("index cost: cannot fill the report table"));
        }
        if (fill.commit())
            die(QStringLiteral("index cost: cannot fill the report table"));
    }
    for (const QString &statement : IndexVariants[variant].statements) {
        if (!database.exec(statement))
            die(QStringLiteral("index cost: cannot run ") + statement);
    }
    InProcessEngine station(database);
    const std::vector<QByteArray> reports = floodReports();

    constexpr int BatchReports = 50;
    long handled = 0;
    const auto batch = [&] {
        station.engine.beginFrameBatch();
        for (int k = 0; k < BatchReports; ++k, ++handled)
            station.receive(reports[std::size_t((handled * 37) % FloodUnits)]);
        station.engine.endFrameBatch();
        station.clearRecordings();
    };
    for (int k = 0; k < 4; ++k)
        batch(); // the statements prepared, the pages read
    const long firstReport = handled;
    const long firstPages = pagesWritten(database);
    const double firstCpu = threadCpuUs();
    for (auto _ : state)
        batch();
    const double measured = double(std::max(1L, handled - firstReport));
    g_figures.indexCpuUs[variant] = (threadCpuUs() - firstCpu) / measured;
    g_figures.indexPages[variant] = double(pagesWritten(database) - firstPages) / measured;
    state.counters["cpu_us_per_report"] = g_figures.indexCpuUs[variant];
    state.counters["pages_per_report"] = g_figures.indexPages[variant];
}

// The disk under the database: a 4 KiB write and fdatasync at the half rate (as the flood of
// StationAtHalfRate sends), for as long as a flood, in the bench folder. No design that syncs
// before it answers can answer faster than these syncs complete; the time the disk spends in
// syncs of over 10 ms tells what share of such answers cannot be quicker than that.
void FsyncProbe(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(QDir(g_benchDir).filePath(QStringLiteral("fsync-probe")));
    const double rate = std::max(100.0, g_figures.databasePerSecond / 2);
    std::vector<double> samples;
    double seconds = 0;
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            die(QStringLiteral("fsync probe: cannot create its file"));
        const std::vector<char> page(4096, 'x');
        const auto begin = std::chrono::steady_clock::now();
        for (long k = 0;; ++k) {
            const auto due = begin + std::chrono::microseconds(long(1e6 * double(k) / rate));
            if (due - begin > std::chrono::duration<double>(g_seconds))
                break;
            std::this_thread::sleep_until(due);
            QElapsedTimer clock;
            clock.start();
            if (::pwrite(fd, page.data(), page.size(), off_t(k % 64) * 4096) != ssize_t(page.size()))
                die(QStringLiteral("fsync probe: write failed"));
            ::fdatasync(fd);
            samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ::close(fd);
        ::unlink(path.constData());
        state.SetIterationTime(seconds);
    }
    g_figures.fsyncRate = rate;
    g_figures.fsync = latenciesOf(samples, seconds);
    state.counters["median_ms"] = g_figures.fsync.medianMs;
    state.counters["p99_ms"] = g_figures.fsync.p99Ms;
    state.counters["max_ms"] = g_figures.fsync.maxMs;
    state.counters["stalled_share"] = g_figures.fsync.slowShare;
}

// The machine without any work: a thread that sleeps 0.5 ms, again and again, for as long as a
// flood, and measures how late it wakes up. A wake-up more than 10 ms late is a pause of the
// whole machine (the virtual processors not running), which delays any answer in flight.
void PauseProbe(benchmark::State &state)
{
    std::vector<double> lateness;
    double seconds = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - begin < std::chrono::duration<double>(g_seconds)) {
            const auto before = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            lateness.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count() - 0.5);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(seconds);
    }
    g_figures.pause = latenciesOf(lateness, seconds);
    state.counters["p99_ms"] = g_figures.pause.p99Ms;
    state.counters["max_ms"] = g_figures.pause.maxMs;
    state.counters["paused_share"] = g_figures.pause.slowShare;
}

void UdpRoundTrip(benchmark::State &state)
{
    g_figures.udp = udpRoundTripIterations(state, 20000);
    state.counters["round_trips_per_s"] = g_figures.udp.perSecond;
}

long storedReportRows(const QString &folder)
{
    long rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ingest-check"));
        db.setDatabaseName(folder + QStringLiteral("/Data/DataB_Monitor.db"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select count(*) from AutoReportLog")) && query.next())
                rows = query.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ingest-check"));
    return rows;
}

// One flood against a fresh station; the flood's numbers, with the rows stored and the peak RSS.
QMap<QString, double> floodStation(const char *name, bool tcp, const QStringList &extra, long *rows)
{
    const QString folder = makeDataFolder(g_benchDir, QString::fromLatin1(name), FirstSite, FloodUnits);
    const quint16 port = freePort(tcp);
    StationProcess station;
    station.start(QStringLiteral("%1:%2").arg(tcp ? QStringLiteral("tcp") : QStringLiteral("udp")).arg(port), folder);
    QStringList arguments{QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(port),
                          QStringLiteral("--units"), QString::number(FloodUnits),
                          QStringLiteral("--duration"), QString::number(g_seconds)};
    if (tcp)
        arguments << QStringLiteral("--tcp");
    const auto cpuOf = [](int who) {
        rusage usage{};
        getrusage(who, &usage);
        const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    };
    const double childrenBefore = cpuOf(RUSAGE_CHILDREN), selfBefore = cpuOf(RUSAGE_SELF);
    const QMap<QString, double> numbers = runFlood(arguments + extra, int(g_seconds * 1000) + 60000);
    // The flood has ended and been waited for; the station still runs: the children's time that
    // grew is the flood's.
    const double simSeconds = cpuOf(RUSAGE_CHILDREN) - childrenBefore, selfSeconds = cpuOf(RUSAGE_SELF) - selfBefore;
    g_figures.peakKb = std::max(g_figures.peakKb, station.peakResidentKb());
    if (!tcp && extra.isEmpty()) {
        const double answered = std::max(1.0, numbers.value(QStringLiteral("answered")));
        const auto [user, system] = station.cpuSecondsUserSystem();
        g_figures.cpuMsPerReport = (user + system) * 1000 / answered;
        g_figures.cpuSystemMsPerReport = system * 1000 / answered;
        g_figures.simCpuMsPerReport = simSeconds * 1000 / answered;
        g_figures.benchCpuMsPerReport = selfSeconds * 1000 / answered;
    }
    station.stop();
    if (rows)
        *rows = storedReportRows(folder);
    return numbers;
}

void StationIngest(benchmark::State &state)
{
    const bool tcp = state.range(0) != 0;
    long rows = 0;
    QMap<QString, double> numbers;
    for (auto _ : state) {
        numbers = floodStation(tcp ? "ingest-tcp" : "ingest-udp", tcp, {}, &rows);
        state.SetIterationTime(numbers.value(QStringLiteral("elapsed_s")));
    }
    (tcp ? g_figures.tcpFlood : g_figures.udpFlood) = numbers;
    (tcp ? g_figures.tcpRows : g_figures.udpRows) = rows;
    state.counters["answered_per_s"] = numbers.value(QStringLiteral("answers_per_s"));
    state.counters["median_ms"] = numbers.value(QStringLiteral("median_ms"));
    state.counters["p99_ms"] = numbers.value(QStringLiteral("p99_ms"));
    state.counters["lost"] = numbers.value(QStringLiteral("lost"));
    state.counters["rows_per_answer"] = double(rows) / std::max(1.0, numbers.value(QStringLiteral("answered")));
}

void StationAtHalfRate(benchmark::State &state)
{
    // Half the database loop's rate: the station is then far from saturated.
    g_figures.halfRateTarget = std::max(1.0, g_figures.databasePerSecond / 2);
    for (auto _ : state) {
        g_figures.halfRate = floodStation("ingest-half-rate", false,
                                          {QStringLiteral("--rate"), QStringLiteral("%1/s").arg(g_figures.halfRateTarget, 0, 'f', 0)},
                                          nullptr);
        state.SetIterationTime(g_figures.halfRate.value(QStringLiteral("elapsed_s")));
    }
    state.counters["rate_per_s"] = g_figures.halfRateTarget;
    state.counters["median_ms"] = g_figures.halfRate.value(QStringLiteral("median_ms"));
    state.counters["p99_ms"] = g_figures.halfRate.value(QStringLiteral("p99_ms"));
    state.counters["lost"] = g_figures.halfRate.value(QStringLiteral("lost"));
}

// A responder without a database: answers every alarm report with the station's auto-response,
// after one durable write per batch of waiting datagrams when `durable`. Runs on its own thread
// with plain sockets until destroyed.
class AnswerResponder
{
public:
    AnswerResponder(bool durable, const QString &syncFile) : m_durable(durable)
    {
        sockaddr_in address{};
        m_socket = boundLoopbackUdp(address, SOCK_DGRAM | SOCK_NONBLOCK);
        m_port = ntohs(address.sin_port);
        m_file = ::open(QFile::encodeName(syncFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (m_file < 0)
            die(QStringLiteral("answer floor: cannot create %1").arg(syncFile));
        m_thread = std::thread([this] { run(); });
    }
    ~AnswerResponder()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
        ::close(m_file);
    }
    AnswerResponder(const AnswerResponder &) = delete;
    AnswerResponder &operator=(const AnswerResponder &) = delete;
    quint16 port() const { return m_port; }

private:
    struct Waiting {
        QByteArray data;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(sockaddr_in);
    };

    void run()
    {
        const std::vector<char> page(4096, 'x');
        char buffer[2048];
        std::vector<Waiting> batch;
        long writes = 0;
        while (!m_stop) {
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            batch.clear();
            while (batch.size() < 64) { // the station's batch size
                Waiting waiting;
                const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0,
                                               reinterpret_cast<sockaddr *>(&waiting.peer), &waiting.peerLength);
                if (got <= 0)
                    break;
                waiting.data = QByteArray(buffer, got);
                batch.push_back(std::move(waiting));
            }
            if (m_durable && !batch.empty()) {
                (void)::pwrite(m_file, page.data(), page.size(), off_t(writes++ % 64) * 4096);
                ::fdatasync(m_file);
            }
            for (const Waiting &waiting : batch) {
                const rm::SearchResult found = rm::SearchBinaryFrame(waiting.data);
                if (found.outcome != rm::SearchOutcome::Found)
                    continue;
                // The alarm objects follow the kind object; the CRC and the end flag close the frame.
                constexpr qsizetype AlarmsAt = rm::ObjectsOffset + 4;
                if (found.frame.size() < AlarmsAt + 3)
                    continue;
                const QByteArray raw = rm::buildAutoResponse(
                    found.frame, rm::CommNetwork, QByteArrayView(found.frame).sliced(AlarmsAt, found.frame.size() - 3 - AlarmsAt));
                const QByteArray wire = rm::EscapeFrame(raw, raw.size() - 1);
                ::sendto(m_socket, wire.constData(), std::size_t(wire.size()), 0,
                         reinterpret_cast<const sockaddr *>(&waiting.peer), waiting.peerLength);
            }
        }
    }

    bool m_durable;
    int m_socket = -1;
    int m_file = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void AnswerFloor(benchmark::State &state)
{
    const bool durable = state.range(0) != 0;
    const double rate = std::max(1.0, g_figures.databasePerSecond / 2);
    QMap<QString, double> numbers;
    for (auto _ : state) {
        AnswerResponder responder(durable, QDir(g_benchDir).filePath(QStringLiteral("answer-floor-sync")));
        numbers = runFlood({QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(responder.port()),
                            QStringLiteral("--units"), QString::number(FloodUnits), QStringLiteral("--duration"),
                            QString::number(g_seconds), QStringLiteral("--rate"), QStringLiteral("%1/s").arg(rate, 0, 'f', 0)},
                           int(g_seconds * 1000) + 60000);
        state.SetIterationTime(numbers.value(QStringLiteral("elapsed_s")));
    }
    (durable ? g_figures.floorDurable : g_figures.floorNoSync) = numbers;
    state.counters["rate_per_s"] = rate;
    state.counters["median_ms"] = numbers.value(QStringLiteral("median_ms"));
    state.counters["p99_ms"] = numbers.value(QStringLiteral("p99_ms"));
    state.counters["bad"] = numbers.value(QStringLiteral("bad"));
}


// Where the slow answers go. The station's receive path in this process: the real network link
// on UDP, the engine on a database of its own, its answers sent through the link; a sender thread
// floods it open loop at half the database loop's rate and a receiver thread matches the answers.
// Per batch of datagrams the times are taken from the first datagram's sending (the sender's
// clock is this process's) to the read (the batch starts), to the end of handling (the last
// frame of the batch handled), to the end of the commit (the first answer handed to the link) and
// to the last answer sent; each answer over 10 ms is put down to the phase that took the largest
// part of it: waiting to be read, handling, the commit, answering.
// The timer events the event loop delivers while recording, each with its start and end: whether
// the timers of the link and the engine (idle watch, answer wait) run in bursts that hold up the
// reading of the datagrams.
class TimedApplication final : public QCoreApplication
{
public:
    struct TimerEvent {
        std::int64_t startNs = 0, endNs = 0;
        QString receiver; // the timer's class, and its owner's
    };

    TimedApplication(int &argc, char **argv) : QCoreApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || event->type() != QEvent::Timer)
            return QCoreApplication::notify(receiver, event);
        const auto start = std::chrono::steady_clock::now();
        const bool result = QCoreApplication::notify(receiver, event);
        const auto end = std::chrono::steady_clock::now();
        timers.push_back({start.time_since_epoch().count(), end.time_since_epoch().count(),
                          QString::fromLatin1(receiver->metaObject()->className())
                              + (receiver->parent() ? QStringLiteral(" of ") + QString::fromLatin1(receiver->parent()->metaObject()->className())
                                                    : QString())});
        return result;
    }

    bool recording = false;
    std::vector<TimerEvent> timers;
};
TimedApplication *g_app = nullptr;

class PhaseLinkPort final : public rm::test::RecordingLinkPort
{
public:
    explicit PhaseLinkPort(rm::NetworkLink &link) : m_link(link) { protocol = rm::NetProtocol::Udp; }
    bool sendNetwork(QByteArrayView wire, const QString &ip, quint16 port) override
    {
        const auto now = std::chrono::steady_clock::now();
        if (!firstAnswer)
            firstAnswer = now;
        lastAnswer = now;
        return m_link.sendTo(wire, ip, port);
    }
    QString lastUdpPeerIp() const override { return m_link.lastUdpPeerIp(); }
    quint16 lastUdpPeerPort() const override { return m_link.lastUdpPeerPort(); }
    bool netConnected() const override { return m_link.netConnected(); }
    bool peerRegistered(const QString &ip) const override { return m_link.peerRegistered(ip); }
    void releasePeer(const QString &ip) override { m_link.ReleasePeer(ip); }

    std::optional<std::chrono::steady_clock::time_point> firstAnswer;
    std::chrono::steady_clock::time_point lastAnswer;

private:
    rm::NetworkLink &m_link;
};

void StationPhases(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString folder = makeDataFolder(g_benchDir, QStringLiteral("phases"), FirstSite, FloodUnits);
    auto opened = rm::Database::open(folder + QStringLiteral("/Data/DataB_Monitor.db"));
    if (!opened)
        die(opened.error().text);
    rm::NetworkLink link;
    PhaseLinkPort port(link);
    rm::test::RecordingWindow window;
    rm::CommEngine engine(**opened, port, window);
    engine.setCommStyle(rm::CommNetwork);

    // Per packet (units send packet numbers 1, 2, ... each; the key is unit * 65536 + packet).
    const double rate = std::max(1.0, g_figures.databasePerSecond / 2);
    const long total = long(rate * g_seconds);
    std::vector<std::atomic<std::int64_t>> sentAt(std::size_t(total) + 1);
    std::vector<std::int64_t> readAt(std::size_t(total) + 1, 0), handledAt(sentAt.size(), 0),
        committedAt(sentAt.size(), 0), answeredAt(sentAt.size(), 0);
    const auto ns = [](Clock::time_point t) { return std::int64_t(t.time_since_epoch().count()); };

    struct Batch {
        Clock::time_point read, handled;
        std::vector<long> reports;
    } batch;
    // Ours before the engine's (the read), after it (handled, answered).
    QObject::connect(&link, &rm::NetworkLink::receiveBatchStarted, &link, [&] {
        batch = Batch{};
        batch.read = Clock::now();
        port.firstAnswer.reset();
    });
    QObject::connect(&link, &rm::NetworkLink::frameReceived, &engine, &rm::CommEngine::onNetworkFrame);
    QObject::connect(&link, &rm::NetworkLink::receiveBatchStarted, &engine, &rm::CommEngine::beginFrameBatch);
    QObject::connect(&link, &rm::NetworkLink::receiveBatchFinished, &engine, &rm::CommEngine::endFrameBatch);
    QObject::connect(&link, &rm::NetworkLink::frameReceived, &link, [&](const QByteArray &wire) {
        batch.handled = Clock::now();
        // The packet number the sender put at offset 8 of the raw frame (no escapes there in this flood).
        const auto found = rm::SearchBinaryFrame(wire);
        if (found.outcome == rm::SearchOutcome::Found) {
            const auto header = rm::ReadFrameHeader(found.frame);
            if (header && header->packetNumber >= 1 && long(header->packetNumber) <= total)
                batch.reports.push_back(long(header->packetNumber));
        }
    });
    std::vector<long> batchOf(sentAt.size(), 0);
    long batches = 0;
    QObject::connect(&link, &rm::NetworkLink::receiveBatchFinished, &link, [&] {
        const Clock::time_point committed = port.firstAnswer.value_or(Clock::now());
        if (!batch.reports.empty()) {
            ++batches;
            g_figures.largestBatch = std::max(g_figures.largestBatch, long(batch.reports.size()));
        }
        for (const long k : batch.reports)
            batchOf[std::size_t(k)] = batches;
        for (const long k : batch.reports) {
            readAt[std::size_t(k)] = ns(batch.read);
            handledAt[std::size_t(k)] = ns(batch.handled);
            committedAt[std::size_t(k)] = ns(committed);
            answeredAt[std::size_t(k)] = ns(port.lastAnswer);
        }
        window.log.clear();
        window.events.clear();
    });
    if (!link.start(rm::ServerProtocol::Udp, 0))
        die(QStringLiteral("phases: the link did not start"));
    const quint16 stationPort = link.serverPort();

    const auto runStart = Clock::now();
    g_app->timers.clear();
    g_app->recording = true;
    for (auto _ : state) {
        // Sender: one socket, packet k from unit k % 100 at its due time; a sequence number of
        // its own in the packet field, so that every report is told apart.
        std::atomic<bool> done{false};
        std::thread sender([&] {
            sockaddr_in local{};
            const int socket = boundLoopbackUdp(local);
            sockaddr_in station{};
            station.sin_family = AF_INET;
            station.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            station.sin_port = htons(stationPort);
            const auto begin = Clock::now();
            for (long k = 1; k <= total; ++k) {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(long(1e6 * double(k - 1) / rate)));
                const QByteArray wire = alarmReportWire(int(k % FloodUnits), std::uint16_t(k));
                sentAt[std::size_t(k)] = ns(Clock::now());
                ::sendto(socket, wire.constData(), std::size_t(wire.size()), 0,
                         reinterpret_cast<const sockaddr *>(&station), sizeof station);
            }
            ::close(socket);
            done = true;
        });
        QElapsedTimer idle;
        idle.start();
        while (!done || idle.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (!done)
                idle.restart();
        }
        sender.join();
        state.SetIterationTime(g_seconds);
    }
    g_app->recording = false;
    const auto runEnd = Clock::now();
    link.stop();

    // What else ran: the checkpointer's passes of the run, the timer events.
    auto &suspects = g_figures.suspects;
    suspects = {};
    struct Span {
        std::int64_t from, to;
        bool large = false;
    };
    std::vector<Span> passes;
    {
        int previousLog = 0, previousCopied = 0;
        double passMs = 0;
        for (const rm::CheckpointPass &pass : (**opened).checkpointPasses()) {
            if (pass.end < runStart || pass.start > runEnd)
                continue;
            // The count of copied frames runs on until the log starts again from its beginning.
            const int copied = pass.copiedFrames >= previousCopied && pass.logFrames >= previousLog
                                   ? pass.copiedFrames - previousCopied
                                   : std::max(0, pass.copiedFrames);
            previousLog = std::max(0, pass.logFrames);
            previousCopied = std::max(0, pass.copiedFrames);
            const double ms = std::chrono::duration<double, std::milli>(pass.end - pass.start).count();
            passMs += ms;
            ++suspects.passes;
            suspects.restartsTried += pass.restartTried ? 1 : 0;
            suspects.restarts += pass.restarted ? 1 : 0;
            suspects.longestPassMs = std::max(suspects.longestPassMs, ms);
            suspects.maxLogFrames = std::max<long>(suspects.maxLogFrames, pass.logFrames);
            suspects.largestCopy = std::max<long>(suspects.largestCopy, copied);
            if (copied > 1000)
                ++suspects.largeCopies;
            passes.push_back({ns(pass.start), ns(pass.end), copied > 1000});
        }
        suspects.passTimeShare = passMs / std::max(1.0, g_seconds * 1000);
    }
    suspects.walBytes = QFileInfo(folder + QStringLiteral("/Data/DataB_Monitor.db-wal")).size();
    std::vector<Span> slowTimers;
    {
        double timerMs = 0;
        for (const TimedApplication::TimerEvent &timer : g_app->timers) {
            const double ms = double(timer.endNs - timer.startNs) / 1e6;
            timerMs += ms;
            ++suspects.timerEvents;
            if (ms > suspects.longestTimerMs) {
                suspects.longestTimerMs = ms;
                suspects.longestTimerReceiver = timer.receiver;
            }
            if (ms > 1) {
                ++suspects.slowTimerEvents;
                slowTimers.push_back({timer.startNs, timer.endNs});
            }
        }
        suspects.timerTimeShare = timerMs / std::max(1.0, g_seconds * 1000);
    }
    const auto overlaps = [](const std::vector<Span> &spans, std::int64_t from, std::int64_t to, bool largeOnly = false) {
        return std::any_of(spans.begin(), spans.end(), [&](const Span &span) {
            return (!largeOnly || span.large) && span.from < to && span.to > from;
        });
    };

    std::vector<double> all;
    std::array<std::vector<double>, 4> slowPhase;
    std::set<long> handlingHeld;
    for (long k = 1; k <= total; ++k) {
        const std::int64_t sent = sentAt[std::size_t(k)];
        if (!sent || !answeredAt[std::size_t(k)])
            continue;
        const double answerMs = double(answeredAt[std::size_t(k)] - sent) / 1e6;
        all.push_back(answerMs);
        if (overlaps(passes, sent, answeredAt[std::size_t(k)]))
            ++suspects.allDuringPass;
        if (answerMs <= 10)
            continue;
        const std::array<double, 4> phases{double(readAt[std::size_t(k)] - sent) / 1e6,
                                           double(handledAt[std::size_t(k)] - readAt[std::size_t(k)]) / 1e6,
                                           double(committedAt[std::size_t(k)] - handledAt[std::size_t(k)]) / 1e6,
                                           double(answeredAt[std::size_t(k)] - committedAt[std::size_t(k)]) / 1e6};
        const auto held = std::size_t(std::max_element(phases.begin(), phases.end()) - phases.begin());
        ++g_figures.slowByPhase[held];
        if (held == 1) {
            handlingHeld.insert(batchOf[std::size_t(k)]);
            if (overlaps(passes, readAt[std::size_t(k)], handledAt[std::size_t(k)]))
                ++suspects.slowHandlingDuringPass;
        }
        slowPhase[held].push_back(phases[held]);
        const std::int64_t answered = answeredAt[std::size_t(k)];
        if (overlaps(passes, sent, answered))
            ++suspects.slowDuringPass;
        if (overlaps(passes, handledAt[std::size_t(k)], committedAt[std::size_t(k)]))
            ++suspects.slowCommitDuringPass;
        if (overlaps(passes, sent, answered, true))
            ++suspects.slowAfterLargeCopy;
        if (overlaps(slowTimers, sent, readAt[std::size_t(k)]))
            ++suspects.slowDuringSlowTimer;
    }
    g_figures.phaseAnswers = long(all.size());
    g_figures.phaseBatches = batches;
    g_figures.handlingHeldBatches = long(handlingHeld.size());
    g_figures.phaseSlow = 0;
    for (std::size_t p = 0; p < 4; ++p) {
        g_figures.phaseSlow += g_figures.slowByPhase[p];
        g_figures.slowPhaseMedianMs[p] = percentileOf(slowPhase[p], 50);
    }
    g_figures.phaseMedianMs = percentileOf(all, 50);
    g_figures.phaseP99Ms = percentileOf(all, 99);
    state.counters["answered"] = double(all.size());
    state.counters["p99_ms"] = g_figures.phaseP99Ms;
    state.counters["over_10ms"] = double(g_figures.phaseSlow);
}

BENCHMARK(DatabaseLoop)->MinTime(3.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LargeAlarmReport)->Arg(2)->Arg(233)->ArgName("alarms")->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReportIndexCost)->DenseRange(0, 4)->ArgName("variant")->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UdpRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StationIngest)->Arg(0)->Arg(1)->ArgName("tcp")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PauseProbe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FsyncProbe)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StationAtHalfRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AnswerFloor)->Arg(0)->Arg(1)->ArgName("durable")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StationPhases)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const Figures &f = g_figures;
    const auto flood = [](const QMap<QString, double> &m, const char *key) { return m.value(QString::fromLatin1(key)); };
    std::printf("\ningest summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  database loop (one commit per report, no sockets)  %8.0f reports/s, median %.2f ms, p99 %.2f ms, "
                "max %.1f ms, %ld over 10 ms\n",
                f.databasePerSecond, f.database.medianMs, f.database.p99Ms, f.database.maxMs, f.database.slow);
    if (f.indexCpuUs[0] > 0) {
        std::printf("  the report table's indexes, per report of two rows (batches of 50, 20,000 rows), CPU time of the "
                    "receive path and pages written to the log:\n");
        for (std::size_t v = 0; v < IndexVariants.size(); ++v)
            std::printf("    %-55s %6.1f us, %5.2f pages (against the station's: %+.1f us, %+.2f pages)\n",
                        IndexVariants[v].what, f.indexCpuUs[v], f.indexPages[v], f.indexCpuUs[v] - f.indexCpuUs[0],
                        f.indexPages[v] - f.indexPages[0]);
    }
    std::printf("  fdatasync of a 4 KiB write, %.0f/s for %.0f s (the disk): median %.2f ms, p99 %.2f ms, max %.1f ms, "
                "%ld over 10 ms, %.1f %% of the time in them\n",
                f.fsyncRate, g_seconds, f.fsync.medianMs, f.fsync.p99Ms, f.fsync.maxMs, f.fsync.slow, 100 * f.fsync.slowShare);
    std::printf("  an idle thread sleeping 0.5 ms for %.0f s (the machine): late by median %.3f ms, p99 %.2f ms, max %.1f ms, "
                "%ld wake-ups over 10 ms late, %.1f %% of the time in them\n",
                g_seconds, f.pause.medianMs, f.pause.p99Ms, f.pause.maxMs, f.pause.slow, 100 * f.pause.slowShare);
    std::printf("  UDP request/answer loop (no database)              %8.0f round trips/s, median %.3f ms, p99 %.3f ms\n",
                f.udp.perSecond, f.udp.medianMs, f.udp.p99Ms);
    for (const auto &[name, m, rows] : {std::tuple{"UDP", &f.udpFlood, f.udpRows}, std::tuple{"TCP", &f.tcpFlood, f.tcpRows}}) {
        const double rate = flood(*m, "answers_per_s");
        const double ratio = f.databasePerSecond > 0 ? rate / f.databasePerSecond : 0;
        const double answered = flood(*m, "answered");
        std::printf("  station %s: %8.0f answered/s, median %.2f ms, p99 %.2f ms, sent %.0f, answered %.0f, lost %.0f, bad %.0f\n",
                    name, rate, flood(*m, "median_ms"), flood(*m, "p99_ms"), flood(*m, "sent"), answered,
                    flood(*m, "lost"), flood(*m, "bad"));
        std::printf("    ingest / database loop = %.2f (limit >= 0.60: %s); rows %ld for %.0f answers (>= 2 each: %s); "
                    "nothing lost: %s\n",
                    ratio, verdict(ratio >= 0.6), rows, answered, verdict(double(rows) >= 2 * answered),
                    verdict(flood(*m, "lost") == 0 && flood(*m, "bad") == 0));
    }
    const double p99 = flood(f.halfRate, "p99_ms");
    std::printf("  station UDP at %.0f reports/s (half the database loop): median %.2f ms, p99 %.2f ms (limit < 10 ms: %s), lost %.0f\n",
                f.halfRateTarget, flood(f.halfRate, "median_ms"), p99, verdict(p99 > 0 && p99 < 10),
                flood(f.halfRate, "lost"));
    for (const auto &[what, m] : {std::pair{"answered at once (flood, loopback, scheduler)", &f.floorNoSync},
                                  std::pair{"one fdatasync per batch, then answered", &f.floorDurable}}) {
        if (m->isEmpty())
            continue;
        std::printf("    floor at the same rate, no database, %s: median %.2f ms, p99 %.2f ms, bad %.0f\n", what,
                    flood(*m, "median_ms"), flood(*m, "p99_ms"), flood(*m, "bad"));
    }
    if (f.phaseAnswers > 0) {
        const auto &s = f.suspects;
        std::printf("  beside the %ld answers over 10 ms of the receive path in process:\n"
                    "    checkpointer: %ld passes, %.1f %% of the time, longest %.1f ms; the log at most %ld pages (the "
                    "connection's own fallback checkpoint at 16384: %s), largest copy %ld pages, %ld copies over 1,000; "
                    "log file %.1f MB at the end; the log made to start again: %ld of %ld tries\n"
                    "    slow answers while a pass ran: %ld (their commit during a pass: %ld; during a copy over 1,000 "
                    "pages: %ld; their handling during a pass: %ld); of all answers %.1f %% met a pass\n"
                    "    timer events: %ld, %.2f %% of the time, %ld over 1 ms, longest %.2f ms (%s); slow answers whose "
                    "wait to be read met a timer event over 1 ms: %ld\n",
                    f.phaseSlow, s.passes, 100 * s.passTimeShare, s.longestPassMs, s.maxLogFrames,
                    s.maxLogFrames < 16384 ? "never reached" : "REACHED", s.largestCopy, s.largeCopies,
                    double(s.walBytes) / 1e6, s.restarts, s.restartsTried, s.slowDuringPass, s.slowCommitDuringPass, s.slowAfterLargeCopy, s.slowHandlingDuringPass,
                    100.0 * double(s.allDuringPass) / double(std::max(1L, f.phaseAnswers)),
                    s.timerEvents, 100 * s.timerTimeShare, s.slowTimerEvents, s.longestTimerMs,
                    qPrintable(s.longestTimerReceiver), s.slowDuringSlowTimer);
    }
    if (f.phaseAnswers > 0) {
        std::printf("  receive path in process at %.0f reports/s: %ld answered, median %.2f ms, p99 %.2f ms, %ld over 10 ms, "
                    "held by: waiting to be read %ld (median %.1f ms), handling %ld (%.1f ms), commit %ld (%.1f ms), "
                    "answering %ld (%.1f ms); %ld commits (%.1f reports each, at most %ld), the answers held by handling "
                    "in %ld of them\n",
                    std::max(1.0, f.databasePerSecond / 2), f.phaseAnswers, f.phaseMedianMs, f.phaseP99Ms, f.phaseSlow,
                    f.slowByPhase[0], f.slowPhaseMedianMs[0], f.slowByPhase[1], f.slowPhaseMedianMs[1],
                    f.slowByPhase[2], f.slowPhaseMedianMs[2], f.slowByPhase[3], f.slowPhaseMedianMs[3], f.phaseBatches,
                    double(f.phaseAnswers) / double(std::max(1L, f.phaseBatches)), f.largestBatch, f.handlingHeldBatches);
    }
    {
        // The station's p99 at half rate against the floor that syncs before answering.
        const double floorP99 = flood(f.floorDurable, "p99_ms");
        const double limit = 3 * floorP99 + 2;
        if (floorP99 > 0)
            std::printf("    station p99 %.2f ms against 3 x floor p99 + 2 ms = %.2f ms: %s; the disk in this run: "
                        "p99 %.2f ms, %.1f %% of the time in syncs over 10 ms%s\n",
                        p99, limit, verdict(p99 > 0 && p99 <= limit), f.fsync.p99Ms, 100 * f.fsync.slowShare,
                        f.fsync.slowShare > 0.01 ? " (a disk that stalls)" : "");
    }
    const double udpRate = flood(f.udpFlood, "answers_per_s");
    if (f.databasePerSecond > 0)
        std::printf("  closed-loop UDP ingest / database loop = %.2f (target >= 5)\n", udpRate / f.databasePerSecond);
    std::printf("  station CPU time per answered report (UDP flood): %.3f ms (target <= 0.08), of it in the kernel %.3f ms; "
                "the field side: repeater-sim %.3f ms, this benchmark %.3f ms\n",
                f.cpuMsPerReport, f.cpuSystemMsPerReport, f.simCpuMsPerReport, f.benchCpuMsPerReport);
    std::printf("  station peak resident size (VmHWM) %.1f MB (limit < 40 MB: %s)\n", double(f.peakKb) / 1024,
                verdict(f.peakKb > 0 && f.peakKb < 40 * 1024));
}

} // namespace

int main(int argc, char **argv)
{
    // As the station does: the receive path's local times read no file, the engine's savepoints
    // stay in memory.
    rm::pinLocalTimeZone();
    rm::setUpStorageEngine();
    TimedApplication app(argc, argv);
    g_app = &app;
    const QMap<QString, QString> options = initBenchmarks(argc, argv, {QStringLiteral("--seconds")});
    QTemporaryDir temporary;
    g_benchDir = options.value(QStringLiteral("--bench-dir"), temporary.path());
    if (options.contains(QStringLiteral("--seconds")))
        g_seconds = std::max(1.0, options.value(QStringLiteral("--seconds")).toDouble());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
