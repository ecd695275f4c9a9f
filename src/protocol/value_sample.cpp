// Plausible contents for the field simulator's answers.

#include "protocol/value_codec.h"

namespace rm {

namespace {

void putLittleEndian(QByteArray &content, std::uint32_t value)
{
    for (qsizetype i = 0; i < content.size() && i < 4; ++i) {
        content[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

} // namespace

QByteArray SampleContent(std::uint16_t code)
{
    code &= 0x0FFF;
    const int width = DecodedContentWidth(code).value_or(0);
    QByteArray content(width, '\0');
    if (width == 0)
        return content;

    switch (code) {
    case 0x0003: putLittleEndian(content, 1); break;              // band selective repeater
    case 0x0004: content.replace(0, 7, "RM-R100"); break;         // device model
    case 0x0005: content.replace(0, 8, "SN000001"); break;        // product serial number
    case 0x000A: content.replace(0, 4, "V1.0"); break;            // software version
    case 0x0006: putLittleEndian(content, 1); break;              // carriers
    case 0x0138: putLittleEndian(content, 1); break;              // IP+UDP
    case 0x0131: putLittleEndian(content, 9000); break;           // centre port
    case 0x0134: putLittleEndian(content, 60); break;             // heartbeat, s
    case 0x0450: putLittleEndian(content, 20); break;             // VSWR threshold 2.0
    case 0x0501: putLittleEndian(content, 35); break;             // temperature, degC
    case 0x0503: putLittleEndian(content, static_cast<std::uint8_t>(-40)); break; // DL input, dBm
    case 0x0505: putLittleEndian(content, 33); break;             // DL output, dBm
    case 0x0506:
    case 0x0515: putLittleEndian(content, 12); break;             // VSWR 1.2
    case 0x0507: putLittleEndian(content, static_cast<std::uint8_t>(-70)); break; // UL input, dBm
    case 0x0508: putLittleEndian(content, 20); break;             // UL output, dBm
    case 0x0509:
    case 0x050A: putLittleEndian(content, 60); break;             // gains, dB
    case 0x05A0: putLittleEndian(content, static_cast<std::uint16_t>(-1050)); break; // -105.0 dBm
    case 0x05B4: putLittleEndian(content, 120); break;            // supply 12.0 V
    case 0x0A27: putLittleEndian(content, 1); break;              // alarm delay 225 s
    case 0x0BEF: putLittleEndian(content, 2); break;              // wideband mode
    case 0x0A10: putLittleEndian(content, 703000000); break;      // channel 0
    case 0x0A18: putLittleEndian(content, 8850000); break;        // 885 MHz
    case 0x0A19: putLittleEndian(content, 9300000); break;        // 930 MHz
    case 0x0A1A: putLittleEndian(content, 250000); break;         // 25 MHz
    case 0x0A1B: putLittleEndian(content, 2000); break;           // 0.2 MHz
    case 0x0A16:
    case 0x0A17: putLittleEndian(content, 0xFFFF); break;         // all channels on
    default: break;                                               // alarms 0, switches OFF, ...
    }
    return content;
}

} // namespace rm
