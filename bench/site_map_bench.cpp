// The site map's refresh against the floor of reading the same rows: 200 sites of 16 optical
// units each (3,400 unit rows), some in alarm, some connected.
//
// CApiStepSelectAll steps "select * from Tab_DevInfo" with the SQLite C API on its own
// connection: the least any refresh that looks at every unit can cost. MapRead is the map's one
// statement and the cells it builds (readSiteMap); MapRefresh adds what the window does with them:
// every cell's text rebuilt and every cell painted offscreen (the grid rendered into an image).
// The figure of interest is MapRefresh / CApiStepSelectAll (target: at most 2). The grid keeps a
// picture of each cell and draws a cell again only when what it shows changed, so MapRefresh (the
// data unchanged, as between most refreshes) copies every cell's picture; MapRefreshAllChanged is
// the worst case, every one of the 200 cells changed at every refresh and drawn again.
//
// Usage: site_map_bench [--bench-dir DIR] [Google Benchmark flags]. The database is a copy of the
// shipped one (Data/DataB_Monitor.db beside the program) in DIR, by default a temporary folder.
// Runs under QT_QPA_PLATFORM=offscreen when no platform is set.

#include "sites/site_map_grid.h"
#include "sites/site_map_state.h"
#include "store/database.h"
#include "store/store_keys.h"
#include "store/transaction.h"
#include "store/unit_statements.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

rm::Database *g_database = nullptr;
QString g_path;
rm::SiteMapGrid *g_grid = nullptr;

constexpr int Sites = 200;
constexpr int UnitsPerPort = 4; // 4 ports x 4 = 16 optical units a site

void die(const QString &why)
{
    std::fprintf(stderr, "benchmark setup failed: %s\n", qPrintable(why));
    std::exit(1);
}

void fill(rm::Database &db)
{
    rm::Transaction scope(db);
    for (int i = 0; i < Sites; ++i) {
        rm::UnitRecord site;
        site.devName = QStringLiteral("Site %1").arg(i);
        site.devNum = rm::siteNumberText(0x00B00000u + static_cast<quint32>(i));
        site.devType = QStringLiteral("Fiber optic local unit");
        site.ipAddress = QStringLiteral("10.2.%1.%2").arg(i / 200).arg(i % 200 + 1);
        site.ipPort = QStringLiteral("5000");
        site.col = i % rm::SiteMapColumns;
        site.row = i / rm::SiteMapColumns;
        site.subDevNum = QStringLiteral("00");
        if (!rm::insertUnit(db, site).ok())
            die(QStringLiteral("main unit"));
        for (int port = 1; port <= 4; ++port) {
            for (int k = 1; k <= UnitsPerPort; ++k) {
                rm::UnitRecord unit;
                unit.devName = site.devName;
                unit.devNum = site.devNum;
                unit.subDevNum = rm::deviceNumberText(static_cast<std::uint8_t>(16 * port + k));
                if (!rm::insertUnit(db, unit).ok())
                    die(QStringLiteral("optical unit"));
            }
        }
    }
    const auto run = [&](const char *sql) {
        if (auto done = db.exec(QString::fromLatin1(sql)); !done)
            die(done.error().text);
    };
    run("update Tab_DevInfo set Op1SubDevNum=4, Op2SubDevNum=4, Op3SubDevNum=4, Op4SubDevNum=4");
    // Every third site connected, every seventh with a remote unit in alarm, every eleventh with
    // its main unit in alarm.
    run("update Tab_DevInfo set ConnectStatus='Connected' where (cast(substr(DevNum, 7, 2) as integer) % 3) = 0");
    run("update Tab_DevInfo set AlarmStatus='Alarm' where SubDevNum='34' and rowid % 7 = 0");
    run("update Tab_DevInfo set AlarmStatus='Alarm' where SubDevNum='00' and rowid % 11 = 0");
    if (scope.commit())
        die(QStringLiteral("commit"));
}

void CApiStepSelectAll(benchmark::State &state)
{
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(g_path.toUtf8().constData(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        die(QStringLiteral("C API open"));
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection, "select * from Tab_DevInfo", -1, &statement, nullptr) != SQLITE_OK)
        die(QStringLiteral("C API prepare"));
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(statement);
    sqlite3_close(connection);
}

void MapRead(benchmark::State &state)
{
    int sites = 0;
    for (auto _ : state) {
        auto map = rm::readSiteMap(*g_database);
        if (!map)
            die(map.error().text);
        sites = map->siteCount;
        benchmark::DoNotOptimize(sites);
    }
    state.counters["sites"] = sites;
}

void MapRefresh(benchmark::State &state)
{
    QImage canvas(g_grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto map = rm::readSiteMap(*g_database);
        if (!map)
            die(map.error().text);
        g_grid->setSnapshot(*map);
        QPainter painter(&canvas);
        g_grid->render(&painter);
    }
}

// The same, with every cell's lamp changed at every refresh (every alarm raised or cleared, as
// when the link comes or goes and all lamps turn grey): each refresh reads the map, then gives the
// grid either what it read or the same with every alarm flag turned over, so that each of the 200
// cells is drawn again. (A changed name costs the layout of its text on top, as anywhere.)
void MapRefreshAllChanged(benchmark::State &state)
{
    auto first = rm::readSiteMap(*g_database);
    if (!first)
        die(first.error().text);
    rm::SiteMapSnapshot other = *first;
    for (auto &cell : other.cells) {
        if (cell)
            cell->alarm = !cell->alarm;
    }
    QImage canvas(g_grid->size(), QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    for (auto _ : state) {
        auto map = rm::readSiteMap(*g_database);
        if (!map)
            die(map.error().text);
        flip = !flip;
        g_grid->setSnapshot(flip ? other : *map);
        QPainter painter(&canvas);
        g_grid->render(&painter);
    }
}

// Rebuilding the cells from a snapshot read once, for the record.
void MapCellsOnly(benchmark::State &state)
{
    auto map = rm::readSiteMap(*g_database);
    if (!map)
        die(map.error().text);
    for (auto _ : state)
        g_grid->setSnapshot(*map);
}

// The paint alone, for the record: every cell of a grid whose cells are all occupied.
void MapPaintOnly(benchmark::State &state)
{
    QImage canvas(g_grid->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        g_grid->render(&painter);
    }
}

BENCHMARK(CApiStepSelectAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapRefreshAllChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapCellsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapPaintOnly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --bench-dir is ours; the rest goes to Google Benchmark.
    QString benchDir;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--bench-dir" && i + 1 < argc)
            benchDir = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    QApplication app(restCount, rest.data());

    QTemporaryDir temporary;
    const QString folder = benchDir.isEmpty() ? temporary.path() : benchDir + QStringLiteral("/site-map");
    QDir().mkpath(folder + QStringLiteral("/Data"));
    g_path = folder + QStringLiteral("/Data/DataB_Monitor.db");
    QFile::remove(g_path);
    QFile::remove(g_path + QStringLiteral("-wal"));
    QFile::remove(g_path + QStringLiteral("-shm"));
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/Data/DataB_Monitor.db");
    if (!QFile::copy(shipped, g_path))
        die(QStringLiteral("cannot copy ") + shipped);
    QFile(g_path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto opened = rm::Database::open(g_path);
    if (!opened)
        die(opened.error().text);
    std::unique_ptr<rm::Database> database = std::move(opened).value();
    g_database = database.get();
    fill(*g_database);

    rm::SiteMapGrid grid;
    grid.setNetworkLinkQuery([] { return true; });
    grid.resize(rm::SiteMapColumns * 131 + 4, rm::SiteMapRows * 34 + 4);
    grid.setSelectedCell(3, 2);
    auto map = rm::readSiteMap(*g_database);
    if (!map)
        die(map.error().text);
    grid.setSnapshot(*map);
    g_grid = &grid;

    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_grid = nullptr;
    g_database = nullptr;
    return 0;
}
