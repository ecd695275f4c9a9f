#include "protocol/enumerations.h"

#include "protocol/channel_list.h"
#include "protocol/object_codes.h"

namespace rm {

namespace {

// One row of a fixed channel table: "CH", three digits, three blanks, the uplink frequency with
// one decimal, five blanks, the downlink frequency with one decimal, one trailing blank. The
// frequencies are counted in tenths of MHz so that no binary fraction creeps into the text.
QString fixedChannelRow(int channel, int uplinkTenths, int downlinkTenths)
{
    const auto mhz = [](int tenths) {
        return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    };
    return QStringLiteral("CH%1   %2     %3 ")
        .arg(channel, 3, 10, QLatin1Char('0'))
        .arg(mhz(uplinkTenths), mhz(downlinkTenths));
}

QStringList fixedChannelTable(const QString &heading, int lastChannel, int uplinkStartTenths,
                              int downlinkStartTenths)
{
    QStringList items;
    items.reserve(lastChannel + 2);
    items << heading;
    for (int ch = 0; ch <= lastChannel; ++ch)
        items << fixedChannelRow(ch, uplinkStartTenths + ch, downlinkStartTenths + ch);
    return items;
}

// The number an object carries is the item's position plus this offset (see the tables of
// numberFor/textFor). 0x0A27 has its own table.
enum class Mapping {
    PositionPlusOne,           // 0x0003 (no item: number in decimal), 0x0138 (0: empty)
    Position,                  // fallback item 0
    ChannelPositionMinusOne,   // heading first; number in decimal when there is no item
    AlarmDelay,                // 0x0A27
    PositionPlusTwo,           // 0x0BEF
};

struct CodeList {
    EnumList list;
    Mapping mapping;
    bool encoded;   // false: the set command never encodes this code from its text
};

std::optional<CodeList> codeList(std::uint16_t code)
{
    code &= 0x0FFF;
    if (code == 0x0003)
        return CodeList{EnumList::CB_0003, Mapping::PositionPlusOne, true};
    if (code == 0x0138)
        return CodeList{EnumList::CB_PS0138, Mapping::PositionPlusOne, true};
    if (code == 0x0140)
        return CodeList{EnumList::CB_Cm0140, Mapping::Position, true};
    if (code == 0x0142)
        return CodeList{EnumList::CB_Cm0142, Mapping::Position, true};
    // Alarm enables and alarm statuses: the set command sends the AlarmEnable column instead.
    if (code >= 0x0201 && code <= 0x02FF)
        return CodeList{EnumList::CB_Switch, Mapping::Position, false};
    if (code >= 0x0301 && code <= 0x03FF)
        return CodeList{EnumList::CB_AlarmStatus0, Mapping::Position, false};
    if ((code >= 0x0401 && code <= 0x0409) || code == 0x0BE0 || (code >= 0x0BEA && code <= 0x0BEE)
        || code == 0x0C8E || code == 0x0C9D)
        return CodeList{EnumList::CB_Switch, Mapping::Position, true};
    if (code >= 0x0410 && code <= 0x042F)
        return CodeList{EnumList::CB_Frequency, Mapping::ChannelPositionMinusOne, true};
    if (code == 0x0430)
        return CodeList{EnumList::CB_Gsmfre, Mapping::ChannelPositionMinusOne, true};
    if (code == 0x0434)
        return CodeList{EnumList::CB_Dcsfre, Mapping::ChannelPositionMinusOne, true};
    if (code == 0x0436)
        return CodeList{EnumList::CB_Wcdmafre, Mapping::ChannelPositionMinusOne, true};
    if (code == 0x0A27)
        return CodeList{EnumList::CB_Alrsc0A27, Mapping::AlarmDelay, true};
    if (code == 0x0BEF)
        return CodeList{EnumList::CB_0BEF, Mapping::PositionPlusTwo, true};
    return std::nullopt;
}

bool within(const QStringList &items, std::int64_t index)
{
    return index >= 0 && index < items.size();
}

QString itemOr(const QStringList &items, std::int64_t index, const QString &fallback)
{
    return within(items, index) ? items.at(static_cast<qsizetype>(index)) : fallback;
}

QString firstItem(const QStringList &items) { return items.isEmpty() ? QString() : items.first(); }

} // namespace

QString EnumListName(EnumList list)
{
    switch (list) {
    case EnumList::CB_Switch: return QStringLiteral("CB_Switch");
    case EnumList::CB_AlarmStatus0: return QStringLiteral("CB_AlarmStatus0");
    case EnumList::CB_0003: return QStringLiteral("CB_0003");
    case EnumList::CB_PS0138: return QStringLiteral("CB_PS0138");
    case EnumList::CB_Cm0140: return QStringLiteral("CB_Cm0140");
    case EnumList::CB_Cm0142: return QStringLiteral("CB_Cm0142");
    case EnumList::CB_Alrsc0A27: return QStringLiteral("CB_Alrsc0A27");
    case EnumList::CB_0BEF: return QStringLiteral("CB_0BEF");
    case EnumList::CB_Frequency: return QStringLiteral("CB_Frequency");
    case EnumList::CB_Gsmfre: return QStringLiteral("CB_Gsmfre");
    case EnumList::CB_Dcsfre: return QStringLiteral("CB_Dcsfre");
    case EnumList::CB_Wcdmafre: return QStringLiteral("CB_Wcdmafre");
    }
    return {};
}

const QStringList &EnumItems(EnumList list)
{
    return EnumItems(list, FrequencyListAtStart());
}

const QStringList &EnumItems(EnumList list, const QStringList &frequencyChannels)
{
    // Immutable tables, built once on first use (thread-safe static initialisation).
    static const QStringList switchItems{QStringLiteral("OFF"), QStringLiteral("ON")};
    static const QStringList alarmStatusItems{QStringLiteral("Normal"), QStringLiteral("Alarm")};
    static const QStringList deviceCategoryItems{
        QStringLiteral("Band selective repeater"),
        QStringLiteral("Channel selective repeater "),
        QStringLiteral("Fiber optic Wired coupling local unit"),
        QStringLiteral("Fiber optic Wireless coupling local unit"),
        QStringLiteral("Fiber optic broadband remot unit"),
        QStringLiteral("Fiber optic frequency-selecting remot unit"),
        QStringLiteral("Trunk amplifier"),
    };
    static const QStringList transportItems{QStringLiteral("IP+UDP"), QStringLiteral("IP+TCP")};
    static const QStringList reportModeItems{QStringLiteral("RS232 Local"), QStringLiteral("SMS Remote"),
                                             QStringLiteral("GPRS"), QStringLiteral("Ethernet")};
    static const QStringList commModeItems{QStringLiteral("Local RS232"), QStringLiteral("SMS Remote"),
                                           QStringLiteral("GPRS"), QStringLiteral("Ethernet")};
    static const QStringList alarmDelayItems{QStringLiteral("Alarm Delay 225s"),
                                             QStringLiteral("Alarm Delay 75s"),
                                             QStringLiteral("Alarm Delay 25s")};
    static const QStringList workModeItems{QStringLiteral("WideBand Modle"),
                                           QStringLiteral("Channel Modle")};
    // GSM 885.0-915.0 / 930.0-960.0, DCS 1710.0-1785.0 / 1805.0-1880.0,
    // WCDMA 1920.0-1980.0 / 2110.0-2170.0 MHz, steps of 0.1 MHz.
    static const QStringList gsmItems = fixedChannelTable(
        QStringLiteral("CH-NO   Uplink    Downlink"), 300, 8850, 9300);
    static const QStringList dcsItems = fixedChannelTable(
        QStringLiteral("CH-NO   Uplink      Downlink"), 750, 17100, 18050);
    static const QStringList wcdmaItems = fixedChannelTable(
        QStringLiteral("CH-NO   Uplink     Downlink"), 600, 19200, 21100);

    switch (list) {
    case EnumList::CB_Switch: return switchItems;
    case EnumList::CB_AlarmStatus0: return alarmStatusItems;
    case EnumList::CB_0003: return deviceCategoryItems;
    case EnumList::CB_PS0138: return transportItems;
    case EnumList::CB_Cm0140: return reportModeItems;
    case EnumList::CB_Cm0142: return commModeItems;
    case EnumList::CB_Alrsc0A27: return alarmDelayItems;
    case EnumList::CB_0BEF: return workModeItems;
    case EnumList::CB_Frequency: return frequencyChannels;
    case EnumList::CB_Gsmfre: return gsmItems;
    case EnumList::CB_Dcsfre: return dcsItems;
    case EnumList::CB_Wcdmafre: return wcdmaItems;
    }
    return switchItems;
}

bool EnumListHasHeading(EnumList list)
{
    return list == EnumList::CB_Frequency || list == EnumList::CB_Gsmfre || list == EnumList::CB_Dcsfre
           || list == EnumList::CB_Wcdmafre;
}

std::optional<EnumList> CodecListForCode(std::uint16_t code)
{
    if (const auto entry = codeList(code))
        return entry->list;
    return std::nullopt;
}

std::optional<EnumList> EditorListForCode(std::uint16_t code)
{
    code &= 0x0FFF;
    if (code == FrequencyCode || code == DownlinkFrequencyCode)
        return EnumList::CB_Frequency;
    // The alarm statuses are shown on the alarm page, never edited through a list.
    if (code >= 0x0301 && code <= 0x03FF)
        return std::nullopt;
    return CodecListForCode(code);
}

QString EnumTextToNumber(std::uint16_t code, const QString &text)
{
    return EnumTextToNumber(code, text, FrequencyListAtStart());
}

QString EnumTextToNumber(std::uint16_t code, const QString &text,
                         const QStringList &frequencyChannels)
{
    const auto entry = codeList(code);
    if (!entry || !entry->encoded)
        return QStringLiteral("-1");
    // Exact match: several items differ only in a trailing blank or one word.
    const qsizetype position = EnumItems(entry->list, frequencyChannels).indexOf(text);
    switch (entry->mapping) {
    case Mapping::PositionPlusOne: return QString::number(position + 1);
    case Mapping::Position: return QString::number(position);
    case Mapping::ChannelPositionMinusOne: return QString::number(position - 1);
    case Mapping::PositionPlusTwo: return QString::number(position + 2);
    case Mapping::AlarmDelay: {
        static constexpr int delays[] = {1, 3, 9};
        return QString::number(position >= 0 && position < 3 ? delays[position] : -1);
    }
    }
    return QStringLiteral("-1");
}

std::optional<QString> EnumNumberToText(std::uint16_t code, std::int64_t value)
{
    return EnumNumberToText(code, value, FrequencyListAtStart());
}

std::optional<QString> EnumNumberToText(std::uint16_t code, std::int64_t value,
                                        const QStringList &frequencyChannels)
{
    const auto entry = codeList(code);
    if (!entry)
        return std::nullopt;
    const QStringList &items = EnumItems(entry->list, frequencyChannels);
    switch (entry->mapping) {
    case Mapping::PositionPlusOne:
        if (entry->list == EnumList::CB_PS0138)
            return value == 0 ? QString() : itemOr(items, value - 1, firstItem(items));
        // 0x0003 names no fallback item: a category the list does not know shows as its number.
        return itemOr(items, value - 1, QString::number(value));
    case Mapping::Position:
        return itemOr(items, value, firstItem(items));
    case Mapping::ChannelPositionMinusOne:
        // A channel the list does not hold (or a list not built yet) shows as its number.
        return itemOr(items, value + 1, QString::number(value));
    case Mapping::AlarmDelay:
        if (value == 0)
            return QString();
        if (value == 1)
            return itemOr(items, 0, QString());
        return itemOr(items, value == 3 ? 1 : 2, QString());
    case Mapping::PositionPlusTwo:
        return itemOr(items, value - 2, firstItem(items));
    }
    return std::nullopt;
}

std::int64_t UplinkFrequencyForItem(int position)
{
    return std::int64_t{position} * 100000 + 702900000;
}

std::int64_t DownlinkFrequencyForItem(int position)
{
    return std::int64_t{position} * 100000 + 757900000;
}

std::int64_t ChannelItemForUplinkFrequency(std::uint32_t hertz)
{
    // C++ integer division drops the fraction toward zero, as the mapping asks.
    return (std::int64_t{hertz} - 703000000) / 100000 + 1;
}

} // namespace rm
