/*
 * Converts between hexadecimal text and numbers or bytes. HexTextToInt parses up to eight digits
 * into a 32-bit value and throws a CodecError on anything else. BytesToSpacedHex writes bytes as
 * blank-separated upper-case pairs.
 */
#include "protocol/hex_text.h"

#include "protocol/codec_error.h"

namespace rm {

std::uint32_t HexTextToInt(const QString &text)
{
    // At most 8 digits: a site number is 32 bits, and a longer text would wrap silently.
    if (text.size() > 8) {
        throw CodecError(CodecErrorKind::Conversion,
                         QStringLiteral("\"%1\" is not a valid hexadecimal value").arg(text));
    }
    std::uint32_t value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        unsigned digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            throw CodecError(CodecErrorKind::Conversion,
                             QStringLiteral("\"%1\" is not a valid hexadecimal value").arg(text));
        // Shifting four bits per digit builds the value high digit first: "0A02" goes 0x0, 0xA,
        // 0xA0, 0xA02 (2562). The eight-digit limit above keeps the shifts within 32 bits.
        value = (value << 4) | digit;
    }
    return value;
}

QString BytesToSpacedHex(QByteArrayView bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += u' ';
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // The high nibble indexes the digit table first, so 0x1A gives '1' then 'A'.
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

} // namespace rm
