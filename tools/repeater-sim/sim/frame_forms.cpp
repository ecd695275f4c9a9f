/*
 * Converts between frame header fields, raw and decoded frame bytes, wire and short-message forms,
 * and printable text. Header fields sit at fixed offsets 1..13, little-endian; CRCs are computed
 * over header and objects with FrameCrc16 and stored low byte first.
 */
#include "sim/frame_forms.h"

#include "protocol/frame.h"

namespace rm::sim {

namespace {

std::uint8_t byteAt(QByteArrayView bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes[index]);
}

// Complementing both stored CRC bytes makes the stored value differ from the computed one, so the
// check always fails.
void invertCrc(QByteArray &bytes, qsizetype lowIndex)
{
    bytes[lowIndex] = static_cast<char>(~byteAt(bytes, lowIndex));
    bytes[lowIndex + 1] = static_cast<char>(~byteAt(bytes, lowIndex + 1));
}

} // namespace

FrameFields fieldsOfFrame(QByteArrayView frame)
{
    FrameFields f;
    f.linkType = byteAt(frame, 1);
    f.carriedProtocol = byteAt(frame, 2);
    // Site is bytes 3..6 little-endian: 01 00 00 00 reads as site 1.
    f.siteNumber = static_cast<std::uint32_t>(byteAt(frame, 3))
                   | static_cast<std::uint32_t>(byteAt(frame, 4)) << 8
                   | static_cast<std::uint32_t>(byteAt(frame, 5)) << 16
                   | static_cast<std::uint32_t>(byteAt(frame, 6)) << 24;
    f.deviceNumber = byteAt(frame, 7);
    f.packetNumber = static_cast<std::uint16_t>(byteAt(frame, 8) | byteAt(frame, 9) << 8);
    f.interactionFlag = byteAt(frame, 10);
    f.commandProtocol = byteAt(frame, 11);
    f.commandCode = byteAt(frame, 12);
    f.responseFlag = byteAt(frame, 13);
    return f;
}

QByteArray composeRawFrame(const FrameFields &fields, QByteArrayView objects, bool corruptCrc)
{
    QByteArray raw;
    // 16 bytes are the start flag, 13 header bytes and 2 CRC bytes.
    raw.reserve(16 + objects.size());
    raw.append(static_cast<char>(FrameFlag));
    raw.append(static_cast<char>(fields.linkType));
    raw.append(static_cast<char>(fields.carriedProtocol));
    for (int shift = 0; shift < 32; shift += 8)
        raw.append(static_cast<char>((fields.siteNumber >> shift) & 0xFF));
    raw.append(static_cast<char>(fields.deviceNumber));
    raw.append(static_cast<char>(fields.packetNumber & 0xFF));
    raw.append(static_cast<char>(fields.packetNumber >> 8));
    raw.append(static_cast<char>(fields.interactionFlag));
    raw.append(static_cast<char>(fields.commandProtocol));
    raw.append(static_cast<char>(fields.commandCode));
    raw.append(static_cast<char>(fields.responseFlag));
    raw.append(objects.data(), objects.size());
    // The CRC covers header and objects but not the start flag, hence sliced(1).
    const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1));
    raw.append(static_cast<char>(crc & 0xFF));
    raw.append(static_cast<char>(crc >> 8));
    if (corruptCrc)
        invertCrc(raw, raw.size() - 2);
    return raw;
}

QByteArray binaryWireForm(QByteArrayView raw)
{
    // raw.size() - 1 is the count of bytes after the start flag.
    return EscapeFrame(raw, raw.size() - 1);
}

QList<QByteArray> smsTextForms(QByteArrayView raw, bool corruptCrc)
{
    QList<QByteArray> texts;
    // The splitting takes header and objects at raw[1 .. 13+n]; the CRC bytes are recomputed
    // per part.
    const qsizetype payloadLength = raw.size() - 3;
    const QList<SmsPart> parts = SplitSmsParts(raw, payloadLength);
    for (SmsPart part : parts) {
        if (corruptCrc)
            invertCrc(part.raw, part.count - 3);
        texts.append(SmsTextForm(part.raw, part.count));
    }
    return texts;
}

QByteArray objectListOf(QByteArrayView decoded)
{
    if (decoded.size() < MinFrameBytes)
        return {};
    // A frame of exactly MinFrameBytes has no objects and yields an empty list; each extra byte is
    // one object byte.
    return decoded.sliced(ObjectsOffset, decoded.size() - MinFrameBytes).toByteArray();
}

bool decodedCrcMatches(QByteArrayView decoded)
{
    if (decoded.size() < MinFrameBytes)
        return false;
    const qsizetype n = decoded.size();
    // For n decoded bytes, the CRC covers 1..n-4 and is stored at n-3 (low) and n-2 (high); n-1 is
    // the end flag.
    const std::uint16_t crc = FrameCrc16(decoded.sliced(1, n - 4));
    return byteAt(decoded, n - 3) == (crc & 0xFF) && byteAt(decoded, n - 2) == (crc >> 8);
}

TextFrame findTextFrame(QByteArrayView text)
{
    TextFrame result;
    qsizetype start = text.indexOf('!');
    while (start >= 0) {
        const qsizetype end = text.indexOf('!', start + 1);
        if (end < 0)
            break;
        const qsizetype digits = end - start - 1;
        // Hex digits between the flags must cover a minimal frame less its two flags; a decodable
        // but mismatching candidate is kept in result while the search goes on, so a later good
        // frame wins and otherwise the last candidate remains.
        if (digits >= 2 * (MinFrameBytes - 2)) {
            QByteArray decoded(1, static_cast<char>(SmsFrameFlag));
            const qsizetype count = digits / 2;
            if (HexPairsToBytes(text, start + 1, decoded, 1, count)) {
                decoded.append(static_cast<char>(SmsFrameFlag));
                result.found = true;
                result.decoded = decoded;
                result.crcOk = decodedCrcMatches(decoded);
                if (result.crcOk)
                    return result;
            }
            // After a full candidate the search restarts past its closing "!", which is not reused
            // as an opening flag.
            start = end + 1 < text.size() ? text.indexOf('!', end + 1) : -1;
        } else {
            // Too short to be a frame: the closing "!" may open the real one.
            start = end;
        }
    }
    return result;
}

QString describeObjects(QByteArrayView objects)
{
    QStringList parts;
    qsizetype at = 0;
    while (at + 3 <= objects.size()) {
        const int length = byteAt(objects, at);
        if (length < 3 || at + length > objects.size()) {
            parts.append(QStringLiteral("?:") + BytesToHex(objects.sliced(at)));
            break;
        }
        // Each object starts with a length byte counting itself, then a little-endian word: low 12
        // bits code, top 4 bits error. Bytes 04 01 13 05 give length 4, code 0301, error 1 and
        // content 05, printed 0301:05/e1.
        const auto code = static_cast<std::uint16_t>((byteAt(objects, at + 1) | byteAt(objects, at + 2) << 8) & 0x0FFF);
        const int error = byteAt(objects, at + 2) >> 4;
        QString item = codeText(code) + QLatin1Char(':') + BytesToHex(objects.sliced(at + 3, length - 3));
        if (error != 0)
            item += QStringLiteral("/e") + QString::number(error);
        parts.append(item);
        at += length;
    }
    // One or two trailing bytes too short for an object header are shown raw as well.
    if (at < objects.size() && at + 3 > objects.size())
        parts.append(QStringLiteral("?:") + BytesToHex(objects.sliced(at)));
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(','));
}

QString siteText(std::uint32_t site)
{
    // Zero-padded upper-case hex: site 1 prints as 00000001.
    return QStringLiteral("%1").arg(site, 8, 16, QLatin1Char('0')).toUpper();
}

QString deviceText(std::uint8_t device)
{
    return QStringLiteral("%1").arg(device, 2, 16, QLatin1Char('0')).toUpper();
}

QString codeText(std::uint16_t code)
{
    return QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace rm::sim
