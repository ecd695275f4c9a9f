#include "store/store_keys.h"

namespace rm {

namespace {

QString upperHex(quint64 value, int digits)
{
    return QString::number(value, 16).rightJustified(digits, u'0').toUpper();
}

} // namespace

QString siteNumberText(std::uint32_t siteNumber)
{
    return upperHex(siteNumber, 8);
}

QString deviceNumberText(std::uint8_t deviceNumber)
{
    return upperHex(deviceNumber, 2);
}

QString objectCodeText(std::uint16_t code)
{
    return upperHex(code, 4);
}

QString storedDateTimeText(const QDateTime &dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    const QDate day = local.date();
    const QTime time = local.time();
    if (!day.isValid() || !time.isValid() || day.year() < 0 || day.year() > 9999)
        return local.toString(QLatin1StringView(StoredDateTimeFormat));
    // The format written out by hand: every report row stores one, and the formatter of dates
    // (locale, calendar, format parsed each time) costs more than the rest of the row's text.
    char16_t text[19];
    const auto digits = [&text](int at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    digits(0, day.year(), 4);
    text[4] = u'-';
    digits(5, day.month(), 2);
    text[7] = u'-';
    digits(8, day.day(), 2);
    text[10] = u' ';
    digits(11, time.hour(), 2);
    text[13] = u':';
    digits(14, time.minute(), 2);
    text[16] = u':';
    digits(17, time.second(), 2);
    return QString(reinterpret_cast<const QChar *>(text), 19);
}

QDateTime dateTimeFromStoredText(const QString &text)
{
    return QDateTime::fromString(text, QLatin1StringView(StoredDateTimeFormat));
}

} // namespace rm
