#pragma once
// The large data folder of the start-up benchmarks (startup_bench, window_bench): 200 sites
// with 16 remote units each (3,400 units with their parameter rows) and 1,000,000 report rows,
// made once in the bench folder and reused; and VACUUM INTO of its database, the yardstick of a
// start that compacts the file.

#include "bench_support.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace rm::bench {

struct StartupFolder
{
    static constexpr int Sites = 200;
    static constexpr int RemoteUnits = 16;
    static constexpr int ReportRows = 1000000;
    static constexpr std::uint32_t FirstSite = 0x00D00001;

    QString root;
    QString databasePath() const { return root + QStringLiteral("/Data/DataB_Monitor.db"); }
};

// The folder under `benchDir`, made when it is not there yet (a marker file tells it is complete).
inline StartupFolder makeStartupFolder(const QString &benchDir)
{
    StartupFolder folder{QDir(benchDir).filePath(QStringLiteral("startup-large"))};
    const QString marker = folder.root + QStringLiteral("/complete");
    if (QFileInfo::exists(marker))
        return folder;
    std::fprintf(stderr, "making %s: %d sites with %d remote units, %d report rows...\n", qPrintable(folder.root),
                 StartupFolder::Sites, StartupFolder::RemoteUnits, StartupFolder::ReportRows);
    makeDataFolder(benchDir, QStringLiteral("startup-large"), StartupFolder::FirstSite, StartupFolder::Sites,
                   StartupFolder::RemoteUnits);
    auto opened = rm::Database::open(folder.databasePath());
    if (!opened)
        die(opened.error().text);
    std::unique_ptr<rm::Database> database = std::move(opened).value();
    rm::Database &db = *database;
    auto scope = std::make_unique<rm::Transaction>(db);
    // Reports spread over the sites and a year, the way a busy station collects them.
    auto inserted = db.exec(QStringLiteral(
        "with recursive n(k) as (select 0 union all select k + 1 from n where k + 1 < ?) "
        "insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus, ReportTime) "
        "select 'BenchSite' || (k % ?), printf('%08X', ? + k % ?), '00', 'Alarm reporting', 'Power amplifier alarm', "
        "case k % 2 when 0 then 'Alarm' else 'Normal' end, "
        "datetime('2024-01-01 00:00:00', '+' || (k * 31) || ' seconds') from n"),
        {StartupFolder::ReportRows, StartupFolder::Sites, StartupFolder::FirstSite, StartupFolder::Sites});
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

// VACUUM INTO of `databasePath` into a scratch copy, in milliseconds. VACUUM INTO writes its copy
// without syncing it; with `sync` the copy is then flushed to the disk as a compaction must before
// it replaces the database.
inline double vacuumIntoMs(const QString &databasePath, bool sync)
{
    const QString target = databasePath + QStringLiteral(".vacuum-bench");
    QFile::remove(target);
    QElapsedTimer clock;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vacuum-bench"));
        db.setDatabaseName(databasePath);
        clock.start();
        if (!db.open())
            die(QStringLiteral("cannot open the database"));
        QSqlQuery query(db);
        query.prepare(QStringLiteral("VACUUM INTO ?"));
        query.addBindValue(target);
        if (!query.exec())
            die(QStringLiteral("VACUUM INTO failed"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("vacuum-bench"));
    if (sync) {
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0)
            die(QStringLiteral("cannot sync the copy"));
        ::close(fd);
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QFile::remove(target);
    return ms;
}

} // namespace rm::bench
