// The station with its window (offscreen) on the large start-up data folder (3,400 units,
// 1,000,000 report rows; makeLargeFolder in bench_support.h):
//   - start: from the start of the process until the log-on shows over the initialised main
//     window (the hidden option --test-print-ready prints "ready"), against VACUUM INTO of the
//     same file; limit 1.5 times. Each start follows its own VACUUM INTO at once, so that both of
//     a pair meet the same load on a shared machine; the medians are compared and every pair is
//     printed;
//   - peak resident size until then (VmHWM), limit 100 MB;
//   - resident size at rest after a flood of reports that writes 50,000 log lines (each report
//     gives a " receive data:" and an " Alarm autoResponse:" line), limit 100 MB.
// No log-on is made (its password check takes 64 MiB by design).
//
// Usage: window_bench [--bench-dir DIR] [Google Benchmark flags]

#include "bench_support.h"
#include "vacuum_into.h"

#include <benchmark/benchmark.h>

namespace {

using namespace rm::bench;

constexpr int FloodReports = 25000; // two log lines each

QString g_folder;
double g_vacuumMs = 0;
double g_startMs = 0;
std::vector<std::pair<double, double>> g_pairs; // (VACUUM INTO, start until the log-on) in ms
double g_peakMb = 0;
double g_restMb = 0;
double g_floodAnswered = 0;

void WindowStart(benchmark::State &state)
{
    std::vector<double> peaks;
    std::vector<double> vacuums;
    const std::vector<double> samples = timedIterations(state, [&peaks, &vacuums] {
        vacuums.push_back(vacuumIntoMs(databaseFile(g_folder), false));
        StationProcess station;
        const double ms = station.startWindowed(g_folder);
        peaks.push_back(double(station.peakResidentKb()) / 1024.0);
        g_pairs.emplace_back(vacuums.back(), ms);
        return ms;
    });
    g_vacuumMs = percentileOf(vacuums, 50);
    state.counters["vacuum_median_ms"] = g_vacuumMs;
    g_startMs = percentileOf(samples, 50);
    g_peakMb = *std::max_element(peaks.begin(), peaks.end());
    state.counters["median_ms"] = g_startMs;
    state.counters["peak_rss_mb"] = g_peakMb;
}

void RestAfterFlood(benchmark::State &state)
{
    for (auto _ : state) {
        const quint16 port = freePort(false);
        StationProcess station;
        // The protocol's waits 20 times faster: the connect-time query that the server's start
        // sends to the first site (nobody answers there) ends in half a second, not eight.
        station.startWindowed(g_folder, {QStringLiteral("--link"), QStringLiteral("udp:%1").arg(port),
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

BENCHMARK(WindowStart)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RestAfterFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    std::printf("\nwindow summary (load average %.2f at the end)\n", loadAverage());
    for (const auto &[vacuumMs, startMs] : g_pairs) {
        std::printf("  VACUUM INTO %.0f ms, then start until the log-on shows %.0f ms (%.2f)\n", vacuumMs, startMs,
                    startMs / vacuumMs);
    }
    std::printf("  VACUUM INTO alone: median %.0f ms; start until the log-on shows: median %.0f ms\n", g_vacuumMs,
                g_startMs);
    printStartAgainstVacuum(g_startMs, g_vacuumMs);
    std::printf("  peak resident size until the log-on: %.1f MB (limit < 100: %s)\n", g_peakMb,
                verdict(g_peakMb > 0 && g_peakMb < 100));
    std::printf("  resident size at rest after %d reports (%d log lines, %.0f answered): %.1f MB (limit < 100: %s)\n",
                FloodReports, 2 * FloodReports, g_floodAnswered, g_restMb, verdict(g_restMb > 0 && g_restMb < 100));
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv, [](const BenchOptions &options) { g_folder = makeLargeFolder(options.benchDir); }, printSummary);
}
