#include "store/handlers/auto_response.h"

#include "protocol/frame.h"

namespace rm {

namespace {
constexpr qsizetype KindOffset = 17;
constexpr std::uint16_t ReportKindObject = 0x0141;
} // namespace

std::uint8_t reportKind(QByteArrayView reportFrame)
{
    // The kind is content of the object list, which ends before the CRC (last 3 bytes).
    if (reportFrame.size() - 3 <= KindOffset)
        return 0;
    return static_cast<std::uint8_t>(reportFrame[KindOffset]);
}

QByteArray buildAutoResponse(QByteArrayView reportFrame, std::uint8_t linkType, QByteArrayView alarmObjects)
{
    const auto header = ReadFrameHeader(reportFrame);
    const std::uint32_t site = header ? header->siteNumber : 0;
    const std::uint8_t device = header ? header->deviceNumber : 0;

    QByteArray objects;
    objects.reserve(4 + alarmObjects.size());
    const char kind = static_cast<char>(reportKind(reportFrame));
    AppendObject(objects, ReportKindObject, QByteArrayView(&kind, 1));
    objects.append(alarmObjects.data(), alarmObjects.size());

    QByteArray raw = BuildRawFrame(CmdReport, linkType, site, device, 0, objects);
    // The answer carries the report's own packet number, never one of the station's.
    if (reportFrame.size() > 9) {
        raw[8] = reportFrame[8];
        raw[9] = reportFrame[9];
    }
    const qsizetype crcAt = ObjectsOffset + objects.size();
    const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1, crcAt - 1));
    raw[crcAt] = static_cast<char>(crc & 0xFF);
    raw[crcAt + 1] = static_cast<char>(crc >> 8);
    return raw;
}

} // namespace rm
