// Backup under reports: the backup dialog's copy (SQLite's online backup inside one read
// transaction, written beside the target, synced, renamed) of the start-up benchmark's large data
// folder (some 150 MB, 1,000,000 report rows) while the headless station answers a flood of
// 200 alarm reports a second from 100 units, against the same flood with no backup running.
//
//   FloodAlone              the flood, no backup (run before and after the others)
//   FloodDuringBackup       the flood while backups of the station's database follow one another
//                           on a thread of this process, as the dialog's worker makes them
//   FloodDuringBackupAndLogDeletion
//                           the same, the first backup followed by the emptying of the log up to
//                           the copy's largest ReportId (the dialog's tick), a few thousand rows
//                           per transaction
//
// Limits: nothing lost in any flood; the p99 answer time during backups at most twice the p99
// without one (the larger of the two floods alone).
//
// Usage: backup_bench [--bench-dir DIR] [--seconds S] [Google Benchmark flags]
// DIR holds the data folders (default: a temporary folder; the large folder takes a while to
// make and is kept there); S is the length of each flood (default 20).

#include "bench_support.h"

#include "store/database_backup.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using namespace rm::bench;

constexpr int FloodUnits = 100;
constexpr int FloodRate = 200;

QString g_benchDir;
double g_seconds = 20;
QString g_folder;      // the station's data folder, a copy of the large one
quint16 g_port = 0;

struct BackupRun {
    QMap<QString, double> flood;
    std::vector<double> backupMs; // each whole backup
    double deletionMs = 0;        // the log deletion, when asked for
    qint64 deletedRows = 0;
    std::vector<double> deletionStepMs; // from one commit to the next, the pause included
    QString error;
};
std::vector<QMap<QString, double>> g_alone;
BackupRun g_backup;
BackupRun g_backupAndDeletion;

QString databasePath()
{
    return g_folder + QStringLiteral("/Data/DataB_Monitor.db");
}

QMap<QString, double> flood()
{
    return runFlood({QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(g_port), QStringLiteral("--units"),
                     QString::number(FloodUnits), QStringLiteral("--first-site"),
                     QString::number(LargeFolderFirstSite, 16), QStringLiteral("--rate"),
                     QStringLiteral("%1/s").arg(FloodRate), QStringLiteral("--duration"), QString::number(g_seconds)},
                    int(g_seconds * 1000) + 120000);
}

void countersOf(benchmark::State &state, const QMap<QString, double> &numbers)
{
    state.counters["sent"] = numbers.value(QStringLiteral("sent"));
    state.counters["lost"] = numbers.value(QStringLiteral("lost"));
    state.counters["median_ms"] = numbers.value(QStringLiteral("median_ms"));
    state.counters["p99_ms"] = numbers.value(QStringLiteral("p99_ms"));
}

void FloodAlone(benchmark::State &state)
{
    for (auto _ : state) {
        g_alone.push_back(flood());
        state.SetIterationTime(g_alone.back().value(QStringLiteral("elapsed_s")));
    }
    countersOf(state, g_alone.back());
}

// Backups one after another on a thread of their own for as long as the flood runs; the last one
// is cancelled when the flood ends.
void floodDuringBackups(benchmark::State &state, bool deleteLog, BackupRun &run)
{
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        const QString target = g_folder + QStringLiteral("/BackUp/bench.bak");
        std::thread worker([&] {
            bool first = true;
            while (!stop.load()) {
                QElapsedTimer clock;
                clock.start();
                const rm::BackupCopy copy = rm::backUpDatabase(databasePath(), target, stop);
                if (copy.cancelled)
                    break;
                if (!copy.ok) {
                    run.error = copy.error;
                    break;
                }
                run.backupMs.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (first && deleteLog) {
                    clock.restart();
                    // Experiment switch: another number of rows per transaction than the dialog's.
                    const qint64 rowsPerTransaction = qEnvironmentVariableIntValue("RM_BENCH_DELETE_ROWS");
                    QElapsedTimer step;
                    step.start();
                    const auto deleted = rm::deleteReportsUpTo(
                        databasePath(), copy.largestReportId,
                        [&](qint64, qint64) {
                            run.deletionStepMs.push_back(double(step.nsecsElapsed()) / 1e6);
                            step.restart();
                        },
                        rowsPerTransaction > 0 ? rowsPerTransaction : rm::ReportsDeletedPerTransaction);
                    if (!deleted) {
                        run.error = deleted.error().text;
                        break;
                    }
                    run.deletionMs = double(clock.nsecsElapsed()) / 1e6;
                    run.deletedRows = *deleted;
                }
                first = false;
            }
        });
        run.flood = flood();
        stop.store(true);
        worker.join();
        state.SetIterationTime(run.flood.value(QStringLiteral("elapsed_s")));
    }
    if (!run.error.isEmpty())
        state.SkipWithError(qPrintable(run.error));
    countersOf(state, run.flood);
    state.counters["backups"] = double(run.backupMs.size());
    state.counters["backup_median_ms"] = percentileOf(run.backupMs, 50);
}

void FloodDuringBackup(benchmark::State &state)
{
    floodDuringBackups(state, false, g_backup);
}

void FloodDuringBackupAndLogDeletion(benchmark::State &state)
{
    floodDuringBackups(state, true, g_backupAndDeletion);
}

BENCHMARK(FloodAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloodDuringBackup)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloodDuringBackupAndLogDeletion)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloodAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh copy of the large folder for the station: the floods add rows and the deletion removes
// them.
void prepareStationFolder()
{
    const QString large = makeLargeFolder(g_benchDir);
    g_folder = QDir(g_benchDir).filePath(QStringLiteral("backup-large"));
    QDir(g_folder).removeRecursively();
    QDir().mkpath(g_folder + QStringLiteral("/Data"));
    QDir().mkpath(g_folder + QStringLiteral("/BackUp"));
    if (!QFile::copy(large + QStringLiteral("/Data/DataB_Monitor.db"), databasePath()))
        die(QStringLiteral("cannot copy the large database"));
}

void printRun(const char *what, const QMap<QString, double> &m)
{
    std::printf("  %-42s sent %5.0f, answered %5.0f, lost %.0f, bad %.0f, median %.2f ms, p99 %.2f ms\n", what,
                m.value(QStringLiteral("sent")), m.value(QStringLiteral("answered")), m.value(QStringLiteral("lost")),
                m.value(QStringLiteral("bad")), m.value(QStringLiteral("median_ms")), m.value(QStringLiteral("p99_ms")));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QMap<QString, QString> options = initBenchmarks(argc, argv, {QStringLiteral("--seconds")});
    QTemporaryDir temporary;
    g_benchDir = options.value(QStringLiteral("--bench-dir"), temporary.path());
    g_seconds = options.value(QStringLiteral("--seconds"), QStringLiteral("20")).toDouble();
    if (g_seconds <= 0)
        die(QStringLiteral("bad --seconds"));
    prepareStationFolder();
    const double fileMb = double(QFileInfo(databasePath()).size()) / (1024.0 * 1024.0);

    StationProcess station;
    g_port = freePort(false);
    station.start(QStringLiteral("udp:%1").arg(g_port), g_folder, 600000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    station.stop();

    double aloneP99 = 0;
    bool nothingLost = true;
    std::printf("\nbackup summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  database %.1f MB at the start; flood of %d reports/s from %d units for %.0f s each (UDP)\n", fileMb,
                FloodRate, FloodUnits, g_seconds);
    for (const auto &m : g_alone) {
        printRun("no backup:", m);
        aloneP99 = std::max(aloneP99, m.value(QStringLiteral("p99_ms")));
        nothingLost = nothingLost && m.value(QStringLiteral("lost")) == 0 && m.value(QStringLiteral("bad")) == 0;
    }
    for (const auto &[what, run] : {std::pair{"during backups:", &g_backup},
                                    std::pair{"during backups, log emptied after the first:", &g_backupAndDeletion}}) {
        printRun(what, run->flood);
        const double p99 = run->flood.value(QStringLiteral("p99_ms"));
        const double ratio = aloneP99 > 0 ? p99 / aloneP99 : 0;
        const bool lost = run->flood.value(QStringLiteral("lost")) != 0 || run->flood.value(QStringLiteral("bad")) != 0;
        nothingLost = nothingLost && !lost;
        std::printf("    %zu whole backups, median %.0f ms, longest %.0f ms%s\n", run->backupMs.size(),
                    percentileOf(run->backupMs, 50), percentileOf(run->backupMs, 100),
                    run->error.isEmpty() ? "" : qPrintable(QStringLiteral(" (stopped: ") + run->error + QLatin1Char(')')));
        if (run == &g_backupAndDeletion)
            std::printf("    log emptied of %lld rows in %.0f ms; %zu transactions, from one commit to the next "
                        "median %.0f ms, p99 %.0f ms (the pause after a transaction is twice its time, at least 25 ms)\n",
                        static_cast<long long>(run->deletedRows), run->deletionMs, run->deletionStepMs.size(),
                        percentileOf(run->deletionStepMs, 50), percentileOf(run->deletionStepMs, 99));
        std::printf("    p99 / p99 without a backup = %.2f (limit <= 2.00: %s)\n", ratio, verdict(ratio > 0 && ratio <= 2.0));
    }
    std::printf("  nothing lost: %s\n", verdict(nothingLost));
    return 0;
}
