/*
 * Stamps log lines from the current local date and time, formatted by the system locale's short
 * date and long time formats.
 */
#include "links/link_report.h"

#include <QDateTime>
#include <QLocale>

namespace rm {

QString SystemLogStamp()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(now.time(), QLocale::LongFormat);
}

} // namespace rm
