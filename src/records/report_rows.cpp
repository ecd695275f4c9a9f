/*
 * Builds and runs the SQL behind the report list: the count with its mark, pages of rows, and the
 * index of a given row. Every read except the count goes through boundedCondition, so it sees only
 * rows up to the snapshot's mark, in the order reportSelectSql sets. readReportPage and
 * readReportPosition take the count and mark that readReportCounts returned. Errors come back as a
 * DbError built from the failing statement.
 */
#include "records/report_rows.h"

#include <QVariant>

#include <algorithm>

namespace rm {

namespace {

// The list's columns, in the order reportRowOf() reads them.
const QString SelectColumns = QStringLiteral(
    "ReportId, selectFlag, DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus, "
    "ReportTime");

// The statement's SQL, error text and native code are kept together for the caller.
DbError errorOf(const EngineStatement &statement)
{
    return DbError{statement.sql(), statement.error(), statement.nativeCode()};
}

} // namespace

ReportCondition boundedCondition(const ReportCondition &condition, qint64 mark)
{
    // The mark is bound as a parameter rather than written into the SQL text.
    return condition.and_(QStringLiteral("ReportId <= ?"), {mark});
}

QString reportSelectSql(const ReportCondition &bounded, bool newestFirst)
{
    // ReportId breaks ties between equal times, so the order is total and page boundaries do not
    // shift between reads.
    return QStringLiteral("select ") + SelectColumns + QStringLiteral(" from AutoReportLog")
         + bounded.whereClause()
         + (newestFirst ? QStringLiteral(" order by ReportTime desc, ReportId desc")
                        : QStringLiteral(" order by ReportTime asc, ReportId asc"));
}

ReportRow reportRowOf(const EngineStatement &statement)
{
    ReportRow row;
    row.reportId = statement.integer(0);
    row.selectFlag = statement.integer(1) != 0;
    // texts[0] stays empty because selectFlag stands for it. Text index c reads statement column c
    // + 1, since column 0 is ReportId.
    for (int column = 1; column < ReportColumnCount; ++column)
        row.texts[std::size_t(column)] = QString::fromUtf8(statement.text(column + 1));
    return row;
}

DbResult<ReportCounts> readReportCounts(const QSqlDatabase &connection,
                                        const ReportCondition &condition)
{
    // coalesce gives mark 0 for an empty list, where max() would be NULL.
    const QString sql = QStringLiteral("select count(*), coalesce(max(ReportId), 0) from "
                                       "AutoReportLog")
                      + condition.whereClause();
    EngineStatement statement(connection, sql, condition.bindings);
    if (!statement.next())
        return errorOf(statement);
    return ReportCounts{statement.integer(0), statement.integer(1)};
}

DbResult<QList<ReportRow>> readReportPage(const QSqlDatabase &connection,
                                          const ReportCondition &condition, qint64 mark,
                                          qint64 total, qint64 offset, qint64 limit)
{
    QList<ReportRow> rows;
    offset = std::max<qint64>(offset, 0);
    // The limit is cut to the rows left. For example, total 1000, offset 900 and limit 256 read
    // 100 rows.
    limit = std::min(limit, total - offset);
    if (limit <= 0)
        return rows;
    // Skipping rows costs as many steps as rows skipped: count from the nearer end.
    const bool fromNewest = offset <= total - offset - limit;
    const qint64 skip = fromNewest ? offset : total - offset - limit;

    const ReportCondition bounded = boundedCondition(condition, mark);
    const QString sql = reportSelectSql(bounded, fromNewest) + QStringLiteral(" limit ? offset ?");
    EngineStatement statement(connection, sql, bounded.bindings + QVariantList{limit, skip});
    rows.reserve(limit);
    while (statement.next())
        rows.append(reportRowOf(statement));
    // A read that ends in error returns that error, even when some rows came before it.
    if (statement.failed())
        return errorOf(statement);
    // Rows read oldest first are reversed into the list's newest-first order.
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
        // First the code checks that the key's row is in the bounded list with the same time. A
        // row past the mark, or whose time differs, counts as not held.
        const ReportCondition held = bounded.and_(QStringLiteral("ReportId = ?"), {key.reportId});
        const QString sql = QStringLiteral("select ReportTime from AutoReportLog")
                          + held.whereClause();
        EngineStatement statement(connection, sql, held.bindings);
        // No row and no error means the list does not hold the key, so -1 is returned.
        if (!statement.next())
            return statement.failed() ? DbResult<qint64>(errorOf(statement)) : DbResult<qint64>(qint64(-1));
        if (QString::fromUtf8(statement.text(0)) != key.reportTime)
            return qint64(-1);
    }
    // Rows before it: newer, or as new with a larger ReportId. The range on ReportTime is what
    // lets the engine count along its index.
    const ReportCondition before = bounded.and_(
        QStringLiteral("ReportTime >= ? and not (ReportTime = ? and ReportId <= ?)"),
        {key.reportTime, key.reportTime, key.reportId});
    // The count of rows ahead of the key is its zero-based index. For example, two newer rows give
    // 2.
    const QString sql = QStringLiteral("select count(*) from AutoReportLog") + before.whereClause();
    EngineStatement statement(connection, sql, before.bindings);
    if (!statement.next())
        return errorOf(statement);
    return statement.integer(0);
}

} // namespace rm
