#pragma once
// Number reading and writing shared by the value codec and the channel list. Internal to
// src/protocol. Texts use the dot as decimal separator whatever the machine's locale, so that
// stored values read the same on every station.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace rm::detail {

// Optional sign and decimal digits, surrounding blanks ignored; std::nullopt otherwise or when the
// value does not fit 64 bits.
std::optional<std::int64_t> parseDecimalInteger(QStringView text);

// 1 to 16 hexadecimal digits without prefix, surrounding blanks ignored; the 64 bits as a signed
// number (two's complement), since only the low bytes are ever written.
std::optional<std::int64_t> parseHexInteger(QStringView text);

// A decimal fraction ("12.5", "-3", ".5", "1e3"); std::nullopt for anything else, infinities and
// NaN included.
std::optional<double> parseDecimalFraction(QStringView text);

// The same, raising CodecError (Conversion) with a text naming the value.
std::int64_t decimalIntegerOrThrow(const QString &text);
std::int64_t hexIntegerOrThrow(const QString &text);
double decimalFractionOrThrow(const QString &text);

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4). Raises CodecError
// (Conversion) naming `source` (the text the value came from) when the result does not fit 64 bits.
std::int64_t roundHalfEven(double value, const QString &source);

// value / 10^decimals as the shortest exact decimal text: no trailing zeros, no exponent, a
// leading "-" when negative (253, 1 -> "25.3"; 30, 1 -> "3"; -5, 1 -> "-0.5").
QString scaledDecimalText(std::int64_t value, int decimals);

} // namespace rm::detail
