#pragma once
// The frequency channel list (the items of CB_Frequency): computed from the four frequency
// initial parameters as the panel's text boxes show them (MHz).

#include <QString>
#include <QStringList>
#include <optional>

namespace rm {

// The list before the first rebuild: its single heading item.
const QStringList &FrequencyListAtStart();

// Rebuilds the list from the uplink start, downlink start, work bandwidth and channel bandwidth
// texts (MHz, dot as decimal separator). std::nullopt when any text is empty: the list keeps its
// items. A text that is not a number raises CodecError (Conversion); a channel bandwidth of 0 or a
// list of more than 65536 channels raises CodecError (Arithmetic). Otherwise the heading followed
// by one row per channel 0..N, N = work / channel bandwidth rounded half to even (none when N < 0).
std::optional<QStringList> RebuildFrequencyChannelList(const QString &uplinkStart,
                                                       const QString &downlinkStart,
                                                       const QString &workBandwidth,
                                                       const QString &channelBandwidth);

} // namespace rm
