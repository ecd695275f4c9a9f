// Start-up with a large database: the time from the start of the headless station's process
// until it listens (the compaction of the file included), against VACUUM INTO of the same file
// alone. The data folder holds 200 sites with 16 remote units each (3,400 units with their
// parameter rows) and 1,000,000 report rows; it is made once in the bench folder and reused.
// Limit: the start within 1.5 times the VACUUM INTO. Also measured: VACUUM INTO with its copy
// synced to the disk, the part of the start that a durable compaction cannot do without.
//
// Usage: startup_bench [--bench-dir DIR] [Google Benchmark flags]

#include "bench_support.h"
#include "vacuum_into.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace rm::bench;

QString g_benchDir;
QString g_folder;
double g_startMs = 0;
double g_vacuumMs = 0;
double g_vacuumSyncedMs = 0;
double g_fileMb = 0;

QString databasePath()
{
    return g_folder + QStringLiteral("/Data/DataB_Monitor.db");
}

void StationStart(benchmark::State &state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        StationProcess station;
        const double ms = station.start(QStringLiteral("udp:%1").arg(freePort(false)), g_folder, 600000);
        station.stop();
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    g_startMs = percentileOf(samples, 50);
    g_fileMb = double(QFileInfo(databasePath()).size()) / (1024.0 * 1024.0);
    state.counters["median_ms"] = g_startMs;
    state.counters["file_mb"] = g_fileMb;
}

// VACUUM INTO writes its copy without syncing it; with `sync` the copy is then flushed to the disk
// as a compaction must before it replaces the database (what the station's start cannot skip).
void vacuumInto(benchmark::State &state, bool sync, double *median)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const double ms = vacuumIntoMs(databasePath(), sync);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    *median = percentileOf(samples, 50);
    state.counters["median_ms"] = *median;
}

void VacuumIntoAlone(benchmark::State &state)
{
    vacuumInto(state, false, &g_vacuumMs);
}

void VacuumIntoSynced(benchmark::State &state)
{
    vacuumInto(state, true, &g_vacuumSyncedMs);
}

BENCHMARK(VacuumIntoAlone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VacuumIntoSynced)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StationStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    std::printf("\nstart-up summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  database %.1f MB (%d sites x %d remote units, %d report rows)\n", g_fileMb, LargeFolderSites,
                LargeFolderRemoteUnits, LargeFolderReportRows);
    std::printf("  VACUUM INTO alone: median %.0f ms; station start until listening: median %.0f ms\n", g_vacuumMs,
                g_startMs);
    std::printf("  start / VACUUM INTO = %.2f (limit <= 1.50: %s)\n", ratio, verdict(ratio > 0 && ratio <= 1.5));
    std::printf("  VACUUM INTO with the copy synced: median %.0f ms; start / that = %.2f\n", g_vacuumSyncedMs,
                g_vacuumSyncedMs > 0 ? g_startMs / g_vacuumSyncedMs : 0);
    return 0;
}
