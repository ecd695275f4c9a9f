#pragma once
// The texts a unit's answer reports its failures with: the response flag of the header (byte 13)
// and the object error code of each object (top 4 bits of the code's second byte).

#include <QString>
#include <cstdint>

namespace rm {

// The text of a non-zero response flag: 1 command executed conditionally, 2 device number
// error, 3 length error, 4 CRC check error, any other value other error.
QString responseFlagText(std::uint8_t responseFlag);

// "0x" + the object code as 4 upper-case hex digits + the text of the object error code, with
// nothing between them; empty for the codes without a text (0, 7, 8, 10-15).
QString objectErrorText(std::uint16_t code, std::uint8_t errorCode);

} // namespace rm
