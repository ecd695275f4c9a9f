/*
 * Parses the number shapes stored in parameter texts and formats scaled integers back into decimal
 * text. Each parser checks the text's shape character by character before any Qt conversion, so
 * only the forms the header describes get through. The OrThrow wrappers turn std::nullopt into a
 * Conversion CodecError that quotes the text. roundHalfEven forces round-to-nearest-even for one
 * call and then restores the caller's rounding mode.
 */
#include "protocol/value_numbers.h"

#include "protocol/codec_error.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace rm::detail {

namespace {

// Only the ten ASCII digits count, not digits from other Unicode scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString quoted(const QString &text) { return QStringLiteral("\"%1\"").arg(text); }

} // namespace

std::optional<std::int64_t> parseDecimalInteger(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    // The sign is optional, but a lone "+" or "-" leaves i at the end and is rejected, as is an
    // empty text.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k) {
        if (!isDigit(t[k]))
            return std::nullopt;
    }
    bool ok = false;
    // A text of digits alone can still overflow 64 bits: "9223372036854775808" passes the shape
    // check, then toLongLong reports ok as false.
    const qlonglong value = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> parseHexInteger(QStringView text)
{
    const QStringView t = text.trimmed();
    // Sixteen hexadecimal digits fill 64 bits exactly; a seventeenth would shift bits out.
    if (t.isEmpty() || t.size() > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : t) {
        if (!isHexDigit(c))
            return std::nullopt;
        const char16_t u = c.unicode();
        // OR-ing with 0x20 folds 'A'..'F' to 'a'..'f', so 'C' (0x43) becomes 'c' (0x63) and gives
        // 12.
        const unsigned digit = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        value = (value << 4) | digit;
    }
    // A set top bit gives a negative result, so "FFFFFFFFFFFFFFFF" gives -1 and its low bytes are
    // still all 0xFF.
    return static_cast<std::int64_t>(value);
}

std::optional<double> parseDecimalFraction(QStringView text)
{
    const QStringView t = text.trimmed();
    // Shape check first: QString::toDouble also takes "inf", "nan" and hexadecimal forms.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // The digit count covers both sides of the dot, so "5." and ".5" pass while "." alone fails.
    qsizetype digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent needs at least one digit, so "1e" and "1e+" are rejected.
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        qsizetype expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double value = t.toString().toDouble(&ok);
    // A shape that is valid but too large, such as "1e400", fails here on ok or on the finiteness
    // test.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::int64_t decimalIntegerOrThrow(const QString &text)
{
    if (const auto value = parseDecimalInteger(text))
        return *value;
    throw CodecError(CodecErrorKind::Conversion,
                     QStringLiteral("%1 is not a valid integer value").arg(quoted(text)));
}

std::int64_t hexIntegerOrThrow(const QString &text)
{
    if (const auto value = parseHexInteger(text))
        return *value;
    throw CodecError(CodecErrorKind::Conversion,
                     QStringLiteral("%1 is not a valid hexadecimal value").arg(quoted(text)));
}

double decimalFractionOrThrow(const QString &text)
{
    if (const auto value = parseDecimalFraction(text))
        return *value;
    throw CodecError(CodecErrorKind::Conversion,
                     QStringLiteral("%1 is not a valid number").arg(quoted(text)));
}

std::int64_t roundHalfEven(double value, const QString &source)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // nearbyint rounds in the current mode; the station never changes it from to-nearest-even,
    // but say so explicitly rather than rely on it.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(oldMode);
    // The value -2^63 fits and passes, while 2^63 and anything larger throws, for example 1e19.
    if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) {
        throw CodecError(CodecErrorKind::Conversion,
                         QStringLiteral("%1 is out of the range of integer values").arg(quoted(source)));
    }
    return static_cast<std::int64_t>(rounded);
}

QString scaledDecimalText(std::int64_t value, int decimals)
{
    const bool negative = value < 0;
    // Magnitude as unsigned so that the most negative value has one too.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    std::uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i)
        divisor *= 10;
    const std::uint64_t whole = magnitude / divisor;
    std::uint64_t fraction = magnitude % divisor;
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    if (fraction != 0) {
        // The fraction is left-padded to `decimals` digits and its trailing zeros are then
        // dropped: (1050, 3) gives fraction 50, then "050", then "05", so "1.05"; (-5, 1) gives
        // "-0.5".
        QString digits = QString::number(fraction).rightJustified(decimals, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return text;
}

} // namespace rm::detail
