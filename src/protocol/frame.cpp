// The frame codec: header, CRC, escaping, hexadecimal text and the object walk.
// Every function is pure: it reads only the bytes it is given and writes only its result.

#include "protocol/frame.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace rm {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// CRC-16/XMODEM tables, computed at compile time from the bitwise rule (polynomial
// 0x1021, most significant bit first, register starting at 0). CrcTables[0][b] is the bitwise CRC
// step of (b << 8): the classic 256-entry table. CrcTables[m][b] is the register after byte b and
// m zero bytes, which lets the loop take 8 bytes per step ("slicing by 8"): the CRC is linear, so
// the register after 8 bytes is the XOR of each byte's contribution, with the old register folded
// into the first two bytes. Same results as the bitwise rule; the tests compare both.
constexpr int CrcSlices = 8;
using CrcTableSet = std::array<std::array<std::uint16_t, 256>, CrcSlices>;
constexpr CrcTableSet makeCrcTables()
{
    CrcTableSet t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000U) ? ((crc << 1) ^ 0x1021U) & 0xFFFFU : (crc << 1) & 0xFFFFU;
        t[0][b] = static_cast<std::uint16_t>(crc);
    }
    for (int m = 1; m < CrcSlices; ++m)
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned prev = t[m - 1][b];
            t[m][b] = static_cast<std::uint16_t>(((prev << 8) ^ t[0][prev >> 8]) & 0xFFFFU);
        }
    return t;
}
constexpr CrcTableSet CrcTables = makeCrcTables();
static_assert(CrcTables[0][1] == 0x1021);

// Two UTF-16 hexadecimal digits per byte value, for the log text.
constexpr std::array<char16_t, 512> makeHexPairs()
{
    std::array<char16_t, 512> pairs{};
    for (unsigned b = 0; b < 256; ++b) {
        pairs[2 * b] = static_cast<char16_t>(HexDigits[b >> 4]);
        pairs[2 * b + 1] = static_cast<char16_t>(HexDigits[b & 0x0F]);
    }
    return pairs;
}
constexpr auto HexPairs = makeHexPairs();

// Offsets 1..13 of a frame (BuildFrameHeader).
void writeHeader(char *f, std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                 std::uint8_t deviceNumber, std::uint16_t packetCounter)
{
    const bool reportAnswer = commandCode == CmdReport;
    // The packet number is the counter + 1, modulo 2^16 (a counter of 0xFFFF gives 0).
    const auto packet = static_cast<std::uint16_t>(packetCounter + 1U);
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
}

} // namespace

void BuildFrameHeader(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                      std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArray &frame)
{
    if (frame.size() < ObjectsOffset + 1)
        frame.append(ObjectsOffset + 1 - frame.size(), '\0');
    char *f = frame.data();
    writeHeader(f, commandCode, linkType, siteNumber, deviceNumber, packetCounter);
    f[14] = 0;
}

std::uint16_t FrameCrc16Continue(std::uint16_t crc, QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    const auto &t = CrcTables;
    unsigned c = crc;
    for (; n >= 8; n -= 8, p += 8)
        c = t[7][p[0] ^ (c >> 8)] ^ t[6][p[1] ^ (c & 0xFFU)] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    for (; n > 0; --n, ++p)
        c = ((c << 8) ^ t[0][((c >> 8) ^ *p) & 0xFFU]) & 0xFFFFU;
    return static_cast<std::uint16_t>(c);
}

std::uint16_t FrameCrc16(QByteArrayView bytes)
{
    return FrameCrc16Continue(0, bytes);
}

QByteArray BuildRawFrame(std::uint8_t commandCode, std::uint8_t linkType, std::uint32_t siteNumber,
                         std::uint8_t deviceNumber, std::uint16_t packetCounter, QByteArrayView objects)
{
    const qsizetype n = objects.size();
    QByteArray raw(16 + n, Qt::Uninitialized);
    char *f = raw.data();
    f[0] = static_cast<char>(FrameFlag);
    writeHeader(f, commandCode, linkType, siteNumber, deviceNumber, packetCounter);
    if (n > 0)
        std::memcpy(f + ObjectsOffset, objects.data(), std::size_t(n));
    const std::uint16_t crc = FrameCrc16(QByteArrayView(f + 1, HeaderBytes + n));
    f[14 + n] = static_cast<char>(crc & 0xFF);
    f[15 + n] = static_cast<char>(crc >> 8);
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
    qsizetype k = 0;
    while (k < n) {
        // Copy the run up to the next 0x5E as it is.
        const void *lead = std::memchr(in + k, EscapeLead, std::size_t(n - k));
        const qsizetype run = lead ? static_cast<const unsigned char *>(lead) - (in + k) : n - k;
        if (run > 0)
            std::memcpy(out + w, in + k, std::size_t(run));
        w += run;
        k += run;
        if (k >= n)
            break;
        // in[k] is 0x5E: 5E 5D gives 5E, 5E 7D gives 7E; a 0x5E followed by anything else (or
        // last) is copied unchanged and the next byte read normally.
        if (k + 1 < n && (in[k + 1] == 0x5D || in[k + 1] == 0x7D)) {
            out[w++] = static_cast<char>(in[k + 1] == 0x5D ? EscapeLead : FrameFlag);
            k += 2;
        } else {
            out[w++] = static_cast<char>(EscapeLead);
            k += 1;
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
    if (textStart < 0 || outStart < 0 || count < 0 || textStart > text.size() ||
        (text.size() - textStart) / 2 < count)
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
    auto *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype k = 0, n = bytes.size(); k < n; ++k)
        std::memcpy(out + 2 * k, &HexPairs[2 * std::size_t(in[k])], 2 * sizeof(char16_t));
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
    h.siteNumber = std::uint32_t(f[3]) | std::uint32_t(f[4]) << 8 | std::uint32_t(f[5]) << 16 |
                   std::uint32_t(f[6]) << 24;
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
