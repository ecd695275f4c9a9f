#include "store/alarm_summary.h"

#include "store/store_schema.h"
#include "store/unit_statements.h"

namespace rm {

QString alarmSummary(const Row &unitRow)
{
    for (int i = FirstAlarmColumn; i < FirstAlarmColumn + AlarmColumnCount; ++i) {
        const QVariant value = unitRow.value(i);
        if (value.typeId() == QMetaType::QString && value.toString() == AlarmText)
            return QString(AlarmText);
    }
    return QString(NormalText);
}

DbResult<std::optional<QString>> updateAlarmSummary(Database &database, const UnitKey &unit)
{
    auto row = findUnit(database, unit);
    if (!row)
        return row.error();
    if (!row.value())
        return std::optional<QString>();
    const QString summary = alarmSummary(*row.value());
    // Unchanged summaries are not written again: one page write less per report.
    if (row.value()->text(u"AlarmStatus") != summary) {
        if (auto stored = setAlarmStatus(database, unit, summary); !stored)
            return stored.error();
    }
    return std::optional<QString>(summary);
}

} // namespace rm
