/*
 * Appends report rows to AutoReportLog through insert statements that carry several rows at once.
 * Both the single and the batched insert bind seven values per row, in column order, through
 * appendValues. Each then runs the statement from insertStatement whose VALUES list has exactly as
 * many groups as rows were bound. insertStatement builds those texts once, for 1 to
 * MaxReportsPerInsert rows, and hands out references to them.
 */
#include "store/report_log.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_keys.h"

#include <array>

namespace rm {

DbResult<qint64> insertReport(Database &database, const ReportRecord &report)
{
    // Converts the time to its stored text here; the three-argument overload does the insert.
    return insertReport(database, report, storedDateTimeText(report.reportTime));
}

namespace {

constexpr int ColumnsPerReport = 7;

// The statement for `rows` rows (1 to MaxReportsPerInsert), built once per count.
const QString &insertStatement(qsizetype rows)
{
    static const std::array<QString, MaxReportsPerInsert> statements = [] {
        std::array<QString, MaxReportsPerInsert> texts;
        QString values;
        for (qsizetype n = 1; n <= MaxReportsPerInsert; ++n) {
            // Each count's list extends the previous one, so after n passes the list holds n
            // groups of seven placeholders. For example, 3 rows give 21 placeholders.
            values += n == 1 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?)");
            texts[std::size_t(n - 1)] = QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, "
                                                       "ReportItem, AlarmItem, AlarmStatus, ReportTime) values ")
                                        + values;
        }
        return texts;
    }();
    // Indexes by rows - 1, so callers must keep rows within 1..MaxReportsPerInsert.
    return statements[std::size_t(rows - 1)];
}

// A row's values in the order of the statement's columns.
void appendValues(QVariantList &bindings, const ReportRecord &report, const QString &reportTimeText)
{
    bindings << boundText(report.devName) << boundText(report.devNum) << boundText(report.subDevNum)
             << boundText(report.reportItem) << boundText(report.alarmItem) << boundText(report.alarmStatus)
             << reportTimeText;
}

} // namespace

DbResult<qint64> insertReport(Database &database, const ReportRecord &report, const QString &reportTimeText)
{
    QVariantList bindings;
    bindings.reserve(ColumnsPerReport);
    appendValues(bindings, report, reportTimeText);
    auto inserted = database.exec(insertStatement(1), bindings);
    if (!inserted)
        return inserted.error();
    return inserted->lastInsertId.toLongLong();
}

DbResult<int> insertReports(Database &database, std::span<const ReportRecord> reports, const QString &reportTimeText)
{
    int inserted = 0;
    QVariantList bindings;
    while (!reports.empty()) {
        // Splits the reports into chunks of at most MaxReportsPerInsert. For example, 19 reports
        // run as statements of 8, 8 and 3 rows.
        const auto rows = std::min<std::size_t>(reports.size(), std::size_t(MaxReportsPerInsert));
        bindings.clear();
        bindings.reserve(qsizetype(rows) * ColumnsPerReport);
        for (const ReportRecord &report : reports.first(rows))
            appendValues(bindings, report, reportTimeText);
        auto done = database.exec(insertStatement(qsizetype(rows)), bindings);
        // An error ends the loop at once. Chunks that already ran are not undone here, and their
        // count is not returned.
        if (!done)
            return done.error();
        inserted += int(rows);
        reports = reports.subspan(rows);
    }
    return inserted;
}

} // namespace rm
