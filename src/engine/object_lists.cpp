#include "engine/object_lists.h"

#include "protocol/enumerations.h"
#include "protocol/frame.h"
#include "protocol/hex_text.h"
#include "protocol/object_codes.h"
#include "protocol/value_codec.h"
#include "store/bound_text.h"
#include "store/database.h"

namespace rm {

namespace {

constexpr int SiteNumberDigits = 8;

// Alarm enable object 0x02xx of the alarm whose status object shares the low byte.
void appendAlarmEnable(QByteArray &objects, std::uint16_t code, bool enabled)
{
    objects.append(char(4));
    objects.append(static_cast<char>(code & 0xFF));
    objects.append(char(0x02));
    objects.append(enabled ? char(1) : char(0));
}

// A ParamCode text as an object code; short texts are not codes.
std::optional<std::uint16_t> rowCode(const Row &row)
{
    const QString text = row.text(u"ParamCode");
    if (text.size() < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(HexTextToInt(text));
}

// Whether `value` is an item the list editor of `code` offers. The channel tables begin with a
// heading row, which names no channel. Codes without a list accept any text.
bool offeredByList(std::uint16_t code, const QString &value, const QStringList &frequencyChannels)
{
    const auto list = CodecListForCode(code);
    if (!list)
        return true;
    const QStringList &items = EnumItems(*list, frequencyChannels);
    return items.indexOf(value) >= (EnumListHasHeading(*list) ? 1 : 0);
}

// Whether a select with one bound value finds a row.
DbResult<bool> heldElsewhere(Database &database, const QString &sql, const QString &value)
{
    auto rows = database.exec(sql, {boundText(value)});
    if (!rows)
        return rows.error();
    return !rows.value().isEmpty();
}

} // namespace

QByteArray littleEndian16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(value & 0xFF);
    bytes[1] = static_cast<char>(value >> 8);
    return bytes;
}

QByteArray littleEndian32(std::int64_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray buildQueryList(const Rows &rows, bool alarmStatusPage)
{
    QByteArray objects;
    for (const Row &row : rows) {
        if (row.flag(u"WriteOnly"))
            continue;
        const auto code = rowCode(row);
        if (!code)
            continue;
        const int width = QueryContentWidth(*code, row.text(u"ParamDataType"));
        AppendObject(objects, *code, QByteArray(width, '\0'));
        if (alarmStatusPage)
            appendAlarmEnable(objects, *code, false);
    }
    return objects;
}

SetList buildSetList(Database &database, const Rows &rows, const SetListInputs &inputs)
{
    SetList list;
    if (rows.isEmpty())
        return list;

    QByteArray objects;
    const auto failed = [&list](SetListResult result) {
        list.result = result;
        return list;
    };

    for (const Row &row : rows) {
        const auto parsed = rowCode(row);
        if (!parsed)
            continue;
        const std::uint16_t code = *parsed;

        // Rows of alarm status objects (and of alarm enables) set the alarm enable of their
        // alarm from the "Enable set" tick; being read-only does not matter for them.
        if (code >= 0x0201 && code <= 0x03FF) {
            appendAlarmEnable(objects, code, row.flag(u"AlarmEnable"));
            continue;
        }
        if (row.flag(u"ReadOnly") && !inputs.engineeringMode)
            return failed(SetListResult::ReadOnlyParameter);

        if (code == UplinkSwitchCode) {
            AppendObject(objects, code, littleEndian16(inputs.uplinkSwitches));
            continue;
        }
        if (code == DownlinkSwitchCode) {
            AppendObject(objects, code, littleEndian16(inputs.downlinkSwitches));
            continue;
        }
        if (code == FirstFrequencyBoxCode)
            continue;   // set through the frequency panel, not as a row
        if (code == FrequencyCode) {
            // Uplink and downlink frequency of the chosen channel. A text that is no channel of
            // the list (or its heading row) has no frequency: nothing made up is sent.
            const int position = static_cast<int>(inputs.frequencyChannels.indexOf(row.text(u"SetValue")));
            if (position < 1)
                return failed(SetListResult::OutOfRange);
            AppendObject(objects, FrequencyCode, littleEndian32(UplinkFrequencyForItem(position)));
            AppendObject(objects, DownlinkFrequencyCode, littleEndian32(DownlinkFrequencyForItem(position)));
            continue;
        }

        const QString dataType = row.text(u"ParamDataType");
        if (dataType == QLatin1String("0")) {
            AppendObject(objects, code, {});
            continue;
        }
        QString value = row.text(u"SetValue");
        if (value.isEmpty())
            return failed(SetListResult::NothingSelected);

        // A text the list does not hold (a channel list rebuilt since it was chosen, a heading
        // row) has no number: nothing made up is sent.
        if (!offeredByList(code, value, inputs.frequencyChannels))
            return failed(SetListResult::OutOfRange);
        if (const QString number = EnumTextToNumber(code, value, inputs.frequencyChannels);
            number != QLatin1String("-1"))
            value = number;

        if (code == SiteNumberCode) {
            const QString trimmed = value.trimmed();
            if (trimmed != inputs.currentSiteNumber) {
                value = trimmed.rightJustified(SiteNumberDigits, QLatin1Char('0'));
                // A new number must not be another site's.
                if (value.compare(inputs.currentSiteNumber.trimmed(), Qt::CaseInsensitive) != 0) {
                    auto held = heldElsewhere(database,
                                              QStringLiteral("select DevNum from Tab_DevInfo where DevNum=?"), value);
                    if (!held) {
                        list.error = held.error();
                        return failed(SetListResult::DatabaseError);
                    }
                    if (held.value())
                        return failed(SetListResult::SiteNumberExists);
                }
            }
        } else if (code == DeviceIpAddressCode) {
            const QString trimmed = value.trimmed();
            if (trimmed != inputs.curDevIP) {
                auto held = heldElsewhere(database,
                                          QStringLiteral("select DevNum from Tab_DevInfo where IPAddress=?"), trimmed);
                if (!held) {
                    list.error = held.error();
                    return failed(SetListResult::DatabaseError);
                }
                if (held.value())
                    return failed(SetListResult::IpAddressExists);
            }
        }

        const RangeCheck checked = CheckAndScaleValue(value, row.text(u"Scale"), row.text(u"Min"), row.text(u"Max"));
        if (!checked.inRange)
            return failed(SetListResult::OutOfRange);
        const EncodedValue encoded = EncodeValue(code, checked.value, dataType, row.text(u"ParamUnit"));
        AppendObject(objects, code, encoded.content);
    }

    // Nothing to carry is the same as nothing selected.
    if (objects.isEmpty())
        return failed(SetListResult::NothingSelected);
    list.result = SetListResult::Built;
    list.objects = objects;
    return list;
}

} // namespace rm
