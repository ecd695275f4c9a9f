/*
 * Checks that a telephone number is an optional leading "+" followed only by ASCII digits, with at
 * least one digit and no more than MaxTelephoneNumberChars characters in all, and renders any
 * string with its control characters escaped so it can be shown on one line.
 */
#include "links/telephone_number.h"

namespace rm {

bool IsValidTelephoneNumber(const QString &number)
{
    if (number.isEmpty() || number.size() > MaxTelephoneNumberChars)
        return false;
    const qsizetype first = number.startsWith(QLatin1Char('+')) ? 1 : 0;
    // A lone "+" gives first == size == 1 and is refused, because it holds no digit.
    if (first == number.size())
        return false;
    for (qsizetype i = first; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString PrintableTelephoneNumber(const QString &number)
{
    QString shown;
    shown.reserve(number.size());
    for (const QChar c : number) {
        if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace rm
