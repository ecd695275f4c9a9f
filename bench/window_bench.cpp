// The station with its window (offscreen) on the large start-up data folder (3,400 units,
// 1,000,000 report rows; makeLargeFolder in bench_support.h):
//   - start: from the start of the process until the log-on shows over the initialised main
//     window (the hidden option --test-print-ready prints "ready"), against VACUUM INTO of the
//     same file; limit 1.5 times;
//   - peak resident size until then (VmHWM), limit 100 MB;
//   - resident size at rest after a flood of reports that writes 50,000 log lines (each report
//     gives a " receive data:" and an " Alarm autoResponse:" line), limit 100 MB.
// No log-on is made (its password check takes 64 MiB by design).
//
// Usage: window_bench [--bench-dir DIR] [Google Benchmark flags]

#include "bench_support.h"
#include "vacuum_into.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace rm::bench;

constexpr int FloodReports = 25000; // two log lines each

QString g_benchDir;
QString g_folder;

QString databasePath()
{
    return g_folder + QStringLiteral("/Data/DataB_Monitor.db");
}
double g_vacuumMs = 0;
double g_startMs = 0;
double g_peakMb = 0;
double g_restMb = 0;
double g_floodAnswered = 0;

long procStatusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const auto match = QRegularExpression(QString::fromLatin1(field) + QStringLiteral(":\\s+(\\d+) kB"))
                           .match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLong() : 0;
}

// The windowed station as a process on the offscreen platform.
class WindowStation
{
public:
    ~WindowStation() { stop(); }

    // Starts it and waits for "ready"; the time from the start of the process to that line.
    double start(const QStringList &extra)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_out += m_process.readAllStandardOutput();
            m_ready = m_ready || m_out.contains("ready");
            if (m_out.size() > 4096)
                m_out.remove(0, m_out.size() - 4096);
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_err += m_process.readAllStandardError();
            if (m_err.size() > 8192)
                m_err.remove(0, m_err.size() - 8192);
        });
        QElapsedTimer clock;
        clock.start();
        m_process.start(siblingProgram("repeater-monitor"),
                        QStringList{QStringLiteral("--data-dir"), g_folder, QStringLiteral("--test-print-ready")} +
                            extra);
        if (!waitUntil([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, 600000) || !m_ready)
            die(QStringLiteral("the windowed station did not get ready:\n") + QString::fromUtf8(m_err));
        return double(clock.nsecsElapsed()) / 1e6;
    }

    qint64 pid() const { return m_process.processId(); }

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
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
    bool m_ready = false;
};

void VacuumIntoAlone(benchmark::State &state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = vacuumIntoMs(databasePath(), false);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    g_vacuumMs = percentileOf(samples, 50);
    state.counters["median_ms"] = g_vacuumMs;
}

void WindowStart(benchmark::State &state)
{
    std::vector<double> samples;
    std::vector<double> peaks;
    for (auto _ : state) {
        WindowStation station;
        const double ms = station.start({});
        peaks.push_back(double(procStatusKb(station.pid(), "VmHWM")) / 1024.0);
        station.stop();
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    g_startMs = percentileOf(samples, 50);
    g_peakMb = *std::max_element(peaks.begin(), peaks.end());
    state.counters["median_ms"] = g_startMs;
    state.counters["peak_rss_mb"] = g_peakMb;
}

void RestAfterFlood(benchmark::State &state)
{
    for (auto _ : state) {
        const quint16 port = freePort(false);
        WindowStation station;
        // The protocol's waits 20 times faster: the connect-time query that the server's start
        // sends to the first site (nobody answers there) ends in half a second, not eight.
        station.start({QStringLiteral("--link"), QStringLiteral("udp:%1").arg(port),
                       QStringLiteral("--test-timer-divisor"), QStringLiteral("20")});
        QElapsedTimer clock;
        clock.start();
        waitUntil([&clock] { return clock.elapsed() > 1500; }, 3000);
        const auto flood = runFlood({QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("--udp"), QStringLiteral("--units"), QStringLiteral("100"),
                                     QStringLiteral("--count"), QString::number(FloodReports)},
                                    1800000);
        g_floodAnswered = flood.value(QStringLiteral("answered"));
        // At rest: the resident size no longer moves between two readings a second apart.
        long previous = -1;
        long now = procStatusKb(station.pid(), "VmRSS");
        for (int i = 0; i < 30 && now != previous; ++i) {
            previous = now;
            clock.restart();
            waitUntil([&clock] { return clock.elapsed() > 1000; }, 2000);
            now = procStatusKb(station.pid(), "VmRSS");
        }
        g_restMb = double(now) / 1024.0;
        station.stop();
        state.SetIterationTime(1);
    }
    state.counters["rest_rss_mb"] = g_restMb;
    state.counters["answered"] = g_floodAnswered;
}

BENCHMARK(VacuumIntoAlone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RestAfterFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QMap<QString, QString> options = initBenchmarks(argc, argv);
    QTemporaryDir temporary;
    g_benchDir = options.value(QStringLiteral("--bench-dir"), temporary.path());
    g_folder = makeLargeFolder(g_benchDir);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ratio = g_vacuumMs > 0 ? g_startMs / g_vacuumMs : 0;
    std::printf("\nwindow summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  VACUUM INTO alone: median %.0f ms; start until the log-on shows: median %.0f ms\n", g_vacuumMs,
                g_startMs);
    std::printf("  start / VACUUM INTO = %.2f (limit <= 1.50: %s)\n", ratio, verdict(ratio > 0 && ratio <= 1.5));
    std::printf("  peak resident size until the log-on: %.1f MB (limit < 100: %s)\n", g_peakMb,
                verdict(g_peakMb > 0 && g_peakMb < 100));
    std::printf("  resident size at rest after %d reports (%d log lines, %.0f answered): %.1f MB (limit < 100: %s)\n",
                FloodReports, 2 * FloodReports, g_floodAnswered, g_restMb, verdict(g_restMb > 0 && g_restMb < 100));
    return 0;
}
