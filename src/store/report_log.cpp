#include "store/report_log.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_keys.h"

namespace rm {

DbResult<qint64> insertReport(Database &database, const ReportRecord &report)
{
    return insertReport(database, report, storedDateTimeText(report.reportTime));
}

DbResult<qint64> insertReport(Database &database, const ReportRecord &report, const QString &reportTimeText)
{
    auto inserted = database.exec(
        QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, AlarmItem, "
                       "AlarmStatus, ReportTime) values (?, ?, ?, ?, ?, ?, ?)"),
        {boundText(report.devName), boundText(report.devNum), boundText(report.subDevNum),
         boundText(report.reportItem), boundText(report.alarmItem), boundText(report.alarmStatus),
         reportTimeText});
    if (!inserted)
        return inserted.error();
    return inserted->lastInsertId.toLongLong();
}

} // namespace rm
