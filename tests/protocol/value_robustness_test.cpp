// Whatever bytes or texts arrive, the value codec stays inside what it is given. Each input lives
// in a heap block of exactly its size, so under AddressSanitizer a read one byte past it fails.

#include "protocol/value_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace rm {
namespace {

// A heap block of exactly `size` bytes (no terminator, no spare capacity).
struct ExactBytes {
    // Allocates one byte when size is zero or less; since the view still reports `size`, that byte
    // is never inside the view. The bytes start uninitialised and each test fills them.
    explicit ExactBytes(qsizetype size) : data(new char[static_cast<size_t>(size > 0 ? size : 1)]), size(size) {}
    // The view covers exactly `size` bytes with no terminator after them, so any read past its end
    // leaves the block.
    QByteArrayView view() const { return {data.get(), size}; }
    std::unique_ptr<char[]> data;
    qsizetype size;
};

// Checks one decode by its status. Decoded must take at least the three header bytes and no more
// than the input holds. Every failure status must give span 0 and no text. An ASSERT here ends
// only this helper, so the caller's loops keep going.
void checkDecode(std::uint16_t code, const ExactBytes &bytes, const QStringList &channels)
{
    const DecodedObject decoded = DecodeObjectText(code, bytes.view(), channels);
    switch (decoded.status) {
    case DecodeStatus::Decoded:
        ASSERT_GE(decoded.span, 3);
        ASSERT_LE(decoded.span, bytes.size);
        break;
    case DecodeStatus::RunsPast:
    case DecodeStatus::BadLength:
    case DecodeStatus::EndsWalk:
        ASSERT_EQ(decoded.span, 0);
        ASSERT_TRUE(decoded.text.isEmpty());
        break;
    }
}

// Covers every code from 0 to 0x0FFF, every size from 0 to 26 and three random fills per size,
// each against two channel lists: 4096 × 27 × 3 × 2 = 663,552 decodes.
TEST(ValueRobustness, DecodeOfEveryCodeStaysInsideShortInputs)
{
    // Each input is decoded against a list rebuilt from these four texts and again against
    // FrequencyListAtStart().
    const QStringList channels = *RebuildFrequencyChannelList("885", "930", "25", "0.2");
    // A fixed seed gives the same byte sequence on every run, so a failing input repeats.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int c = 0; c <= 0x0FFF; ++c) {
        const auto code = static_cast<std::uint16_t>(c);
        SCOPED_TRACE(c);
        for (qsizetype size = 0; size <= 26; ++size) {
            // A new block for each size, so its end is the end of the input.
            ExactBytes bytes(size);
            for (int round = 0; round < 3; ++round) {
                for (qsizetype i = 0; i < size; ++i)
                    bytes.data[static_cast<size_t>(i)] = static_cast<char>(byte(random));
                checkDecode(code, bytes, channels);
                checkDecode(code, bytes, FrequencyListAtStart());
            }
        }
    }
}

// The expected span 23 is 3 + 20, so the content of code 0x0004 is 20 bytes wide. That leaves 17
// of the 40 bytes after it.
TEST(ValueRobustness, DecodeReadsOnlyTheObjectWithinALongerList)
{
    // An object followed by others: only 3 + width bytes are taken, the rest is left alone.
    ExactBytes bytes(40);
    // Fills the bytes with the letters A to Z, wrapping: byte 26 is 'A' again.
    for (qsizetype i = 0; i < 40; ++i)
        bytes.data[static_cast<size_t>(i)] = static_cast<char>(0x41 + i % 26);
    bytes.data[0] = 0x05;
    const DecodedObject decoded = DecodeObjectText(0x0004, bytes.view());
    EXPECT_EQ(decoded.status, DecodeStatus::Decoded);
    EXPECT_EQ(decoded.span, 23);
    // One character of text for each content byte.
    EXPECT_EQ(decoded.text.size(), 20);
}

// Each of 3000 random values is encoded for 13 types, 4 units and 2 codes, 104 calls per round. A
// call either returns exactly DataTypeWidth(type) bytes or throws CodecError with a message; any
// other exception fails the test.
TEST(ValueRobustness, EncodeOfRandomTextsGivesTheTypeWidthOrACodecError)
{
    // Digits, hex letters, signs, a dot, exponent letters, a space, a comma and one non-ASCII
    // character, so most values are malformed numbers.
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEFxyz.-+ eE,温");
    const QString types[] = {"bit", "uint1", "sint1", "uint2", "sint2", "uint3", "uint4", "sint4",
                             "str20", "ipaddress", "macaddress", "float", "0"};
    const QString units[] = {"", "Hex", "W", "dBm"};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    // Length 0 gives an empty value.
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        QString value;
        for (int n = length(random); n > 0; --n)
            value += alphabet.at(pick(random));
        for (const QString &type : types) {
            for (const QString &unit : units) {
                for (const std::uint16_t code : {std::uint16_t{0x0440}, std::uint16_t{0x0151}}) {
                    try {
                        const EncodedValue encoded = EncodeValue(code, value, type, unit);
                        ASSERT_EQ(encoded.width, DataTypeWidth(type));
                        ASSERT_EQ(encoded.content.size(), encoded.width);
                    } catch (const CodecError &e) {
                        ASSERT_FALSE(e.text().isEmpty());
                    }
                }
            }
        }
        // Both calls share one try, so when CheckAndScaleValue throws, HexTextToInt is not reached
        // that round. Their results are not checked, only the kind of error.
        try {
            CheckAndScaleValue(value, QStringLiteral("Scale 10"), QStringLiteral("0"), QStringLiteral("50"));
            HexTextToInt(value);
        } catch (const CodecError &e) {
            ASSERT_FALSE(e.text().isEmpty());
        }
    }
}

} // namespace
} // namespace rm
