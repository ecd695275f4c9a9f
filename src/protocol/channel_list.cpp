#include "protocol/channel_list.h"

#include "protocol/codec_error.h"
#include "protocol/value_numbers.h"

#include <cmath>

namespace rm {

namespace {

// The channel numbers of objects 0x0410-0x042F are 16-bit, so no unit has more channels than
// this; a longer list would only come from a typing slip and would take the memory of the station.
constexpr std::int64_t MaxChannelNumber = 65535;

// "CH" and three digits up to channel 999, then "CH" and the full number (CH1000 ...), so that
// labels stay unique.
QString channelLabel(std::int64_t channel)
{
    return channel <= 999 ? QStringLiteral("CH%1").arg(channel, 3, 10, QLatin1Char('0'))
                          : QStringLiteral("CH%1").arg(channel);
}

float megahertz(const QString &text)
{
    return static_cast<float>(detail::decimalFractionOrThrow(text));
}

} // namespace

const QStringList &FrequencyListAtStart()
{
    static const QStringList items{QStringLiteral("CH-NO   Uplink     Downlink")};
    return items;
}

std::optional<QStringList> RebuildFrequencyChannelList(const QString &uplinkStart,
                                                       const QString &downlinkStart,
                                                       const QString &workBandwidth,
                                                       const QString &channelBandwidth)
{
    if (uplinkStart.isEmpty() || downlinkStart.isEmpty() || workBandwidth.isEmpty()
        || channelBandwidth.isEmpty())
        return std::nullopt;

    // The four values are kept in single precision, as the boxes' values always were; the channel
    // count is their quotient in single precision, rounded half to even.
    const float up = megahertz(uplinkStart);
    const float down = megahertz(downlinkStart);
    const float work = megahertz(workBandwidth);
    const float channel = megahertz(channelBandwidth);
    if (channel == 0.0f)
        throw CodecError(CodecErrorKind::Arithmetic,
                         QStringLiteral("The channel bandwidth must not be 0"));
    const float quotient = work / channel;
    if (!std::isfinite(quotient) || quotient > static_cast<float>(MaxChannelNumber) + 0.5f)
        throw CodecError(CodecErrorKind::Arithmetic,
                         QStringLiteral("Too many channels: %1 MHz / %2 MHz")
                             .arg(workBandwidth, channelBandwidth));
    const std::int64_t last = detail::roundHalfEven(quotient, workBandwidth);
    if (last > MaxChannelNumber)
        throw CodecError(CodecErrorKind::Arithmetic,
                         QStringLiteral("Too many channels: %1 MHz / %2 MHz")
                             .arg(workBandwidth, channelBandwidth));

    QStringList items;
    items.reserve(last >= 0 ? last + 2 : 1);
    items << QStringLiteral("CH-NO  Uplink       Downlink");
    for (std::int64_t i = 0; i <= last; ++i) {
        const double c = static_cast<double>(channel) * static_cast<double>(i);
        items << channelLabel(i) + QStringLiteral("  ")
                     + QString::number(c + static_cast<double>(up), 'f', 4) + QStringLiteral("  ")
                     + QString::number(c + static_cast<double>(down), 'f', 4);
    }
    return items;
}

} // namespace rm
