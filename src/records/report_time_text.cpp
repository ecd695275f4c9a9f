/*
 * Turns stored report times into display text in the system locale's formats. When the stored text
 * does not parse, it is returned unchanged.
 */
#include "records/report_time_text.h"

#include "records/report_filter.h"

#include <QLocale>
#include <QRegularExpression>

namespace rm {

namespace {

QString displayFormat()
{
    const QLocale locale = QLocale::system();
    QString time = locale.timeFormat(QLocale::LongFormat);
    // A run of 't' (the time zone) is removed together with the blanks around it, leaving one
    // space.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    time.replace(zone, QStringLiteral(" "));
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
}

} // namespace

QDateTime storedReportTime(const QString &stored)
{
    return QDateTime::fromString(stored, StoredTimeFormat);
}

QString reportTimeText(const QString &stored)
{
    // The format is built once, on first use, and kept for the rest of the process.
    static const QString format = displayFormat();
    const QDateTime time = storedReportTime(stored);
    return time.isValid() ? QLocale::system().toString(time, format) : stored;
}

} // namespace rm
