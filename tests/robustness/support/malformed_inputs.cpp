#include "malformed_inputs.h"

#include "unit_frames.h"

#include <random>

namespace rm::test {

namespace {

constexpr int MaxJunkLength = 1100;
constexpr std::uint32_t UnknownSite = 0x0BAD0001;

QByteArray randomBytes(std::mt19937 &random, int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

QByteArray object(std::uint8_t length, std::uint16_t code, const QByteArray &content)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(length));
    bytes.append(static_cast<char>(code & 0xFF));
    bytes.append(static_cast<char>(code >> 8));
    return bytes + content;
}

// Frames with a valid CRC and malformed objects, for one site.
QList<QByteArray> malformedFrames(std::uint32_t site, std::mt19937 &random)
{
    const QByteArray kindAlarm = object(4, 0x0141, QByteArray(1, '\x01'));
    QList<QByteArray> bodies;
    for (const std::uint8_t command : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)}) {
        const QByteArray header = unitHeader(command, site, 0, 0xFFFF);
        const QByteArray lead = command == 1 ? kindAlarm : QByteArray();
        for (const int length : {0, 1, 2, 3, 255}) {
            // The object's length byte says `length`; the content that follows is short, exact
            // (for 3) or runs past the end of the frame.
            bodies << header + lead + object(std::uint8_t(length), 0x0301, QByteArray(1, '\x01'));
            bodies << header + lead + object(std::uint8_t(length), 0x0A02, {}) + object(4, 0x0302, QByteArray(1, '\x00'));
            bodies << header + lead + object(4, 0x0303, QByteArray(1, '\x01')) + object(std::uint8_t(length), 0x0304, {});
        }
        bodies << header;                                          // a header and nothing else
        bodies << header + lead + QByteArray(1, '\x00');           // a lone zero length byte
        bodies << header + lead + object(200, 0x0A02, randomBytes(random, 40));
        bodies << header + lead + randomBytes(random, 300);
        for (const std::uint8_t flag : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(9), std::uint8_t(0xFF)})
            bodies << unitHeader(command, site, 0, 0xFFFF, flag) + lead + object(4, 0x0A02, QByteArray(1, '\x01'));
    }
    // Alarm reports: no alarm object, more than 233 of them, a length past the end.
    const QByteArray report = unitHeader(1, site, 0, 0xFFFF);
    bodies << report + kindAlarm;
    QByteArray many = report + kindAlarm;
    for (int k = 0; k < 240; ++k)
        many += object(4, std::uint16_t(0x0301 + k % 200), QByteArray(1, '\x01'));
    bodies << many;
    bodies << report + kindAlarm + object(4, 0x0301, QByteArray(1, '\x01')) + QByteArray("\x40\x02", 2);
    // Reports of every other kind with objects cut short, and kind 7 (answered at once on the network).
    for (int kind = 0; kind <= 9; ++kind)
        bodies << report + object(4, 0x0141, QByteArray(1, char(kind))).left(3);
    bodies << report + object(4, 0x0141, QByteArray(1, '\x07')) + randomBytes(random, 17);
    // Device numbers of no unit and a site number of all ones.
    bodies << unitHeader(1, site, 0xEE, 0xFFFF) + kindAlarm + object(4, 0x0301, QByteArray(1, '\x01'));
    bodies << unitHeader(2, 0xFFFFFFFF, 0xFF, 0xFFFF) + object(4, 0x0A02, QByteArray(1, '\x01'));

    QList<QByteArray> frames;
    for (const QByteArray &body : bodies)
        frames << wireOf(rawWithCrc(body));
    return frames;
}

} // namespace

QList<QByteArray> malformedInputs(std::uint32_t junkSite, std::uint32_t seed)
{
    std::mt19937 random(seed);
    QList<QByteArray> inputs;
    for (int length = 0; length <= MaxJunkLength; ++length)
        inputs << randomBytes(random, length);
    for (int length = 2; length <= MaxJunkLength; ++length)
        inputs << QByteArray(1, '\x7E') + randomBytes(random, length - 2) + QByteArray(1, '\x7E');

    inputs << malformedFrames(UnknownSite, random);
    inputs << malformedFrames(junkSite, random);

    // A valid report cut after every length, alone and closed with a flag.
    const QByteArray report = wireOf(alarmReportRaw(junkSite, 0, 0xFFFE, {{0x0301, 1}, {0x0302, 0}}));
    for (qsizetype length = 1; length < report.size() - 1; ++length) {
        inputs << report.left(length);
        inputs << report.left(length) + QByteArray(1, '\x7E');
    }
    // Escapes at the edges: a lone 0x5E before the closing flag, pairs of every kind.
    inputs << QByteArray::fromHex("7E5E7E");
    inputs << QByteArray::fromHex("7E") + QByteArray(40, '\x5E') + QByteArray::fromHex("7E");
    inputs << QByteArray::fromHex("7E5E5D5E7D5E005E5E7D5D5E") + randomBytes(random, 20) + QByteArray::fromHex("5E7E");
    inputs << QByteArray(1025, '\x7E');
    inputs << QByteArray(1026, '\x7E');
    return inputs;
}

} // namespace rm::test
