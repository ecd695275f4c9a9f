/*
 * Builds the parameter tables a simulated unit answers from: the ordered code list of a main or a
 * remote unit, a map from each code to its starting content, and the fixed layout of the answer to
 * the remote-unit initialisation query. templateCodes decides which codes exist and in what order.
 * initialValues fills each of those codes with the value codec's SampleContent, adds an enable
 * code for each alarm, and then overwrites the identity codes with the unit's own site number,
 * device number and address. initRemoteUnitContent stands apart from the other two and only
 * reorders the four port counts.
 */
#include "sim/unit_template.h"

#include "protocol/value_codec.h"

namespace rm::sim {

namespace {

QList<std::uint16_t> alarmCodes()
{
    QList<std::uint16_t> codes;
    for (std::uint16_t c = FirstAlarmCode; c <= LastAlarmCode; ++c)
        codes.append(c);
    return codes;
}

// The lowest byte comes first: littleEndian(0x01020304, 4) gives the bytes 04 03 02 01. Bits above
// 8*width are dropped.
QByteArray littleEndian(std::uint32_t value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

QList<std::uint16_t> templateCodes(UnitKind kind)
{
    const QList<std::uint16_t> deviceInformation = {0x0003, 0x0004, 0x0005, 0x0006,
                                                    0x0007, 0x0008, 0x000A, 0x000B};
    QList<std::uint16_t> codes = deviceInformation;
    // A remote unit gets the device information, its device number, the alarms and a short list,
    // and it returns before the main-unit lists. Only the main list holds SiteNumberCode and
    // DeviceIpCode, and initialValues depends on that through its contains checks.
    if (kind == UnitKind::Remote) {
        codes += {0x0102};
        codes += {0x0501, 0x0505, 0x0506, 0x0550, 0x0551};
        codes += alarmCodes();
        codes += {0x0401, 0x0440, 0x0441, 0x0453, 0x0454};
        return codes;
    }
    codes += {0x0101, 0x0102, 0x0111, 0x0112, 0x0113, 0x0114, 0x0115, 0x0120, 0x0130, 0x0131,
              0x0134, 0x0138, 0x0139, 0x0140, 0x0142, 0x0151, 0x0152, 0x0153, 0x0160, 0x0161,
              0x0B4C};
    codes += {0x0501, 0x0503, 0x0505, 0x0506, 0x0507, 0x0508, 0x0509, 0x050A, 0x0515, 0x0550,
              0x0551, 0x05A0, 0x05B4};
    codes += alarmCodes();
    codes += {0x0401, 0x0402, 0x0440, 0x0441, 0x0450, 0x0451, 0x0452, 0x0453, 0x0454, 0x0455,
              0x0456, 0x0A27, 0x0AA0, 0x0BEF};
    codes += {0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0430, 0x0434,
              0x0436, 0x0A10};
    codes += {0x0A02, 0x0A16, 0x0A17, 0x0A18, 0x0A19, 0x0A1A, 0x0A1B};
    return codes;
}

QMap<std::uint16_t, QByteArray> initialValues(UnitKind kind, std::uint32_t siteNumber,
                                              std::uint8_t deviceNumber, std::uint32_t ipv4)
{
    QMap<std::uint16_t, QByteArray> values;
    // Each template code first gets the codec's sample content, so every value starts at the width
    // the codec fixes for that code.
    for (std::uint16_t code : templateCodes(kind))
        values.insert(code, SampleContent(code));
    for (std::uint16_t code : alarmCodes()) {
        // The enable code sits 0x0100 below its alarm, so 0x0317 is enabled through 0x0217. A
        // one-byte enable is set to 1 (enabled), and wider sample content is kept as it is.
        const auto enable = static_cast<std::uint16_t>(code - 0x0100);
        QByteArray content = SampleContent(enable);
        if (content.size() == 1)
            content[0] = 1;
        values.insert(enable, content);
    }
    // Only main units list 0x0101, so a remote unit never gains a site number here.
    if (values.contains(SiteNumberCode))
        values[SiteNumberCode] = littleEndian(siteNumber, 4);
    // Set without a check: both templates list 0x0102, so this replaces the sample value and never
    // adds a new code.
    values[DeviceNumberCode] = QByteArray(1, static_cast<char>(deviceNumber));
    if (values.contains(DeviceIpCode)) {
        // Dotted-quad order: the first byte is the first number of the address.
        QByteArray ip(4, '\0');
        // The most significant byte comes first, so 0x7F000001 becomes 7F 00 00 01, that is
        // 127.0.0.1.
        for (int i = 0; i < 4; ++i)
            ip[i] = static_cast<char>((ipv4 >> (24 - 8 * i)) & 0xFF);
        values[DeviceIpCode] = ip;
    }
    return values;
}

QByteArray initRemoteUnitContent(const OpticalCounts &counts)
{
    // Bytes 0..3 stay zero. Counts {2,0,1,0} give 00 00 00 00 01 00 02 00, because ports 3 and 4
    // come before ports 1 and 2.
    QByteArray content(8, '\0');
    content[4] = static_cast<char>(counts[2]);
    content[5] = static_cast<char>(counts[3]);
    content[6] = static_cast<char>(counts[0]);
    content[7] = static_cast<char>(counts[1]);
    return content;
}

} // namespace rm::sim
