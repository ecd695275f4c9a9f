/*
 * Stores one in-place edit of the reports list into AutoReportLog. It returns nullopt on success,
 * or else the text to show the user.
 */
#include "records/report_edits.h"

#include "store/bound_text.h"
#include "store/database.h"

#include <QCoreApplication>

namespace rm {

std::optional<QString> storeReportCell(Database &database, const QString &role, qint64 reportId,
                                       ReportColumn column, const QVariant &value)
{
    if (role == ReadOnlyUserRole)
        return QCoreApplication::translate("rm", "A read-only user cannot change the reports!");
    const ReportColumnInfo &info = reportColumn(column);
    if (!info.editable)
        return QCoreApplication::translate("rm", "The column \"%1\" cannot be changed.")
            .arg(info.caption);

    // The Option column is stored as 0 or 1 for any number that arrives; every other column goes
    // through boundText.
    const QVariant bound = column == ReportColumn::Option ? QVariant(value.toInt() != 0 ? 1 : 0)
                                                          : boundText(value.toString());
    // Only the column name comes from the fixed column table; the value and the id are bound
    // parameters.
    const auto changed = database.exec(QStringLiteral("update AutoReportLog set ") + info.column
                                           + QStringLiteral(" = ? where ReportId = ?"),
                                       {bound, reportId});
    if (!changed)
        return QCoreApplication::translate("rm", "The change could not be stored: %1")
            .arg(changed.error().text);
    // Zero rows changed means no report has this id any more, so the edit counts as not stored.
    if (changed->rowsAffected == 0)
        return QCoreApplication::translate("rm", "The report no longer exists; the change was "
                                                 "not stored.");
    return std::nullopt;
}

} // namespace rm
