/*
 * Maps a row's stored ParamCode, data type, scale and unit to editing choices. Codes are read as
 * hexadecimal and looked up with EditorListForCode, and the plain editor's lengths come from a
 * fixed table of data types.
 */
#include "config/set_value_rules.h"

#include "protocol/codec_error.h"
#include "protocol/hex_text.h"

#include <array>

namespace rm {

namespace {

// Blank text, or text that HexTextToInt rejects with a CodecError, yields no code; a parsed value
// is cast to 16 bits.
std::optional<std::uint16_t> codeOf(const QString &paramCode)
{
    if (paramCode.trimmed().isEmpty())
        return std::nullopt;
    try {
        return static_cast<std::uint16_t>(HexTextToInt(paramCode.trimmed()));
    } catch (const CodecError &) {
        return std::nullopt;
    }
}

struct LengthRow {
    const char *dataType;
    int scaled;     // Scale not empty
    int hex;        // else unit "HEX"
    int plain;      // else
};

// Example: a uint2 row with an empty scale and unit "hex" gets 4; with any scale, 6; with another
// unit, 5.
constexpr std::array<LengthRow, 9> Lengths{{
    {"UINT1", 4, 2, 3},
    {"UINT2", 6, 4, 5},
    {"UINT4", 11, 8, 10},
    {"SINT1", 5, 3, 4},
    {"SINT2", 7, 5, 6},
    {"STR20", 20, 20, 20},
    {"UINT20", 40, 40, 40},
    {"IPADDRESS", 15, 15, 15},
    {"MACADDRESS", 17, 17, 17},
}};
// Length for any non-empty data type the table does not name.
constexpr int OtherTypeLength = 30;

} // namespace

std::optional<EnumList> setValueEditorList(const QString &paramCode)
{
    const auto code = codeOf(paramCode);
    if (!code)
        return std::nullopt;
    return EditorListForCode(*code);
}

QString setValueEditorName(const QString &paramCode)
{
    const auto list = setValueEditorList(paramCode);
    return list ? EnumListName(*list) : QString::fromLatin1(PlainEditorName);
}

std::optional<int> plainEditorMaxLength(const QString &dataType, const QString &scale, const QString &unit)
{
    // Matching is case-insensitive because both sides are compared in upper case.
    const QString type = dataType.trimmed().toUpper();
    if (type.isEmpty())
        return std::nullopt;
    for (const LengthRow &row : Lengths) {
        if (type != QLatin1String(row.dataType))
            continue;
        if (!scale.trimmed().isEmpty())
            return row.scaled;
        if (unit.trimmed().toUpper() == QLatin1String("HEX"))
            return row.hex;
        return row.plain;
    }
    return OtherTypeLength;
}

bool setValueEditorReadOnly(const QString &paramCode, bool rowReadOnly, bool engineeringMode)
{
    // The row flag only counts outside the engineering mode; then lists other than CB_0003 stay
    // editable.
    if (!rowReadOnly || engineeringMode)
        return false;
    const auto list = setValueEditorList(paramCode);
    return !list || *list == EnumList::CB_0003;
}

} // namespace rm
