#pragma once
// VACUUM INTO of a database file: the yardstick of a start that compacts the file.

#include "bench_support.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace rm::bench {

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

// The iterations of a benchmark of VACUUM INTO of `databasePath` (registered with
// UseManualTime()); their median in milliseconds, also given as the counter median_ms.
inline double vacuumIntoMedianMs(benchmark::State &state, const QString &databasePath, bool sync)
{
    const double median =
        percentileOf(timedIterations(state, [&] { return vacuumIntoMs(databasePath, sync); }), 50);
    state.counters["median_ms"] = median;
    return median;
}

// The summary line of a start measured against VACUUM INTO of its database: the ratio and its
// limit (1.5 times).
inline void printStartAgainstVacuum(double startMs, double vacuumMs)
{
    const double ratio = vacuumMs > 0 ? startMs / vacuumMs : 0;
    std::printf("  start / VACUUM INTO = %.2f (limit <= 1.50: %s)\n", ratio, verdict(ratio > 0 && ratio <= 1.5));
}

} // namespace rm::bench
