// The write path of one alarm report against a plain insert-and-commit loop, on the same
// database file with the same settings (write-ahead log, synchronous FULL), in the same run.
//
// AlarmReportWrite does what the report handling does for an alarm report with two alarm
// objects: in one transaction, look up the unit's row, write its two alarm columns, recompute
// and store its alarm summary, and append two report rows. PlainInsertCommit appends one row and
// commits. Both are bound by the one sync of each commit; the figure of interest is the ratio.
//
// Usage: store_bench [--bench-dir DIR] [Google Benchmark flags]. The database is a copy of the
// shipped one (Data/DataB_Monitor.db beside the program) in DIR, by default a temporary folder.

#include "store/alarm_summary.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/report_log.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/transaction.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

rm::Database *g_database = nullptr;
const rm::UnitKey Unit = rm::UnitKey::of(0x00012345, 0);

void AlarmReportWrite(benchmark::State &state)
{
    rm::Database &db = *g_database;
    bool raised = false;
    for (auto _ : state) {
        raised = !raised;
        rm::Transaction scope(db);
        auto unit = rm::findUnit(db, Unit);
        if (!unit.ok() || !unit.value()) {
            state.SkipWithError("unit row missing");
            break;
        }
        const rm::Row &row = *unit.value();
        const QString first = raised ? QStringLiteral("Alarm") : QStringLiteral("Normal");
        const QString second = QStringLiteral("Normal");
        const auto now = QDateTime::currentDateTime();
        bool ok = rm::setAlarmColumn(db, Unit, 0x0301, first).ok() &&
                  rm::setAlarmColumn(db, Unit, 0x0302, second).ok();
        for (const auto &[item, status] : {std::pair{QStringLiteral("Power failure alarm"), first},
                                           std::pair{QStringLiteral("Power supply fault alarm"), second}}) {
            rm::ReportRecord report{row.text(u"DevName"),
                                    row.text(u"DevNum"),
                                    row.text(u"SubDevNum"),
                                    QStringLiteral("Alarm reporting"),
                                    item,
                                    status,
                                    now};
            ok = ok && rm::insertReport(db, report).ok();
        }
        ok = ok && rm::updateAlarmSummary(db, Unit).ok();
        ok = ok && !scope.commit().has_value();
        if (!ok) {
            state.SkipWithError("a statement failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void PlainInsertCommit(benchmark::State &state)
{
    rm::Database &db = *g_database;
    const QString sql = QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, "
                                       "AlarmItem, AlarmStatus, ReportTime) values (?, ?, ?, ?, ?, ?, ?)");
    for (auto _ : state) {
        rm::Transaction scope(db);
        const bool ok = db.exec(sql, {QStringLiteral("North1"), Unit.devNum, Unit.subDevNum,
                                      QStringLiteral("Inspection report"), QStringLiteral(""),
                                      QStringLiteral("Successfully"),
                                      rm::storedDateTimeText(QDateTime::currentDateTime())})
                            .ok() &&
                        !scope.commit().has_value();
        if (!ok) {
            state.SkipWithError("the insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(AlarmReportWrite)->MinTime(2.0)->UseRealTime();
BENCHMARK(PlainInsertCommit)->MinTime(2.0)->UseRealTime();

// Keeps the rate of each benchmark (its median with repetitions) to print their ratio at the end.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    RateReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With --benchmark_repetitions the median stands for the repetitions.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end())
                rates[run.run_name.function_name] = found->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    QString benchDir;
    std::vector<char *> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--bench-dir" && i + 1 < argc)
            benchDir = QString::fromLocal8Bit(argv[++i]);
        else
            args.push_back(argv[i]);
    }
    int benchArgc = static_cast<int>(args.size());
    benchmark::Initialize(&benchArgc, args.data());

    QTemporaryDir temporary(benchDir.isEmpty()
                                ? QDir::tempPath() + QStringLiteral("/store_bench-XXXXXX")
                                : QDir(benchDir).filePath(QStringLiteral("store_bench-XXXXXX")));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "store_bench: no temporary folder\n");
        return 1;
    }
    const QString shipped = rm::shippedDatabasePath(QCoreApplication::applicationDirPath());
    const QString path = temporary.filePath(QStringLiteral("DataB_Monitor.db"));
    if (!QFile::copy(shipped, path)) {
        std::fprintf(stderr, "store_bench: cannot copy %s (build the rm_database target)\n",
                     qPrintable(shipped));
        return 1;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    auto opened = rm::Database::open(path);
    if (!opened) {
        std::fprintf(stderr, "store_bench: %s\n", qPrintable(opened.error().text));
        return 1;
    }
    std::unique_ptr<rm::Database> database = std::move(opened).value();
    g_database = database.get();

    rm::UnitRecord site;
    site.devName = QStringLiteral("North1");
    site.devNum = Unit.devNum;
    site.ipAddress = QStringLiteral("10.0.0.1");
    site.farNum = 2;
    if (auto created = rm::createSite(*database, site); !created) {
        std::fprintf(stderr, "store_bench: %s\n", qPrintable(created.error().text));
        return 1;
    }

    std::printf("database: %s (journal_mode WAL, synchronous FULL)\n", qPrintable(path));
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto report = reporter.rates.find("AlarmReportWrite");
    const auto plain = reporter.rates.find("PlainInsertCommit");
    if (report != reporter.rates.end() && plain != reporter.rates.end() && plain->second > 0) {
        std::printf("\nalarm report writes: %.1f per second\n", report->second);
        std::printf("plain insert+commit: %.1f per second\n", plain->second);
        std::printf("ratio: %.2f (target at least 0.60)\n", report->second / plain->second);
    }
    g_database = nullptr;
    return 0;
}
