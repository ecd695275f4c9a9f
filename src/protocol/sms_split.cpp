// The cutting rule of the SMS link (`SplitAndSendSms`, steps 1-5) as a pure function.
// The sending of each part and the wait for the modem's confirmation (step 6) belong to the SMS
// link; this file only decides where the parts are cut.

#include "protocol/frame.h"

#include <algorithm>

namespace rm {

namespace {

// One part: the 13 header bytes of the frame, the objects raw[from+1 .. to] and their own CRC.
// The part's raw[0] holds a 0x7E so that a part is exactly what BuildRawFrame gives for the same
// header and objects.
SmsPart makePart(QByteArrayView raw, qsizetype from, qsizetype to, bool last)
{
    SmsPart part;
    part.raw.reserve(16 + (to - from));
    part.raw.append(static_cast<char>(FrameFlag));
    part.raw.append(raw.data() + 1, HeaderBytes);
    part.raw.append(raw.data() + from + 1, to - from);
    const std::uint16_t crc = FrameCrc16(QByteArrayView(part.raw).sliced(1));
    part.raw.append(static_cast<char>(crc & 0xFF));
    part.raw.append(static_cast<char>(crc >> 8));
    part.count = HeaderBytes + (to - from) + 4;
    part.last = last;
    return part;
}

} // namespace

QList<SmsPart> SplitSmsParts(QByteArrayView raw, qsizetype payloadLength)
{
    QList<SmsPart> parts;
    // The payload is raw[1 .. L]; a payload length beyond the bytes given is cut to them, and
    // without a whole header there is nothing to send.
    const qsizetype L = std::min<qsizetype>(payloadLength, raw.size() - 1);
    if (L < HeaderBytes)
        return parts;
    const auto *r = reinterpret_cast<const unsigned char *>(raw.data());

    // The offset of the last payload byte once the object after `end` is taken (end < L).
    // Bounds (the plain walk relies on consistent lengths): a length
    // byte 0 (the plain walk would loop forever on it) or an object running past L ends
    // the walk at L, so every part stays inside raw[1 .. L] and the loop always advances.
    const auto nextEnd = [&](qsizetype end) -> qsizetype {
        const qsizetype length = r[end + 1];
        return (length == 0 || end + length > L) ? L : end + length;
    };

    // `end`: offset of the last payload byte taken so far; `sent`: offset of the last payload
    // byte already in a closed part. Deliberate change: `sent` starts at 13 (the header's last
    // byte), not 0 as the written rule has it. With 0 a first object longer than 54 bytes would
    // put the header a second time into the part's object list (step 5 copies raw[sent+1 ..]);
    // for every other frame both give the same parts, since step 4 sets `sent` before step 5 runs.
    qsizetype end = HeaderBytes;
    qsizetype sent = HeaderBytes;
    for (;;) {
        // Step 2: a frame that fits in one message.
        if (end == L && end <= MaxSmsPayloadBytes) {
            parts.append(makePart(raw, sent, end, true));
            break;
        }
        // Step 3: take the next object (end < L here, so this always advances).
        end = nextEnd(end);
        if (end <= MaxSmsPayloadBytes) {
            // Step 4: still in the first part. When end == L the written rule peeks at the CRC
            // byte after the payload; both branches then send the same single part, so we close.
            if (end < L && nextEnd(end) <= MaxSmsPayloadBytes)
                continue;
            parts.append(makePart(raw, sent, end, end == L));
            if (end == L)
                break;
            sent = end;
            continue;
        }
        // Step 5: a later part holds raw[sent+1 .. end].
        if (end == L) {
            parts.append(makePart(raw, sent, end, true));
            break;
        }
        if (end - sent <= MaxSmsObjectBytes && nextEnd(end) - sent > MaxSmsObjectBytes) {
            parts.append(makePart(raw, sent, end, false));
            sent = end;
        }
        // An object longer than 54 bytes never satisfies the rule above: its part then runs on
        // to the end of the frame (objects are never cut), as the cutting rule does.
    }
    return parts;
}

} // namespace rm
