#pragma once
// Rows of AutoReportLog, one per report item received from a unit.

#include "store/db_result.h"

#include <QDateTime>
#include <QString>

#include <span>

namespace rm {

class Database;

struct ReportRecord
{
    QString devName; // from the unit's Tab_DevInfo row; empty when the unit has none
    QString devNum;
    QString subDevNum;
    QString reportItem;   // "Alarm reporting", "site reported", ... or empty
    QString alarmItem;    // the alarm's ParamName for alarm items, else empty
    QString alarmStatus;  // "Alarm"/"Normal" for alarm items, "Successfully" for other reports
    QDateTime reportTime; // local time of reception, stored to the second
};

// Appends the row; gives its ReportId.
DbResult<qint64> insertReport(Database &database, const ReportRecord &report);
// The same with the stored text of report.reportTime (storedDateTimeText) given: the rows of one
// report share their time, which is then converted once.
DbResult<qint64> insertReport(Database &database, const ReportRecord &report, const QString &reportTimeText);
// Appends the rows in their order, all with the time reportTimeText, by as few statements as
// their number allows (one for up to MaxReportsPerInsert): what one statement costs the engine
// beyond its rows (the ReportId counter read and written, the statement's own start and end) is
// then paid once per report, not per row. Either all rows are stored or, on an error, none of
// the statement that failed; run it inside a transaction scope to keep all or none.
DbResult<int> insertReports(Database &database, std::span<const ReportRecord> reports, const QString &reportTimeText);
inline constexpr qsizetype MaxReportsPerInsert = 8;

} // namespace rm
