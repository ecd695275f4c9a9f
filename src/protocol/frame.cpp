// The frame codec of Part 1.1: header, CRC, escaping, hexadecimal text and the object walk.
// Every function is pure: it reads only the bytes it is given and writes only its result.

#include "protocol/frame.h"

#include <algorithm>
#include <array>

namespace rm {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// CRC-16/XMODEM table, computed at compile time from the bitwise rule of Part 1.1 (polynomial
// 0x1021, most significant bit first). Entry b is the bitwise CRC step of (b << 8), so the
// table-driven loop gives exactly the bitwise result; the tests compare both.
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000U) ? ((crc << 1) ^ 0x1021U) & 0xFFFFU : (crc << 1) & 0xFFFFU;
        table[b] = static_cast<std::uint16_t>(crc);
    }
    return table;
}
constexpr auto CrcTable = makeCrcTable();
static_assert(CrcTable[1] == 0x1021);

void writeHex(QChar *out, const unsigned char *bytes, qsizetype count)
{
    for (qsizetype k = 0; k < count; ++k) {
        out[2 * k] = QLatin1Char(HexDigits[bytes[k] >> 4]);
        out[2 * k + 1] = QLatin1Char(HexDigits[bytes[k] & 0x0F]);
    }
}

} // namespace

void BuildFrameHeader(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                      std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArray &frame)
{
    if (frame.size() < ObjectsOffset + 1)
        frame.append(ObjectsOffset + 1 - frame.size(), '\0');
    const bool reportAnswer = commandCode == CmdReport;
    // The packet number is the counter + 1, modulo 2^16 (a counter of 0xFFFF gives 0).
    const auto packet = static_cast<std::uint16_t>(packetCounter + 1U);
    char *f = frame.data();
    f[1] = static_cast<char>(linkType);
    f[2] = 1;
    f[3] = static_cast<char>(siteNumber & 0xFF);
    f[4] = static_cast<char>((siteNumber >> 8) & 0xFF);
    f[5] = static_cast<char>((siteNumber >> 16) & 0xFF);
    f[6] = static_cast<char>((siteNumber >> 24) & 0xFF);
    f[7] = static_cast<char>(deviceNumber);
    f[8] = static_cast<char>(packet & 0xFF);
    f[9] = static_cast<char>(packet >> 8);
    f[10] = static_cast<char>(reportAnswer ? 0x00 : 0x80);
    f[11] = 1;
    f[12] = static_cast<char>(commandCode);
    f[13] = static_cast<char>(reportAnswer ? 0x00 : 0xFF);
    f[14] = 0;
}

std::uint16_t FrameCrc16Continue(std::uint16_t crc, QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    unsigned c = crc;
    for (qsizetype k = 0, n = bytes.size(); k < n; ++k)
        c = ((c << 8) ^ CrcTable[((c >> 8) ^ p[k]) & 0xFFU]) & 0xFFFFU;
    return static_cast<std::uint16_t>(c);
}

std::uint16_t FrameCrc16(QByteArrayView bytes)
{
    return FrameCrc16Continue(0, bytes);
}

QByteArray BuildRawFrame(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                         std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArrayView objects)
{
    QByteArray raw;
    raw.reserve(16 + objects.size() + 1); // room for an end flag, should a caller append one
    BuildFrameHeader(commandCode, linkType, siteNumber, deviceNumber, packetCounter, raw);
    raw[0] = static_cast<char>(FrameFlag);
    raw.truncate(ObjectsOffset);
    raw.append(objects.data(), objects.size());
    const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1));
    raw.append(static_cast<char>(crc & 0xFF));
    raw.append(static_cast<char>(crc >> 8));
    return raw;
}

void AppendObject(QByteArray &objects, std::uint16_t code, QByteArrayView content)
{
    // The length byte counts itself, the code and the content, so content beyond 252 bytes
    // cannot be described; it is cut there (no object of the protocol comes near it).
    const qsizetype width = std::min<qsizetype>(content.size(), 255 - 3);
    objects.reserve(objects.size() + 3 + width);
    objects.append(static_cast<char>(3 + width));
    objects.append(static_cast<char>(code & 0xFF));
    objects.append(static_cast<char>(code >> 8));
    objects.append(content.data(), width);
}

QByteArray EscapeFrame(QByteArrayView raw, qsizetype count)
{
    // raw[1 .. count]; a count beyond the bytes given is cut to them.
    count = std::clamp<qsizetype>(count, 0, std::max<qsizetype>(raw.size() - 1, 0));
    QByteArray out(2 + 2 * count, Qt::Uninitialized);
    char *o = out.data();
    qsizetype w = 0;
    o[w++] = static_cast<char>(FrameFlag);
    const auto *in = reinterpret_cast<const unsigned char *>(raw.data());
    for (qsizetype k = 1; k <= count; ++k) {
        const unsigned char b = in[k];
        if (b == EscapeLead) {
            o[w++] = static_cast<char>(EscapeLead);
            o[w++] = 0x5D;
        } else if (b == FrameFlag) {
            o[w++] = static_cast<char>(EscapeLead);
            o[w++] = 0x7D;
        } else {
            o[w++] = static_cast<char>(b);
        }
    }
    o[w++] = static_cast<char>(FrameFlag);
    out.truncate(w);
    return out;
}

qsizetype UnescapeInto(QByteArrayView between, char *out)
{
    const auto *in = reinterpret_cast<const unsigned char *>(between.data());
    const qsizetype n = between.size();
    qsizetype w = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const unsigned char b = in[k];
        if (b == EscapeLead && k + 1 < n && (in[k + 1] == 0x5D || in[k + 1] == 0x7D)) {
            out[w++] = static_cast<char>(in[k + 1] == 0x5D ? EscapeLead : FrameFlag);
            ++k;
        } else {
            // Also a 0x5E followed by anything else, or last: copied, the next byte read normally.
            out[w++] = static_cast<char>(b);
        }
    }
    return w;
}

QByteArray UnescapeFrame(QByteArrayView between)
{
    QByteArray out(between.size() + 2, Qt::Uninitialized);
    char *o = out.data();
    o[0] = static_cast<char>(FrameFlag);
    const qsizetype w = UnescapeInto(between, o + 1);
    o[w + 1] = static_cast<char>(FrameFlag);
    out.truncate(w + 2);
    return out;
}

QString ByteToHexPair(std::uint8_t value)
{
    const QChar pair[2] = {QLatin1Char(HexDigits[value >> 4]), QLatin1Char(HexDigits[value & 0x0F])};
    return QString(pair, 2);
}

std::optional<qsizetype> HexPairsToBytes(QByteArrayView text, qsizetype textStart, QByteArray &out,
                                         qsizetype outStart, qsizetype count)
{
    if (textStart < 0 || outStart < 0 || count < 0 || textStart > text.size()
        || (text.size() - textStart) / 2 < count)
        return std::nullopt;
    if (out.size() < outStart + count)
        out.append(outStart + count - out.size(), '\0');
    const auto *t = reinterpret_cast<const unsigned char *>(text.data()) + textStart;
    char *o = out.data() + outStart;
    for (qsizetype k = 0; k < count; ++k)
        o[k] = static_cast<char>((SmsHexDigitValue(t[2 * k]) * 16 + SmsHexDigitValue(t[2 * k + 1])) & 0xFF);
    return outStart + count;
}

QString BytesToHex(QByteArrayView bytes)
{
    QString text(2 * bytes.size(), Qt::Uninitialized);
    writeHex(text.data(), reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    return text;
}

QByteArray SmsTextForm(QByteArrayView raw, qsizetype count)
{
    // raw[1 .. count-2]: header, objects and CRC; a count beyond the bytes given is cut to them.
    const qsizetype n = std::clamp<qsizetype>(count - 2, 0, std::max<qsizetype>(raw.size() - 1, 0));
    QByteArray text(2 * n + 2, Qt::Uninitialized);
    char *t = text.data();
    t[0] = static_cast<char>(SmsFrameFlag);
    const auto *in = reinterpret_cast<const unsigned char *>(raw.data());
    for (qsizetype k = 0; k < n; ++k) {
        t[1 + 2 * k] = HexDigits[in[1 + k] >> 4];
        t[2 + 2 * k] = HexDigits[in[1 + k] & 0x0F];
    }
    t[2 * n + 1] = static_cast<char>(SmsFrameFlag);
    return text;
}

std::optional<FrameHeader> ReadFrameHeader(QByteArrayView decodedFrame)
{
    if (decodedFrame.size() < MinFrameBytes)
        return std::nullopt;
    const auto *f = reinterpret_cast<const unsigned char *>(decodedFrame.data());
    FrameHeader h;
    h.linkType = f[1];
    h.siteNumber = std::uint32_t(f[3]) | std::uint32_t(f[4]) << 8 | std::uint32_t(f[5]) << 16
                   | std::uint32_t(f[6]) << 24;
    h.deviceNumber = f[7];
    h.packetNumber = static_cast<std::uint16_t>(f[8] | f[9] << 8);
    h.interactionFlag = f[10];
    h.commandCode = f[12];
    h.responseFlag = f[13];
    return h;
}

ObjectWalk WalkObjects(QByteArrayView decodedFrame)
{
    ObjectWalk walk;
    if (decodedFrame.size() < MinFrameBytes) {
        walk.truncated = true; // not a frame: no object list to walk
        return walk;
    }
    const auto *f = reinterpret_cast<const unsigned char *>(decodedFrame.data());
    const qsizetype end = decodedFrame.size() - 3; // the CRC's low byte
    qsizetype pos = ObjectsOffset;
    while (pos < end) {
        const std::uint8_t length = f[pos];
        if (length < 3 || pos + length > end) {
            walk.truncated = true;
            break;
        }
        MonitorObject object;
        object.offset = pos;
        object.length = length;
        object.code = static_cast<std::uint16_t>((f[pos + 1] | f[pos + 2] << 8) & 0x0FFF);
        object.errorCode = static_cast<std::uint8_t>(f[pos + 2] >> 4);
        object.content = decodedFrame.sliced(pos + 3, length - 3);
        walk.objects.append(object);
        pos += length;
    }
    return walk;
}

} // namespace rm
