#include "records/report_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace rm {

namespace {

// The list's columns, in the order reportRowOf() reads them.
const QString SelectColumns = QStringLiteral(
    "ReportId, selectFlag, DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus, "
    "ReportTime");

DbError errorOf(const QSqlQuery &query, const QString &sql)
{
    return DbError{sql, query.lastError().text(), query.lastError().nativeErrorCode()};
}

// Prepares and runs `sql` forward only: nothing is cached row by row.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &bindings)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (qsizetype i = 0; i < bindings.size(); ++i)
        query.bindValue(int(i), bindings.at(i));
    return query.exec();
}

} // namespace

ReportCondition boundedCondition(const ReportCondition &condition, qint64 mark)
{
    return condition.and_(QStringLiteral("ReportId <= ?"), {mark});
}

QString reportSelectSql(const ReportCondition &bounded, bool newestFirst)
{
    return QStringLiteral("select ") + SelectColumns + QStringLiteral(" from AutoReportLog")
         + bounded.whereClause()
         + (newestFirst ? QStringLiteral(" order by ReportTime desc, ReportId desc")
                        : QStringLiteral(" order by ReportTime asc, ReportId asc"));
}

ReportRow reportRowOf(const QSqlQuery &query)
{
    ReportRow row;
    row.reportId = query.value(0).toLongLong();
    row.selectFlag = query.value(1).toLongLong() != 0;
    for (int column = 1; column < ReportColumnCount; ++column)
        row.texts[std::size_t(column)] = query.value(column + 1).toString();
    return row;
}

DbResult<ReportCounts> readReportCounts(const QSqlDatabase &connection,
                                        const ReportCondition &condition)
{
    const QString sql = QStringLiteral("select count(*), coalesce(max(ReportId), 0) from "
                                       "AutoReportLog")
                      + condition.whereClause();
    QSqlQuery query(connection);
    if (!run(query, sql, condition.bindings) || !query.next())
        return errorOf(query, sql);
    return ReportCounts{query.value(0).toLongLong(), query.value(1).toLongLong()};
}

DbResult<QList<ReportRow>> readReportPage(const QSqlDatabase &connection,
                                          const ReportCondition &condition, qint64 mark,
                                          qint64 total, qint64 offset, qint64 limit)
{
    QList<ReportRow> rows;
    offset = std::max<qint64>(offset, 0);
    limit = std::min(limit, total - offset);
    if (limit <= 0)
        return rows;
    // Skipping rows costs as many steps as rows skipped: count from the nearer end.
    const bool fromNewest = offset <= total - offset - limit;
    const qint64 skip = fromNewest ? offset : total - offset - limit;

    const ReportCondition bounded = boundedCondition(condition, mark);
    const QString sql = reportSelectSql(bounded, fromNewest) + QStringLiteral(" limit ? offset ?");
    QSqlQuery query(connection);
    if (!run(query, sql, bounded.bindings + QVariantList{limit, skip}))
        return errorOf(query, sql);
    rows.reserve(limit);
    while (query.next())
        rows.append(reportRowOf(query));
    if (query.lastError().isValid())
        return errorOf(query, sql);
    if (!fromNewest)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

DbResult<qint64> readReportPosition(const QSqlDatabase &connection,
                                    const ReportCondition &condition, qint64 mark,
                                    const ReportKey &key)
{
    const ReportCondition bounded = boundedCondition(condition, mark);
    {
        const ReportCondition held = bounded.and_(QStringLiteral("ReportId = ?"), {key.reportId});
        const QString sql = QStringLiteral("select ReportTime from AutoReportLog")
                          + held.whereClause();
        QSqlQuery query(connection);
        if (!run(query, sql, held.bindings))
            return errorOf(query, sql);
        if (!query.next())
            return qint64(-1);
        if (query.value(0).toString() != key.reportTime)
            return qint64(-1);
    }
    // Rows before it: newer, or as new with a larger ReportId. The range on ReportTime is what
    // lets the engine count along its index.
    const ReportCondition before = bounded.and_(
        QStringLiteral("ReportTime >= ? and not (ReportTime = ? and ReportId <= ?)"),
        {key.reportTime, key.reportTime, key.reportId});
    const QString sql = QStringLiteral("select count(*) from AutoReportLog") + before.whereClause();
    QSqlQuery query(connection);
    if (!run(query, sql, before.bindings) || !query.next())
        return errorOf(query, sql);
    return query.value(0).toLongLong();
}

} // namespace rm
