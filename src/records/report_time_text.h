#pragma once
// Report times are stored as 'yyyy-MM-dd HH:mm:ss'; the list shows them in the system's short
// date and long time formats (without a time zone: the stored times are local and have none).

#include <QDateTime>
#include <QString>

namespace rm {

QString reportTimeText(const QString &stored);
// Stored text to a local date-time; invalid for text that is not a stored time.
QDateTime storedReportTime(const QString &stored);

} // namespace rm
