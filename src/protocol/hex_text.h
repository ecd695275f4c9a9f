#pragma once
// The two small text helpers of the value codec: reading object-code and site-number texts, and
// writing bytes as blank-separated hexadecimal groups.

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace rm {

// Reads hexadecimal digit text such as the ParamCode "0A02" or a site number "12345678"; letters
// count case-insensitively. An empty text gives 0. A character that is not a hexadecimal digit
// ("G", "-", a blank, ...) or a text of more than 8 digits raises a CodecError of kind
// Conversion naming the text: such a text never becomes a made-up number.
std::uint32_t HexTextToInt(const QString &text);

// Each byte as two upper-case hexadecimal digits, groups separated by one blank, no blank after
// the last ("00 1A FF"); an empty input gives an empty text.
QString BytesToSpacedHex(QByteArrayView bytes);

} // namespace rm
