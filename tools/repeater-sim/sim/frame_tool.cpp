/*
 * Turns hex or SMS text into a decoded frame and a printable field listing, and builds frame text
 * from fields and objects. describeFrame normalises input of any accepted form into the decoded
 * form with flags at both ends, then reads the header, walks the objects and checks the CRC;
 * buildFrameText reuses composeRawFrame and the wire or SMS forms.
 */
#include "sim/frame_tool.h"

#include "protocol/frame.h"

#include <QRegularExpression>

namespace rm::sim {

namespace {

// A description with only the error set, as callers expect on failure.
FrameDescription failed(const QString &text)
{
    FrameDescription d;
    d.error = text;
    return d;
}

QString hexByte(std::uint8_t value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

FrameDescription describeFrame(const QString &input)
{
    QString text = input;
    // Blanks and colons are stripped first, so "7E 03:01" reads as 7E0301.
    text.remove(QRegularExpression(QStringLiteral("[\\s:]")));
    FrameDescription d;
    if (text.startsWith(QLatin1Char('!'))) {
        // A candidate with a mismatching CRC still counts as found; it is described and the CRC
        // line reports the mismatch.
        const TextFrame frame = findTextFrame(text.toLatin1());
        if (!frame.found)
            return failed(QStringLiteral("no \"!\"-framed frame of 16 bytes or more in the text"));
        d.form = QStringLiteral("sms");
        d.decoded = frame.decoded;
    } else {
        static const QRegularExpression hexOnly(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        if (!hexOnly.match(text).hasMatch())
            return failed(QStringLiteral("not an even number of hexadecimal digits"));
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        // Input that both starts and ends with 0x7E is taken as escaped wire form and unescaped
        // between the flags; anything else is bare bytes given flags.
        if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes.front()) == FrameFlag
            && static_cast<std::uint8_t>(bytes.back()) == FrameFlag) {
            d.form = QStringLiteral("wire");
            d.decoded = UnescapeFrame(QByteArrayView(bytes).sliced(1, bytes.size() - 2));
        } else {
            d.form = QStringLiteral("raw");
            d.decoded = QByteArray(1, static_cast<char>(FrameFlag)) + bytes + QByteArray(1, static_cast<char>(FrameFlag));
        }
    }
    // Every branch above leaves flags at both ends, so this size check covers all three forms
    // before fields are read.
    if (d.decoded.size() < MinFrameBytes)
        return failed(QStringLiteral("too short for a frame: %1 bytes unescaped, flags included (at least %2)")
                          .arg(d.decoded.size())
                          .arg(MinFrameBytes));

    const FrameFields f = fieldsOfFrame(d.decoded);
    const qsizetype n = d.decoded.size();
    // Stored low byte first at n-3, with the end flag at n-1, as in decodedCrcMatches.
    const auto storedCrc = static_cast<std::uint16_t>(static_cast<std::uint8_t>(d.decoded[n - 3])
                                                      | static_cast<std::uint8_t>(d.decoded[n - 2]) << 8);
    const std::uint16_t computedCrc = FrameCrc16(QByteArrayView(d.decoded).sliced(1, n - 4));
    d.crcOk = storedCrc == computedCrc;

    d.lines << QStringLiteral("form ") + d.form
            << QStringLiteral("unescaped ") + BytesToHex(d.decoded)
            << QStringLiteral("link_type ") + QString::number(f.linkType)
            << QStringLiteral("carried_protocol ") + QString::number(f.carriedProtocol)
            << QStringLiteral("site ") + siteText(f.siteNumber) + QStringLiteral(" (") + QString::number(f.siteNumber) + QLatin1Char(')')
            << QStringLiteral("device ") + deviceText(f.deviceNumber) + QStringLiteral(" (") + QString::number(f.deviceNumber) + QLatin1Char(')')
            << QStringLiteral("packet ") + QString::number(f.packetNumber)
            << QStringLiteral("interaction_flag ") + hexByte(f.interactionFlag)
            << QStringLiteral("command_protocol ") + QString::number(f.commandProtocol)
            << QStringLiteral("command ") + QString::number(f.commandCode)
            << QStringLiteral("response_flag ") + hexByte(f.responseFlag);
    // A truncated walk still lists the objects it could read before the truncation line.
    const ObjectWalk walk = WalkObjects(d.decoded);
    for (const MonitorObject &o : walk.objects) {
        d.lines << QStringLiteral("object code=%1 length=%2 error=%3 content=%4")
                       .arg(codeText(o.code))
                       .arg(o.length)
                       .arg(o.errorCode)
                       .arg(o.content.isEmpty() ? QStringLiteral("-") : BytesToHex(o.content));
    }
    if (walk.truncated)
        d.lines << QStringLiteral("objects truncated: a length byte does not fit the frame");
    d.lines << QStringLiteral("crc stored=%1 computed=%2 %3")
                   .arg(hexByte(static_cast<std::uint8_t>(storedCrc >> 8)) + hexByte(static_cast<std::uint8_t>(storedCrc & 0xFF)),
                        hexByte(static_cast<std::uint8_t>(computedCrc >> 8)) + hexByte(static_cast<std::uint8_t>(computedCrc & 0xFF)),
                        d.crcOk ? QStringLiteral("ok") : QStringLiteral("mismatch"));
    return d;
}

bool appendObjectSpec(QByteArray &objects, const QString &spec)
{
    // Optional 0x prefix, 1-4 hex code digits, and content of whole hex byte pairs: "0x301=0105"
    // gives code 0x0301 and content 01 05; "301=" gives empty content.
    static const QRegularExpression pattern(QStringLiteral("^(?:0[xX])?([0-9A-Fa-f]{1,4})=((?:[0-9A-Fa-f]{2})*)$"));
    const auto match = pattern.match(spec.trimmed());
    if (!match.hasMatch())
        return false;
    const QByteArray content = QByteArray::fromHex(match.captured(2).toLatin1());
    if (content.size() > 252)
        return false;   // the length byte counts 3 + content
    AppendObject(objects, static_cast<std::uint16_t>(match.captured(1).toUInt(nullptr, 16)), content);
    return true;
}

QString buildFrameText(const BuildRequest &request)
{
    const QByteArray raw = composeRawFrame(request.fields, request.objects);
    // Wire form is one hex string; SMS form may be several parts, one per line.
    if (!request.sms)
        return BytesToHex(binaryWireForm(raw));
    QStringList texts;
    for (const QByteArray &t : smsTextForms(raw))
        texts.append(QString::fromLatin1(t));
    return texts.join(QLatin1Char('\n'));
}

} // namespace rm::sim
