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

#include <benchmark/benchmark.h>

namespace {

using namespace rm::bench;

QString g_folder;
double g_startMs = 0;
double g_vacuumMs = 0;
double g_vacuumSyncedMs = 0;
double g_fileMb = 0;

void StationStart(benchmark::State &state)
{
    const std::vector<double> samples = timedIterations(state, [] {
        StationProcess station;
        return station.start(QStringLiteral("udp:%1").arg(freePort(false)), g_folder, 600000);
    });
    g_startMs = percentileOf(samples, 50);
    g_fileMb = double(QFileInfo(databaseFile(g_folder)).size()) / (1024.0 * 1024.0);
    state.counters["median_ms"] = g_startMs;
    state.counters["file_mb"] = g_fileMb;
}

void VacuumIntoAlone(benchmark::State &state)
{
    g_vacuumMs = vacuumIntoMedianMs(state, databaseFile(g_folder), false);
}

// The copy synced to the disk, as a compaction must before it replaces the database (what the
// station's start cannot skip).
void VacuumIntoSynced(benchmark::State &state)
{
    g_vacuumSyncedMs = vacuumIntoMedianMs(state, databaseFile(g_folder), true);
}

BENCHMARK(VacuumIntoAlone)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VacuumIntoSynced)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StationStart)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    std::printf("\nstart-up summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  database %.1f MB (%d sites x %d remote units, %d report rows)\n", g_fileMb, LargeFolderSites,
                LargeFolderRemoteUnits, LargeFolderReportRows);
    std::printf("  VACUUM INTO alone: median %.0f ms; station start until listening: median %.0f ms\n", g_vacuumMs,
                g_startMs);
    printStartAgainstVacuum(g_startMs, g_vacuumMs);
    std::printf("  VACUUM INTO with the copy synced: median %.0f ms; start / that = %.2f\n", g_vacuumSyncedMs,
                g_vacuumSyncedMs > 0 ? g_startMs / g_vacuumSyncedMs : 0);
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(
        argc, argv, [](const BenchOptions &options) { g_folder = makeLargeFolder(options.benchDir); }, printSummary);
}
