/*
 * Gives each codec entry point a fixed result without reading its arguments. Widths and numbers
 * are 0, optional results are std::nullopt, and texts, byte arrays and decoded objects are
 * default-constructed. The range check reports in range and passes the value text through
 * unscaled. The one-argument EnumItems returns a single static empty list, and
 * FrequencyListAtStart returns that same list, while the two-argument EnumItems hands back the
 * list it is given.
 */
#include "protocol/value_codec.h"

namespace rm {

std::optional<int> DecodedContentWidth(std::uint16_t) { return std::nullopt; }
int DataTypeWidth(const QString &) { return 0; }
int QueryContentWidth(std::uint16_t, const QString &) { return 0; }
RangeCheck CheckAndScaleValue(const QString &value, const QString &, const QString &, const QString &)
{
    return {true, value};
}
EncodedValue EncodeValue(std::uint16_t, const QString &, const QString &, const QString &, EncodeMode)
{
    return {};
}
int WattToDbmTenths(std::uint16_t) { return 0; }
// A default DecodedObject has status RunsPast and span 0, which tells a walk to stop at once.
DecodedObject DecodeObjectText(std::uint16_t, QByteArrayView, const QStringList &) { return {}; }
DecodedObject DecodeObjectText(std::uint16_t, QByteArrayView) { return {}; }
QByteArray SampleContent(std::uint16_t) { return {}; }
std::uint32_t HexTextToInt(const QString &) { return 0; }
QString BytesToSpacedHex(QByteArrayView) { return {}; }
QString EnumListName(EnumList) { return {}; }
const QStringList &EnumItems(EnumList)
{
    // The static keeps the returned reference valid after the call returns, for every caller and
    // every EnumList.
    static const QStringList none;
    return none;
}
// Returns the caller's own list, so the reference lives exactly as long as that list.
const QStringList &EnumItems(EnumList, const QStringList &f) { return f; }
std::optional<EnumList> CodecListForCode(std::uint16_t) { return std::nullopt; }
std::optional<EnumList> EditorListForCode(std::uint16_t) { return std::nullopt; }
QString EnumTextToNumber(std::uint16_t, const QString &, const QStringList &) { return {}; }
QString EnumTextToNumber(std::uint16_t, const QString &) { return {}; }
std::optional<QString> EnumNumberToText(std::uint16_t, std::int64_t, const QStringList &) { return {}; }
std::optional<QString> EnumNumberToText(std::uint16_t, std::int64_t) { return {}; }
std::int64_t UplinkFrequencyForItem(int) { return 0; }
std::int64_t DownlinkFrequencyForItem(int) { return 0; }
std::int64_t ChannelItemForUplinkFrequency(std::uint32_t) { return 0; }
const QStringList &FrequencyListAtStart() { return EnumItems(EnumList::CB_Frequency); }
std::optional<QStringList> RebuildFrequencyChannelList(const QString &, const QString &,
                                                       const QString &, const QString &)
{
    return std::nullopt;
}

} // namespace rm
