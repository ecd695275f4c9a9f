/*
 * Drops key presses whose first typed character is not a digit, the dot or one of four control
 * codes; returning true from eventFilter() swallows the event before the watched box sees it.
 */
#include "config/frequency_key_filter.h"

#include <QEvent>
#include <QKeyEvent>

namespace rm {

bool frequencyKeyPasses(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QChar c = text.at(0);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c.unicode() == 8
           || c.unicode() == 13 || c.unicode() == 3 || c.unicode() == 22;
}

bool FrequencyKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !frequencyKeyPasses(static_cast<QKeyEvent *>(event)->text()))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace rm
