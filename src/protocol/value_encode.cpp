// Encoding parameter texts into object contents for set commands, and the content widths of
// query commands.

#include "protocol/value_codec.h"
#include "protocol/object_codes.h"

#include "protocol/value_numbers.h"

#include <QStringEncoder>
#include <cmath>

namespace rm {

namespace {

// Writes the low `width` bytes of `value` at content[0..width), low byte first (two's
// complement, so signed and unsigned types of one width are written alike).
void putLittleEndian(QByteArray &content, std::int64_t value, int width)
{
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < width && i < content.size(); ++i) {
        content[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
}

// The text's bytes, cut to 20 at a character boundary (a character is never split in half), then
// zero bytes up to 20. Texts are written in UTF-8, the encoding of this station's locale.
void putText20(QByteArray &content, const QString &value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype n = value.at(i).isHighSurrogate() && i + 1 < value.size() ? 2 : 1;
        const QByteArray ch = value.mid(i, n).toUtf8();
        if (bytes.size() + ch.size() > 20)
            break;
        bytes += ch;
        i += n;
    }
    for (qsizetype i = 0; i < bytes.size(); ++i)
        content[i] = bytes[i];
}

void putIpAddress(QByteArray &content, const QString &value)
{
    const QStringList parts = value.split(u'.');
    if (parts.size() < 4)
        throw CodecError(CodecErrorKind::IpAddress, IpAddressErrorText);
    // Parts after the fourth are ignored; each part gives the low byte of its decimal value.
    for (int k = 0; k < 4; ++k)
        content[k] = static_cast<char>(detail::decimalIntegerOrThrow(parts.at(k)) & 0xFF);
}

void putMacAddress(QByteArray &content, const QString &value)
{
    const QStringList parts = value.split(u'-');
    if (parts.size() < 6)
        throw CodecError(CodecErrorKind::MacAddress, MacAddressErrorText);
    for (int k = 0; k < 6; ++k)
        content[k] = static_cast<char>(detail::hexIntegerOrThrow(parts.at(k)) & 0xFF);
}

bool contains(const QString &text, const char *what)
{
    return text.contains(QLatin1String(what));
}

} // namespace

int DataTypeWidth(const QString &dataType)
{
    if (dataType == u"bit" || dataType == u"uint1" || dataType == u"sint1")
        return 1;
    if (dataType == u"uint2" || dataType == u"sint2")
        return 2;
    if (dataType == u"uint3")
        return 3;
    if (dataType == u"uint4" || dataType == u"sint4" || dataType == u"ipaddress" || dataType == u"float")
        return 4;
    if (dataType == u"macaddress")
        return 6;
    if (dataType == u"str20")
        return 20;
    // "0", "" and any unknown type: the object goes without content (length 3).
    return 0;
}

int QueryContentWidth(std::uint16_t code, const QString &dataType)
{
    return (code & 0x0FFF) == FrequencyCode ? 4 : DataTypeWidth(dataType);
}

RangeCheck CheckAndScaleValue(const QString &value, const QString &scale, const QString &min,
                              const QString &max)
{
    // "Scale 10" is also found in "Scale 100": both mean fractional limits.
    const bool scaled = contains(scale, "Scale 10");
    bool inRange = true;
    if (max.isEmpty()) {
        // no range check
    } else if (min.isEmpty()) {
        inRange = detail::decimalFractionOrThrow(value)
                  <= static_cast<double>(detail::decimalIntegerOrThrow(max));
    } else if (scaled) {
        const double v = detail::decimalFractionOrThrow(value);
        inRange = detail::decimalFractionOrThrow(min) <= v && v <= detail::decimalFractionOrThrow(max);
    } else {
        const double v = detail::decimalFractionOrThrow(value);
        inRange = static_cast<double>(detail::decimalIntegerOrThrow(min)) <= v
                  && v <= static_cast<double>(detail::decimalIntegerOrThrow(max));
    }
    if (!inRange)
        return {};

    if (contains(scale, "Scale 100"))
        return {true, QString::number(detail::roundHalfEven(detail::decimalFractionOrThrow(value) * 100, value))};
    if (scaled)
        return {true, QString::number(detail::roundHalfEven(detail::decimalFractionOrThrow(value) * 10, value))};
    return {true, value};
}

int WattToDbmTenths(std::uint16_t watts)
{
    if (watts == 0) {
        throw CodecError(CodecErrorKind::Power,
                         QStringLiteral("A power of 0 W has no value in dBm and cannot be set"));
    }
    return static_cast<int>(detail::roundHalfEven(std::log10(static_cast<double>(watts) * 1000.0) * 100.0,
                                                 QString::number(watts)));
}

EncodedValue EncodeValue(std::uint16_t code, const QString &value, const QString &dataType,
                         const QString &unit, EncodeMode mode)
{
    code &= 0x0FFF;
    EncodedValue result;
    result.width = DataTypeWidth(dataType);
    result.content = QByteArray(result.width, '\0');
    if (mode == EncodeMode::WidthOnly || result.width == 0)
        return result;

    const bool hex = unit == u"Hex";
    const auto number = [&] {
        return hex ? detail::hexIntegerOrThrow(value) : detail::decimalIntegerOrThrow(value);
    };
    QByteArray &content = result.content;

    if (dataType == u"bit") {
        putLittleEndian(content, detail::decimalIntegerOrThrow(value), 1);
    } else if (dataType == u"uint1" || dataType == u"sint1") {
        const std::int64_t n = number();
        putLittleEndian(content, n, 1);
        // Attenuators take 0..31 dB; the written byte is what is checked.
        if (!hex && (code == 0x0440 || code == 0x0441) && (n & 0xFF) > 31)
            throw CodecError(CodecErrorKind::BeyondRange, BeyondRangeText);
    } else if (dataType == u"uint2" || dataType == u"sint2") {
        if (!hex && unit.contains(u'W')) {
            const auto watts = static_cast<std::uint16_t>(detail::decimalIntegerOrThrow(value) & 0xFFFF);
            putLittleEndian(content, WattToDbmTenths(watts), 2);
        } else {
            putLittleEndian(content, number(), 2);
        }
    } else if (dataType == u"uint3" || dataType == u"uint4" || dataType == u"sint4") {
        putLittleEndian(content, number(), result.width);
    } else if (dataType == u"str20") {
        putText20(content, value);
    } else if (dataType == u"ipaddress") {
        putIpAddress(content, value);
    } else if (dataType == u"float") {
        putLittleEndian(content, detail::roundHalfEven(detail::decimalFractionOrThrow(value) * 1000000.0, value), 4);
    } else if (dataType == u"macaddress") {
        putMacAddress(content, value);
    }
    return result;
}

} // namespace rm
