#pragma once
// Reading the received reports for the list, a page at a time.
//
// A list is a snapshot: its number of rows and its mark, the largest ReportId it holds, are read
// by one statement. Every later read of the same list adds "ReportId <= mark", so reports that
// arrive meanwhile shift no row; they show at the next snapshot. Rows are in the list's order,
// newest first: ReportTime descending, then ReportId descending.
//
// Thread: the functions use the connection given, on the thread that opened it.

#include "records/report_columns.h"
#include "records/report_filter.h"
#include "store/db_result.h"
#include "store/engine_statement.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <array>

namespace rm {

struct ReportRow
{
    qint64 reportId = 0;
    bool selectFlag = false;
    // Stored texts by ReportColumn (the Option entry stays empty: see selectFlag).
    std::array<QString, ReportColumnCount> texts;

    const QString &text(ReportColumn column) const
    {
        return texts[static_cast<std::size_t>(column)];
    }
};

// Where a row stands in the list's order.
struct ReportKey
{
    QString reportTime;
    qint64 reportId = 0;
};

struct ReportCounts
{
    qint64 count = 0;
    qint64 mark = 0; // largest ReportId of the list; 0 when it is empty
};

// "select <the list's columns> from AutoReportLog where <condition> and ReportId <= ?
//  order by ...": the statement that reads a list, newest first (or oldest first).
ReportCondition boundedCondition(const ReportCondition &condition, qint64 mark);
QString reportSelectSql(const ReportCondition &bounded, bool newestFirst);
// The current row of a reportSelectSql() statement.
ReportRow reportRowOf(const EngineStatement &statement);

DbResult<ReportCounts> readReportCounts(const QSqlDatabase &connection,
                                        const ReportCondition &condition);

// Rows [offset, offset + limit) of the list bounded by `mark` that holds `total` rows. A page in
// the older half is read from the oldest end, so the last page costs what the first does.
DbResult<QList<ReportRow>> readReportPage(const QSqlDatabase &connection,
                                          const ReportCondition &condition, qint64 mark,
                                          qint64 total, qint64 offset, qint64 limit);

// The row's index in the list bounded by `mark`; -1 when the list does not hold it.
DbResult<qint64> readReportPosition(const QSqlDatabase &connection,
                                    const ReportCondition &condition, qint64 mark,
                                    const ReportKey &key);

} // namespace rm
