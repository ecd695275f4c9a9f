#include "store/alarm_summary.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"

namespace rm {

namespace {

// The summary of the alarm columns found at positions first .. first + 37 of `row`. Only text
// that is exactly "Alarm" counts: the comparison is done here, not in SQL, so it stays exact
// whatever collation a column is given.
QString summaryOfColumns(const Row &row, int first)
{
    for (int i = first; i < first + AlarmColumnCount; ++i) {
        const QVariant value = row.value(i);
        if (value.typeId() == QMetaType::QString && value.toString() == AlarmText)
            return QString(AlarmText);
    }
    return QString(NormalText);
}

struct StoredAlarms
{
    QString summary;     // of the alarm columns
    QString alarmStatus; // as stored now
};

// The summary and AlarmStatus only, not the whole unit row: this runs for every report and
// answer. The test is the one of summaryOfColumns: a column holding exactly the text "Alarm",
// compared byte for byte whatever collation the column has. The alarm columns have text affinity,
// so they hold text, NULL or (written by another program) a blob, and neither NULL nor a blob
// equals a text: one IN over the columns with the binary collation is that test, in one
// comparison per column (NULL, when no column matches and some are NULL, reads as 0).
DbResult<std::optional<StoredAlarms>> readAlarms(Database &database, const UnitKey &unit)
{
    // Built once from the schema constants: the same text every call, so prepared once.
    static const QString sql =
        QStringLiteral("select coalesce('%1' collate binary in (%2), 0), AlarmStatus from Tab_DevInfo "
                       "where DevNum=? and SubDevNum=?")
            .arg(QString(AlarmText), alarmColumnList());
    auto rows = database.exec(sql, {boundText(unit.devNum), boundText(unit.subDevNum)});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<StoredAlarms>();
    const Row &row = rows->at(0);
    const QString summary = row.value(0).toInt() != 0 ? QString(AlarmText) : QString(NormalText);
    return std::optional<StoredAlarms>(StoredAlarms{summary, row.value(1).toString()});
}

} // namespace

QString alarmSummary(const Row &unitRow)
{
    return summaryOfColumns(unitRow, FirstAlarmColumn);
}

DbResult<std::optional<QString>> unitAlarmSummary(Database &database, const UnitKey &unit)
{
    auto alarms = readAlarms(database, unit);
    if (!alarms)
        return alarms.error();
    if (!alarms.value())
        return std::optional<QString>();
    return std::optional<QString>(alarms.value()->summary);
}

DbResult<std::optional<QString>> updateAlarmSummary(Database &database, const UnitKey &unit)
{
    auto alarms = readAlarms(database, unit);
    if (!alarms)
        return alarms.error();
    if (!alarms.value())
        return std::optional<QString>();
    const QString &summary = alarms.value()->summary;
    // Unchanged summaries are not written again: one page write less per report.
    if (alarms.value()->alarmStatus != summary) {
        if (auto stored = setAlarmStatus(database, unit, summary); !stored)
            return stored.error();
    }
    return std::optional<QString>(summary);
}

} // namespace rm
