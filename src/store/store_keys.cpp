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
    return dateTime.toLocalTime().toString(QLatin1StringView(StoredDateTimeFormat));
}

QDateTime dateTimeFromStoredText(const QString &text)
{
    return QDateTime::fromString(text, QLatin1StringView(StoredDateTimeFormat));
}

} // namespace rm
