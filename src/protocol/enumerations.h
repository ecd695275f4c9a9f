#pragma once
// The enumerations of the station: the items of every list editor of the parameter pages, and the
// mapping between an item and the number an object carries. This is the one place these lists
// live; the list editors of the windows read their items from here.
//
// All lists but CB_Frequency are fixed. CB_Frequency is the channel list of the current frequency
// initial parameters (see channel_list.h); it changes at run time, so its owner (the main window's
// selection state) passes its current items in wherever a mapping needs them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace rm {

enum class EnumList {
    CB_Switch,        // "OFF", "ON"
    CB_AlarmStatus0,  // "Normal", "Alarm" (read-only list of the alarm page)
    CB_0003,          // device category
    CB_PS0138,        // transport protocol
    CB_Cm0140,        // report communication mode
    CB_Cm0142,        // communication mode
    CB_Alrsc0A27,     // alarm delay
    CB_0BEF,          // work mode
    CB_Frequency,     // computed channel list (not fixed)
    CB_Gsmfre,        // fixed channel tables, a heading row first
    CB_Dcsfre,
    CB_Wcdmafre,
};

// The name of the list as the edit repository calls it ("CB_Switch", ...).
QString EnumListName(EnumList list);

// The items of a fixed list. For CB_Frequency it gives the list as it is at start (its single
// heading item, FrequencyListAtStart()).
const QStringList &EnumItems(EnumList list);

// The items of `list`, with `frequencyChannels` standing for CB_Frequency.
const QStringList &EnumItems(EnumList list, const QStringList &frequencyChannels);

// The channel tables (CB_Frequency, CB_Gsmfre, CB_Dcsfre, CB_Wcdmafre) begin with a heading row
// ("CH-NO ...") that names no channel: it cannot be chosen, and it carries no number.
bool EnumListHasHeading(EnumList list);

// The list whose number<->text mapping the value codec applies to an object code (encoding and
// decoding), std::nullopt for a code without one. 0x0A10 is not here: its value is a frequency
// derived from the channel position (FrequencyFromChannelItem).
std::optional<EnumList> CodecListForCode(std::uint16_t code);

// The list editor the "Set value" column offers for an object code, std::nullopt for the plain
// text editor. Same as CodecListForCode plus 0x0A10 and 0x0A11 (CB_Frequency).
std::optional<EnumList> EditorListForCode(std::uint16_t code);

// The number an object carries for `text`, as decimal text; "-1" when the code has no list.
// A text outside the list gives the list's offset minus 1 (0 for 0x0003, -2 for 0x0410, -1 for
// the CB_Switch codes), and -1 for 0x0A27.
QString EnumTextToNumber(std::uint16_t code, const QString &text,
                         const QStringList &frequencyChannels);
QString EnumTextToNumber(std::uint16_t code, const QString &text);

// The text for a received number `value` of an object with a list. Fallbacks: item 0 where the
// list names one; otherwise (0x0003, the channel lists) a number without item shows as the
// number in decimal. std::nullopt when the code has no list.
std::optional<QString> EnumNumberToText(std::uint16_t code, std::int64_t value,
                                        const QStringList &frequencyChannels);
std::optional<QString> EnumNumberToText(std::uint16_t code, std::int64_t value);

// Object 0x0A10/0x0A11: the uplink and downlink frequency in hertz for the channel list item at
// `position` (position 1 is channel 0): position * 100000 + 702900000 and + 757900000.
std::int64_t UplinkFrequencyForItem(int position);
std::int64_t DownlinkFrequencyForItem(int position);

// The CB_Frequency item index a received 0x0A10 value (hertz, unsigned 32-bit) stands for:
// (value - 703000000) / 100000, the fraction dropped toward zero, + 1. It may lie outside the list.
std::int64_t ChannelItemForUplinkFrequency(std::uint32_t hertz);

} // namespace rm
