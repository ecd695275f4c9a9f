#pragma once
// Storing an edit of the received reports list: one cell of one AutoReportLog row, found by its
// ReportId. The column comes from the list's fixed columns (report_columns.h), the value is
// bound. A read-only user changes nothing: the write is refused here, whatever the view offered.
//
// Thread: the thread of `database` (the GUI thread).

#include "records/report_columns.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace rm {

class Database;

// std::nullopt when stored; otherwise why not, fit to be shown.
std::optional<QString> storeReportCell(Database &database, const QString &role, qint64 reportId,
                                       ReportColumn column, const QVariant &value);

} // namespace rm
