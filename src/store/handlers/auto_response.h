#pragma once
// The automatic answer to a unit's report: the report's header and objects echoed back with
// interaction flag and response flag 0.
//
// Layout of the raw frame built (little-endian): [0] 0x7E, [1] link type of the active link,
// [2] 1, [3..6] the report's site number, [7] its device number, [8..9] its packet number copied
// unchanged, [10] 0x00, [11] 1, [12] 1 (report), [13] 0x00, [14..17] the kind object 04 41 01
// kind, then the echoed alarm objects (alarm reports only), then the CRC over bytes 1 .. 17+m,
// low byte first. No end flag: the send path escapes it (or splits it into short messages).
// Nothing is cut: every echoed object is carried, however many the report held.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace rm {

// The report kind: byte 17 of the report (the content of its first object); 0 when the report
// is too short to carry one.
std::uint8_t reportKind(QByteArrayView reportFrame);

// `reportFrame`: the decoded report (at least 17 bytes). `alarmObjects`: the alarm objects to
// echo, back to back (empty for other kinds).
QByteArray buildAutoResponse(QByteArrayView reportFrame, std::uint8_t linkType, QByteArrayView alarmObjects);

} // namespace rm
