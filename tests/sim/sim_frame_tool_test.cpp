// The frame tool (decode, build), the binary stream cutter the units read with, the SMS text
// form the modem's units read, and the standard-input line language.

#include "sim/command_line_language.h"
#include "sim/frame_forms.h"
#include "sim/frame_stream.h"
#include "sim/frame_tool.h"

#include "protocol/frame.h"

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::sim;

namespace {

// Known frames: a connect-time query of 0x0A02 to site 0x12345678 on the network link, the same
// query on the SMS link, and one whose device number 0x7E is escaped on the wire.
const QString NetworkQueryWire = QStringLiteral("7E030178563412000100800102FF04020A00241E7E");
// This is the same query as NetworkQueryWire in the "!"-delimited text form used on the SMS link.
const QString SmsQueryText = QStringLiteral("!020178563412000100800102FF04020A00C60E!");
// The space inside the hex is kept on purpose: describeFrame is expected to accept it, while the
// stream test strips it before QByteArray::fromHex.
const QString EscapedWire = QStringLiteral("7E0101010000005E7D01008001 02FF04020A00C24E7E");

// A frame can be given to the tool as the escaped wire form, as spaced raw bytes without flags, or
// as SMS text. The decoded lines should agree whatever the form.
TEST(FrameTool, DecodesEveryFormOfAKnownFrame)
{
    struct Case {
        QString input;
        QString form;
        int linkType;
        QString device;
    };
    // The second case spells out the unescaped bytes of NetworkQueryWire without the flags, so it
    // must decode to the same fields.
    const QList<Case> cases = {
        {NetworkQueryWire, QStringLiteral("wire"), 3, QStringLiteral("device 00 (0)")},
        {QStringLiteral("03 01 78 56 34 12 00 01 00 80 01 02 FF 04 02 0A 00 24 1E"), QStringLiteral("raw"), 3,
         QStringLiteral("device 00 (0)")},
        {SmsQueryText, QStringLiteral("sms"), 2, QStringLiteral("device 00 (0)")},
        {EscapedWire, QStringLiteral("wire"), 1, QStringLiteral("device 7E (126)")},
    };
    for (const Case &c : cases) {
        const FrameDescription d = describeFrame(c.input);
        ASSERT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_EQ(d.form, c.form);
        EXPECT_TRUE(d.crcOk) << c.input.toStdString();
        EXPECT_TRUE(d.lines.contains(QStringLiteral("link_type %1").arg(c.linkType)));
        EXPECT_TRUE(d.lines.contains(c.device)) << d.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(d.lines.contains(QStringLiteral("object code=0A02 length=4 error=0 content=00")));
        // The CRC verdict is always the last line of the description, so only its suffix is
        // checked.
        EXPECT_TRUE(d.lines.last().endsWith(QStringLiteral(" ok")));
    }
}

TEST(FrameTool, ReportsCrcMismatchAndRejectsWhatIsNoFrame)
{
    // This differs from NetworkQueryWire only in the last hex digit before the end flag. It still
    // parses, but the CRC check fails.
    FrameDescription d = describeFrame(QStringLiteral("7E030178563412000100800102FF04020A00241F7E"));
    ASSERT_TRUE(d.error.isEmpty());
    EXPECT_FALSE(d.crcOk);
    // The stored value prints the two CRC bytes in the reverse of their wire order: wire "241F" is
    // shown as 1F24.
    EXPECT_EQ(d.lines.last(), QStringLiteral("crc stored=1F24 computed=1E24 mismatch"));

    // An answer's object error code in the top bits of the code.
    d = describeFrame(QStringLiteral("7E0301785634120001000001020104023 3AA00007E"));
    EXPECT_TRUE(d.error.isEmpty());
    EXPECT_TRUE(d.lines.contains(QStringLiteral("object code=0302 length=4 error=3 content=AA")));

    // Each input must be rejected: a truncated frame, a non-hex digit, an odd number of hex
    // digits, and an SMS text too short to hold a frame.
    for (const QString &bad : {QStringLiteral("7E0301"), QStringLiteral("12G4"), QStringLiteral("ABC"), QStringLiteral("!0102!")})
        EXPECT_FALSE(describeFrame(bad).error.isEmpty()) << bad.toStdString();
}

TEST(FrameTool, BuildThenDecodeRoundTrip)
{
    BuildRequest request;
    request.fields.siteNumber = 0x12345678;
    request.fields.deviceNumber = 0x00;
    request.fields.commandCode = 2;
    // An object spec is "CODE=CONTENT" in hex. The code has at most four digits and the content an
    // even number of digits, and the content may be empty.
    ASSERT_TRUE(appendObjectSpec(request.objects, QStringLiteral("0A02=00")));
    // The build output must match the known frame character for character, escaping and CRC
    // included.
    EXPECT_EQ(buildFrameText(request), NetworkQueryWire);

    // The same request with link type 2 and the SMS form must reproduce SmsQueryText.
    request.fields.linkType = 2;
    request.sms = true;
    EXPECT_EQ(buildFrameText(request), SmsQueryText);

    // Values that need escaping survive the round trip.
    BuildRequest set;
    // Each byte of the site and the device number is one of 7E and 5E, so every one of them has to
    // survive escaping and unescaping.
    set.fields.siteNumber = 0x7E5E7E5E;
    set.fields.deviceNumber = 0x5E;
    set.fields.commandCode = 3;
    ASSERT_TRUE(appendObjectSpec(set.objects, QStringLiteral("0131=7E5E")));
    ASSERT_TRUE(appendObjectSpec(set.objects, QStringLiteral("0BA0=")));
    const FrameDescription d = describeFrame(buildFrameText(set));
    ASSERT_TRUE(d.error.isEmpty());
    EXPECT_TRUE(d.crcOk);
    EXPECT_TRUE(d.lines.contains(QStringLiteral("site 7E5E7E5E (2120121950)")));
    // The length counts the two code bytes, the length byte and the content. Two content bytes
    // give 2+1+2=5, and the empty content of 0BA0 gives 3.
    EXPECT_TRUE(d.lines.contains(QStringLiteral("object code=0131 length=5 error=0 content=7E5E")));
    EXPECT_TRUE(d.lines.contains(QStringLiteral("object code=0BA0 length=3 error=0 content=-")));

    // A spec that fails must leave the object bytes untouched. The isEmpty check below verifies
    // that nothing was appended partway.
    QByteArray objects;
    EXPECT_FALSE(appendObjectSpec(objects, QStringLiteral("0A02=0")));    // odd digits
    EXPECT_FALSE(appendObjectSpec(objects, QStringLiteral("12345=00")));  // code too long
    EXPECT_FALSE(appendObjectSpec(objects, QStringLiteral("0A02")));
    EXPECT_TRUE(objects.isEmpty());
}

TEST(FrameStream, CutsFramesFromAStreamWhereverItIsSplit)
{
    const QByteArray a = QByteArray::fromHex(NetworkQueryWire.toLatin1());
    const QByteArray b = QByteArray::fromHex(QString(EscapedWire).remove(QLatin1Char(' ')).toLatin1());
    // Two zero bytes of noise come before three frames. Every split point of the stream, from 0 to
    // the full size, is then tried with two feed calls.
    const QByteArray stream = QByteArray::fromHex("0000") + a + b + a;
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        FrameStreamReader reader;
        QList<ReceivedFrame> frames = reader.feed(QByteArrayView(stream).first(cut));
        frames += reader.feed(QByteArrayView(stream).sliced(cut));
        ASSERT_EQ(frames.size(), 3) << "cut at " << cut;
        EXPECT_EQ(frames[0].wire, a);
        EXPECT_EQ(frames[1].wire, b);
        // Byte 7 of the decoded EscapedWire frame must be the restored 7E, not its escape
        // sequence.
        EXPECT_EQ(frames[1].decoded[7], '\x7E');
        for (const ReceivedFrame &f : frames)
            EXPECT_TRUE(f.crcOk);
        // After the whole stream has been fed, nothing may stay buffered.
        EXPECT_EQ(reader.pending(), 0);
    }
}

TEST(FrameStream, BadFrameIsReportedAndTheNextOneStillFound)
{
    QByteArray bad = QByteArray::fromHex(NetworkQueryWire.toLatin1());
    // Overwriting the byte just before the end flag spoils the frame's CRC, as the crcOk
    // expectation below shows. The flags are left intact, so the reader still delimits the frame.
    bad[bad.size() - 2] = 0x00;
    const QByteArray good = QByteArray::fromHex(NetworkQueryWire.toLatin1());
    FrameStreamReader reader;
    // Garbage with a stray flag before the frames, then a bad and a good frame back to back.
    const QList<ReceivedFrame> frames = reader.feed(QByteArray::fromHex("7E0102") + bad + good);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_FALSE(frames[0].crcOk);
    EXPECT_TRUE(frames[1].crcOk);
    EXPECT_EQ(frames[1].wire, good);

    // A run without end flag does not grow without bound.
    FrameStreamReader flooded;
    // That is 5000 bytes after a start flag with no end flag. The reader returns no frame and is
    // expected to hold nothing afterwards.
    EXPECT_TRUE(flooded.feed(QByteArray(1, '\x7E') + QByteArray(5000, 'x')).isEmpty());
    EXPECT_EQ(flooded.pending(), 0);
}

TEST(SmsTextFrame, FindsTheFrameInAMessageAndFlagsACrcMismatch)
{
    // The short "!12!" before the real frame must not be taken for it; the search must go on to
    // the full frame.
    TextFrame f = findTextFrame(QByteArray("noise !12! ") + SmsQueryText.toLatin1() + "\r\n");
    ASSERT_TRUE(f.found);
    EXPECT_TRUE(f.crcOk);
    EXPECT_EQ(f.decoded.front(), '!');
    EXPECT_EQ(f.decoded.back(), '!');

    // The lower-case text is still located, but its CRC does not match, so found and crcOk tell
    // the two failures apart.
    f = findTextFrame(SmsQueryText.toLower().toLatin1());   // lower case decodes wrong
    EXPECT_TRUE(f.found);
    EXPECT_FALSE(f.crcOk);

    EXPECT_FALSE(findTextFrame("hello").found);
}

TEST(SmsTextFrame, LongFrameIsCutIntoMessagesOfWholeObjects)
{
    FrameFields fields;
    fields.linkType = 2;
    fields.siteNumber = 1;
    fields.commandCode = 3;
    QByteArray objects;
    for (int i = 0; i < 25; ++i)
        AppendObject(objects, static_cast<std::uint16_t>(0x0A10 + i), QByteArray(1, static_cast<char>(i)));
    const QList<QByteArray> texts = smsTextForms(composeRawFrame(fields, objects));
    ASSERT_EQ(texts.size(), 2);   // 13 objects fill the first message, 12 the second
    qsizetype total = 0;
    for (const QByteArray &text : texts) {
        // 140 bytes is the limit of one short message, and every split text must keep within it.
        EXPECT_LE(text.size(), 140);
        const TextFrame f = findTextFrame(text);
        ASSERT_TRUE(f.crcOk);
        // Every text carries a complete frame with its own CRC, so the objects can be counted per
        // message.
        total += objectListOf(f.decoded).size();
    }
    EXPECT_EQ(total, objects.size());
    // With the second argument true, every text is expected to fail its CRC check.
    for (const QByteArray &text : smsTextForms(composeRawFrame(fields, objects), true))
        EXPECT_FALSE(findTextFrame(text).crcOk);
}

TEST(LineLanguage, ParsesEveryCommandAndRejectsNonsense)
{
    ParsedLine p = parseScriptLine(QStringLiteral("alarm 0301=1 0317=0"));
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->verb, ScriptCommand::Verb::Alarm);
    ASSERT_EQ(p.command->alarms.size(), 2);
    EXPECT_EQ(p.command->alarms[1].code, 0x0317);
    EXPECT_EQ(p.command->alarms[1].status, 0);

    // Leading and trailing blanks are ignored, and the unit prefix picks the unit index for the
    // verb after it.
    p = parseScriptLine(QStringLiteral("  unit 2 report 7 "));
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->verb, ScriptCommand::Verb::Report);
    EXPECT_EQ(p.command->unitIndex, 2);
    EXPECT_EQ(p.command->kind, 7);

    p = parseScriptLine(QStringLiteral("set 0501=28"));
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->code, 0x0501);
    EXPECT_EQ(p.command->content, QByteArray::fromHex("28"));

    p = parseScriptLine(QStringLiteral("sms +8613800000001 hello world"));
    ASSERT_TRUE(p.command);
    EXPECT_EQ(p.command->sender, QStringLiteral("+8613800000001"));
    EXPECT_EQ(p.command->text, QByteArray("hello world"));

    p = parseScriptLine(QStringLiteral("error-flag off"));
    ASSERT_TRUE(p.command);
    // "off" clears the flag, which shows as an empty optional rather than false.
    EXPECT_FALSE(p.command->flag.has_value());

    EXPECT_TRUE(parseScriptLine(QStringLiteral("quit")).command.has_value());
    EXPECT_TRUE(parseScriptLine(QStringLiteral("modem drop-ok on")).command.has_value());
    // Comment lines and blank lines parse as empty, with neither a command nor an error.
    EXPECT_TRUE(parseScriptLine(QStringLiteral("# comment")).empty);
    EXPECT_TRUE(parseScriptLine(QStringLiteral("   ")).empty);

    // Each line must give an error: missing operands, a status too large, a non-number, content
    // with too few digits, an unknown word, a malformed sender, or an unknown modem fault.
    for (const char *bad : {"alarm", "alarm 0301", "alarm 0301=300", "report", "report x", "unit", "unit x alarm 0301=1",
                            "set 0501=2", "silent maybe", "dance", "sms 12;3 text", "modem melt on"})
        EXPECT_FALSE(parseScriptLine(QString::fromLatin1(bad)).error.isEmpty()) << bad;
}

} // namespace
