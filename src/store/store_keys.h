#pragma once
// The key texts of the database and the date-time text it stores.
//
// A site number is stored as 8 upper-case hexadecimal digits (DevNum: 0x0000ABCD is "0000ABCD",
// leading zeros kept), a device number as 2 (SubDevNum: 0x21 is "21"), an object code as 4
// (ParamCode: "0A16"). Lookups ignore letter case; the station writes upper case.

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace rm {

QString siteNumberText(std::uint32_t siteNumber);
QString deviceNumberText(std::uint8_t deviceNumber);
QString objectCodeText(std::uint16_t code);

// The key of one unit: its site number and device number texts.
struct UnitKey
{
    QString devNum;
    QString subDevNum;

    static UnitKey of(std::uint32_t siteNumber, std::uint8_t deviceNumber)
    {
        return {siteNumberText(siteNumber), deviceNumberText(deviceNumber)};
    }
    friend bool operator==(const UnitKey &, const UnitKey &) = default;
};

// Date-times are stored as local time in ISO text, so that text order is time order and range
// queries work: "yyyy-MM-dd HH:mm:ss".
inline constexpr char StoredDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
QString storedDateTimeText(const QDateTime &dateTime);
// An invalid QDateTime when the text is not in the stored form.
QDateTime dateTimeFromStoredText(const QString &text);

} // namespace rm
