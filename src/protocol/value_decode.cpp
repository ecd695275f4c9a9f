// Decoding object contents into display text, by rules fixed per object code.

#include "protocol/value_codec.h"

#include "protocol/value_numbers.h"

#include <QStringDecoder>

namespace rm {

namespace {

enum class Rule {
    Text20,        // 20 bytes of text
    Unsigned8,     // decimal
    Hex32,         // 8 upper-case hexadecimal digits
    Hex8,          // 2 upper-case hexadecimal digits
    Dotted4,       // a.b.c.d
    Unsigned16,    // decimal
    List8,         // list lookup of an unsigned 8-bit number
    List16,        // list lookup of an unsigned 16-bit number
    Unsigned8Div10,
    Signed8,
    Signed16Div10,
    Frequency,     // 0x0A10: the CB_Frequency item of the uplink frequency
    Signed32Div10000,
    Mac6,          // six bytes as XX-XX-XX-XX-XX-XX
    EndsWalk,      // 0x0BA0
};

struct Row {
    Rule rule;
    int width;
};

bool in(std::uint16_t code, std::uint16_t first, std::uint16_t last)
{
    return code >= first && code <= last;
}

// The decoding table. The walk advances by 3 + width whatever the object's length byte says;
// codes without a row are walked by their own length byte.
std::optional<Row> rowFor(std::uint16_t code)
{
    if (code == 0x0003 || code == 0x0138 || code == 0x0140 || code == 0x0142 || in(code, 0x0201, 0x02FF)
        || in(code, 0x0301, 0x03FF) || in(code, 0x0401, 0x0409) || code == 0x0A27 || code == 0x0BE0
        || in(code, 0x0BEA, 0x0BEF) || code == 0x0C8E || code == 0x0C9D)
        return Row{Rule::List8, 1};
    if (in(code, 0x0004, 0x0005) || in(code, 0x0007, 0x0008) || code == 0x000A || in(code, 0x0111, 0x0115)
        || code == 0x0120)
        return Row{Rule::Text20, 20};
    if (code == 0x0006 || code == 0x000B || in(code, 0x0440, 0x0447) || code == 0x0A02 || code == 0x0A07
        || in(code, 0x0AB6, 0x0ABB) || code == 0x0B21 || code == 0x0BE4)
        return Row{Rule::Unsigned8, 1};
    if (code == 0x0101)
        return Row{Rule::Hex32, 4};
    if (code == 0x0102)
        return Row{Rule::Hex8, 1};
    if (code == 0x0130 || in(code, 0x0151, 0x0153) || code == 0x0160)
        return Row{Rule::Dotted4, 4};
    if (code == 0x0131 || code == 0x0134 || code == 0x0139 || code == 0x0161 || code == 0x0BE5
        || code == 0x0A16 || code == 0x0A17)
        return Row{Rule::Unsigned16, 2};
    if (in(code, 0x0410, 0x042F) || code == 0x0430 || code == 0x0434 || code == 0x0436)
        return Row{Rule::List16, 2};
    if (code == 0x0450 || code == 0x0471 || code == 0x0477 || code == 0x0506 || code == 0x0515
        || code == 0x051E || code == 0x0524 || code == 0x05B4 || code == 0x0AB4)
        return Row{Rule::Unsigned8Div10, 1};
    if (in(code, 0x0451, 0x0457) || in(code, 0x046C, 0x0470) || in(code, 0x0474, 0x0476)
        || in(code, 0x0501, 0x0505) || in(code, 0x0507, 0x0514) || in(code, 0x0516, 0x051D)
        || in(code, 0x051F, 0x0521) || in(code, 0x0550, 0x0553) || in(code, 0x0BE1, 0x0BE3)
        || in(code, 0x0BE6, 0x0BE9))
        return Row{Rule::Signed8, 1};
    if (code == 0x05A0 || code == 0x0AA0)
        return Row{Rule::Signed16Div10, 2};
    if (code == 0x0A10)
        return Row{Rule::Frequency, 4};
    if (in(code, 0x0A18, 0x0A1B))
        return Row{Rule::Signed32Div10000, 4};
    if (code == 0x0B4C)
        return Row{Rule::Mac6, 6};
    if (code == 0x0BA0)
        return Row{Rule::EndsWalk, 0};
    return std::nullopt;
}

// Little-endian unsigned number of `width` bytes at content[0..width). The caller has checked
// that the bytes are there.
std::uint32_t readUnsigned(QByteArrayView content, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(content[i]);
    return value;
}

// 20 bytes of text, cut at the first zero byte: the unit pads with zero bytes, and a stored text
// carrying them would neither compare nor print as the text it is. UTF-8 as this station writes
// texts; a unit sending single-byte text that is not valid UTF-8 gets Latin-1, so no byte is lost.
QString text20(QByteArrayView content)
{
    QByteArrayView bytes = content.first(20);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes = bytes.first(zero);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

QString decodeContent(Rule rule, std::uint16_t code, QByteArrayView content,
                      const QStringList &frequencyChannels)
{
    switch (rule) {
    case Rule::Text20:
        return text20(content);
    case Rule::Unsigned8:
        return QString::number(readUnsigned(content, 1));
    case Rule::Hex32:
        return QStringLiteral("%1").arg(readUnsigned(content, 4), 8, 16, QLatin1Char('0')).toUpper();
    case Rule::Hex8:
        return BytesToSpacedHex(content.first(1));
    case Rule::Dotted4:
        return QStringLiteral("%1.%2.%3.%4")
            .arg(readUnsigned(content.sliced(0), 1))
            .arg(readUnsigned(content.sliced(1), 1))
            .arg(readUnsigned(content.sliced(2), 1))
            .arg(readUnsigned(content.sliced(3), 1));
    case Rule::Unsigned16:
        return QString::number(readUnsigned(content, 2));
    case Rule::List8:
        return EnumNumberToText(code, readUnsigned(content, 1), frequencyChannels).value_or(QString());
    case Rule::List16:
        return EnumNumberToText(code, readUnsigned(content, 2), frequencyChannels).value_or(QString());
    case Rule::Unsigned8Div10:
        return detail::scaledDecimalText(readUnsigned(content, 1), 1);
    case Rule::Signed8:
        return QString::number(static_cast<std::int8_t>(readUnsigned(content, 1)));
    case Rule::Signed16Div10:
        return detail::scaledDecimalText(static_cast<std::int16_t>(readUnsigned(content, 2)), 1);
    case Rule::Frequency: {
        // A frequency off the channel list (or before the list was built) shows in hertz.
        const std::uint32_t hertz = readUnsigned(content, 4);
        const std::int64_t item = ChannelItemForUplinkFrequency(hertz);
        if (item >= 0 && item < frequencyChannels.size())
            return frequencyChannels.at(static_cast<qsizetype>(item));
        return QString::number(hertz);
    }
    case Rule::Signed32Div10000:
        return detail::scaledDecimalText(static_cast<std::int32_t>(readUnsigned(content, 4)), 4);
    case Rule::Mac6: {
        QStringList parts;
        for (int i = 0; i < 6; ++i)
            parts << BytesToSpacedHex(content.sliced(i, 1));
        return parts.join(u'-');
    }
    case Rule::EndsWalk:
        break;
    }
    return {};
}

} // namespace

std::optional<int> DecodedContentWidth(std::uint16_t code)
{
    if (const auto row = rowFor(code & 0x0FFF))
        return row->width;
    return std::nullopt;
}

DecodedObject DecodeObjectText(std::uint16_t code, QByteArrayView object)
{
    return DecodeObjectText(code, object, FrequencyListAtStart());
}

DecodedObject DecodeObjectText(std::uint16_t code, QByteArrayView object,
                               const QStringList &frequencyChannels)
{
    code &= 0x0FFF;
    DecodedObject result;
    const auto row = rowFor(code);
    if (!row) {
        // Not decoded: walked by its own length byte, which must at least cover the head.
        if (object.isEmpty())
            return result;   // RunsPast
        const int length = static_cast<std::uint8_t>(object[0]);
        if (length < 3) {
            result.status = DecodeStatus::BadLength;
            return result;
        }
        if (length > object.size())
            return result;   // RunsPast
        result.status = DecodeStatus::Decoded;
        result.span = length;
        return result;
    }
    if (row->rule == Rule::EndsWalk) {
        result.status = DecodeStatus::EndsWalk;
        return result;
    }
    const int span = 3 + row->width;
    if (object.size() < span)
        return result;   // RunsPast: the content would be read past the bytes given
    result.status = DecodeStatus::Decoded;
    result.span = span;
    result.text = decodeContent(row->rule, code, object.sliced(3, row->width), frequencyChannels);
    return result;
}

} // namespace rm
