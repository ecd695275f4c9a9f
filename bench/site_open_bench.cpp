// Opening a site into the Configure page: a database of 200 sites of 16 optical units each
// (4 ports of 4; 3,400 unit rows), and the opening of one of them (device tree with its alarm
// images, the six parameter pages read, the "Other" values into the panels, the channel list),
// against the SQLite C API stepping through the same rows with the same statements (every column
// of every row read as text). Beside it, the first paint of the page after an opening (no target).
// Limit: opening median at most 4 times the C API read.
//
// Usage: site_open_bench [--bench-dir DIR] [Google Benchmark flags]

#include "page_bench.h"

#include "config/config_page.h"
#include "config/page_columns.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <sqlite3.h>

#include <memory>

namespace {

using namespace rm::bench;

constexpr std::uint32_t FirstSite = 0x00C00000;
constexpr int SiteCount = 200;
constexpr int UnitsPerPort = 4;
constexpr int OpenedSite = 137;
const std::array<quint8, 4> OpCount{UnitsPerPort, UnitsPerPort, UnitsPerPort, UnitsPerPort};

QString siteName(int k)
{
    return QStringLiteral("OpenSite%1").arg(k);
}

QString g_benchDir;
QString g_databasePath;
std::unique_ptr<PageBench> g_bench;

struct Figures {
    double cApiMedianMs = 0;
    double openMedianMs = 0;
    double openP99Ms = 0;
    double paintMedianMs = 0;
    int rowsRead = 0;
};
Figures g_figures;

// The data folder is kept between runs: making 200 sites of 17 units takes a while.
QString makeOpticalData()
{
    const QString folder = QDir(g_benchDir).filePath(QStringLiteral("site-open"));
    const QString database = databaseFile(folder);
    if (QFileInfo::exists(folder + QStringLiteral("/complete")))
        return database;
    makeDataFolder(g_benchDir, QStringLiteral("site-open"), FirstSite, 0);
    const std::unique_ptr<rm::Database> opened = openDatabase(database);
    rm::Database &db = *opened;
    rm::Transaction all(db);
    for (int k = 0; k < SiteCount; ++k) {
        rm::UnitRecord site;
        site.devName = siteName(k);
        site.devNum = siteText(FirstSite + std::uint32_t(k));
        site.col = k % 10;
        site.row = k / 10;
        if (auto made = rm::createSite(db, site); !made)
            die(made.error().text);
        for (int port = 1; port <= 4; ++port) {
            if (auto units = rm::createOpticalUnits(db, site.devNum, site.devName, port, UnitsPerPort); !units)
                die(units.error().text);
        }
        (void)db.exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=?, Op2SubDevNum=?, Op3SubDevNum=?, "
                                     "Op4SubDevNum=? where DevNum=? and SubDevNum='00'"),
                      {UnitsPerPort, UnitsPerPort, UnitsPerPort, UnitsPerPort, site.devNum});
    }
    // One unit of the opened site in alarm, and panel values to read.
    const QString opened137 = siteText(FirstSite + OpenedSite);
    (void)db.exec(QStringLiteral("update Tab_DevInfo set AlarmStatus='Alarm' where DevNum=? and SubDevNum='23'"),
                  {opened137});
    const QStringList codes{QStringLiteral("0A16"), QStringLiteral("0A18"), QStringLiteral("0A19"),
                            QStringLiteral("0A1A"), QStringLiteral("0A1B")};
    const QStringList values{QStringLiteral("5"), QStringLiteral("885"), QStringLiteral("930"), QStringLiteral("25"),
                             QStringLiteral("0.2")};
    for (int i = 0; i < codes.size(); ++i)
        (void)db.exec(QStringLiteral("update Tab_DevParam set QueryValue=? where DevName=? and ParamCode=?"),
                      {values[i], siteName(OpenedSite), codes[i]});
    if (auto failed = all.commit())
        die(failed->text);
    QFile complete(folder + QStringLiteral("/complete"));
    complete.open(QIODevice::WriteOnly);
    return database;
}

void setUp(const BenchOptions &options)
{
    g_benchDir = options.benchDir;
    g_databasePath = makeOpticalData();
    g_bench = std::make_unique<PageBench>(g_databasePath);
    const int units = scalarInt(g_bench->database(), QStringLiteral("select count(*) from Tab_DevInfo"));
    if (units != SiteCount * 17)
        die(QStringLiteral("expected %1 unit rows, found %2").arg(SiteCount * 17).arg(units));
    g_bench->installConfigPage(rm::createConfigPage(*g_bench));
    QWidget *widget = g_bench->configPage().pageWidget();
    widget->resize(1200, 760);
    widget->show();
    rm::SelectionState &selection = g_bench->state;
    selection.CurrentUser.PopeName = QStringLiteral("Administrator");
    selection.site.DevName = siteName(OpenedSite);
    selection.site.DevNum = siteText(FirstSite + OpenedSite);
    selection.site.OpCount = OpCount;
    selection.siteNumber = FirstSite + OpenedSite;
}

// The rows an opening reads, through the C API: the site's unit rows, then the six pages and the
// "Other" rows of its main unit.
int cApiRead(sqlite3 *db)
{
    int rows = 0;
    const auto step = [&](sqlite3_stmt *statement) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++rows;
        }
        sqlite3_reset(statement);
    };
    static sqlite3_stmt *units = nullptr;
    static sqlite3_stmt *params = nullptr;
    if (!units) {
        sqlite3_prepare_v2(db, "select * from Tab_DevInfo where DevNum=?", -1, &units, nullptr);
        sqlite3_prepare_v2(db, "select * from Tab_DevParam where DevName=? and ParamClass=? order by ParamCode", -1,
                           &params, nullptr);
    }
    const QByteArray number = siteText(FirstSite + OpenedSite).toUtf8();
    const QByteArray name = siteName(OpenedSite).toUtf8();
    sqlite3_bind_text(units, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
    step(units);
    for (int page = 0; page <= rm::ParameterPageCount; ++page) {
        const QByteArray paramClass = page < rm::ParameterPageCount
                                          ? rm::parameterClassOfPage(page).toUtf8()
                                          : QByteArray(rm::OtherParamClass);
        sqlite3_bind_text(params, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(params, 2, paramClass.constData(), int(paramClass.size()), SQLITE_TRANSIENT);
        step(params);
    }
    return rows;
}

void CApiRead(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(qPrintable(g_databasePath), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        die(QStringLiteral("sqlite3_open_v2 failed"));
    const std::vector<double> samples =
        timedIterations(state, [db] { return elapsedMs([db] { g_figures.rowsRead = cApiRead(db); }); });
    sqlite3_close_v2(db);
    g_figures.cApiMedianMs = percentileOf(samples, 50);
    state.counters["rows"] = g_figures.rowsRead;
    state.counters["median_ms"] = g_figures.cApiMedianMs;
}

void OpenSite(benchmark::State &state)
{
    rm::ConfigPageHooks &page = g_bench->configPage();
    const std::vector<double> samples = timedIterations(state, [&page] { return elapsedMs([&page] { page.openSite(); }); });
    g_figures.openMedianMs = percentileOf(samples, 50);
    g_figures.openP99Ms = percentileOf(samples, 99);
    state.counters["median_ms"] = g_figures.openMedianMs;
    state.counters["p99_ms"] = g_figures.openP99Ms;
}

void OpenSiteAndPaint(benchmark::State &state)
{
    rm::ConfigPageHooks &page = g_bench->configPage();
    QWidget *widget = page.pageWidget();
    const std::vector<double> samples = timedIterations(state, [&] {
        page.openSite();
        // The whole page painted once, offscreen, as the first frame after the opening.
        return elapsedMs([widget] {
            QPixmap frame = widget->grab();
            benchmark::DoNotOptimize(frame);
        });
    });
    g_figures.paintMedianMs = percentileOf(samples, 50);
    state.counters["median_ms"] = g_figures.paintMedianMs;
}

BENCHMARK(CApiRead)->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSite)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSiteAndPaint)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const Figures &f = g_figures;
    const double limit = 4 * f.cApiMedianMs;
    std::printf("\nsite opening summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  C API read of the %d rows an opening reads: median %.3f ms; limit 4x = %.3f ms\n", f.rowsRead,
                f.cApiMedianMs, limit);
    std::printf("  opening a site of 16 optical units: median %.3f ms, p99 %.3f ms; ratio %.2f (%s)\n",
                f.openMedianMs, f.openP99Ms, f.openMedianMs / f.cApiMedianMs, verdict(f.openMedianMs <= limit));
    std::printf("  first paint of the page after an opening: median %.3f ms (no target)\n", f.paintMedianMs);
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv, setUp, [] {
        printSummary();
        g_bench.reset();
    });
}
