// repeater-sim frame: decode and build frames for troubleshooting.

#include "sim/cli.h"
#include "sim/cli_common.h"
#include "sim/frame_tool.h"
#include "sim/line_output.h"

#include <QCommandLineParser>

namespace rm::sim {

namespace {

// Parses decode's own arguments; arguments[0] is already the "… decode" name used in help.
int decode(const QString &program, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Decodes a frame given in hexadecimal: the wire form 7E..7E (escaped), the bare bytes from the\n"
        "link type to the CRC, or the short-message text !...!. Blanks between the digits are allowed.\n"
        "Prints the header fields, each object and the CRC check; exit status 1 when the CRC is wrong."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("hex"), QStringLiteral("The frame."), QStringLiteral("HEX..."));
    if (const auto done = parseSubcommand(parser, arguments, help, program))
        return *done;
    if (parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("give the frame in hexadecimal"));
    // The pieces are joined with nothing between them, so hex the shell split at blanks ("7E 01
    // …") arrives as one string.
    const FrameDescription d = describeFrame(parser.positionalArguments().join(QString()));
    // A frame that cannot be read at all gives 2, unlike a readable frame with a wrong CRC, which
    // gives 1 below.
    if (!d.error.isEmpty()) {
        printError(program + QStringLiteral(": ") + d.error);
        return 2;
    }
    for (const QString &line : d.lines)
        printLine(line);
    return d.crcOk ? 0 : 1;
}

int build(const QString &program, const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a frame and prints its wire form (hex, escaped, with flags) or, with --sms, its\n"
        "short-message text(s), one per line. Site and device in hex as the station shows them."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("site"), QStringLiteral("Site number (hex)."), QStringLiteral("HEX")});
    parser.addOption({QStringLiteral("dev"), QStringLiteral("Device number (hex, default 00)."), QStringLiteral("HEX"),
                      QStringLiteral("00")});
    parser.addOption({QStringLiteral("cmd"), QStringLiteral("Command code: 1 report, 2 query, 3 set."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("obj"), QStringLiteral("An object (repeatable), e.g. 0A02=00 or 0BA0= (no content)."),
                      QStringLiteral("CODE=HEX")});
    parser.addOption({QStringLiteral("link"), QStringLiteral("Link type byte (default 3)."), QStringLiteral("N"),
                      QStringLiteral("3")});
    parser.addOption({QStringLiteral("packet"), QStringLiteral("Packet number (default 1)."), QStringLiteral("N"),
                      QStringLiteral("1")});
    parser.addOption({QStringLiteral("interaction"), QStringLiteral("Interaction flag, hex (default 80)."),
                      QStringLiteral("HEX"), QStringLiteral("80")});
    parser.addOption({QStringLiteral("flag"), QStringLiteral("Response flag, hex (default FF)."), QStringLiteral("HEX"),
                      QStringLiteral("FF")});
    parser.addOption({QStringLiteral("sms"), QStringLiteral("Print the short-message text form.")});
    if (const auto done = parseSubcommand(parser, arguments, help, program))
        return *done;
    BuildRequest request;
    // --site and --cmd have no defaults: when absent their empty values fail to parse and lead to
    // the usage error below.
    const auto site = parseHexNumber(parser.value(QStringLiteral("site")), 0xFFFFFFFFu);
    const auto dev = parseHexNumber(parser.value(QStringLiteral("dev")), 0xFF);
    // --cmd, --link and --packet are decimal; any command byte 0..255 is accepted, not just the
    // three codes the help names.
    const auto cmd = parseInt(parser.value(QStringLiteral("cmd")), 0, 255);
    const auto link = parseInt(parser.value(QStringLiteral("link")), 0, 255);
    const auto packet = parseInt(parser.value(QStringLiteral("packet")), 0, 65535);
    // --interaction and --flag are hexadecimal like --site and --dev, with defaults 80 and FF.
    const auto interaction = parseHexNumber(parser.value(QStringLiteral("interaction")), 0xFF);
    const auto flag = parseHexNumber(parser.value(QStringLiteral("flag")), 0xFF);
    if (!site || !dev || !cmd || !link || !packet || !interaction || !flag)
        return usageError(program, QStringLiteral("give --site and --cmd; check --dev, --link, --packet, --interaction, --flag"));
    request.fields.siteNumber = *site;
    request.fields.deviceNumber = static_cast<std::uint8_t>(*dev);
    request.fields.commandCode = static_cast<std::uint8_t>(*cmd);
    request.fields.linkType = static_cast<std::uint8_t>(*link);
    request.fields.packetNumber = static_cast<std::uint16_t>(*packet);
    request.fields.interactionFlag = static_cast<std::uint8_t>(*interaction);
    request.fields.responseFlag = static_cast<std::uint8_t>(*flag);
    // Objects are appended in the order given, and the first spec that appendObjectSpec refuses
    // stops the build.
    for (const QString &spec : parser.values(QStringLiteral("obj"))) {
        if (!appendObjectSpec(request.objects, spec))
            return usageError(program, QStringLiteral("bad --obj '%1' (CODE=HEX)").arg(spec));
    }
    // The limit applies to all objects together, checked once after every spec has been added.
    if (request.objects.size() > MaxObjectBytes)
        return usageError(program, QStringLiteral("objects too long for one frame"));
    request.sms = parser.isSet(QStringLiteral("sms"));
    // One call prints the result; with --sms it may hold several texts, one per line.
    printLine(buildFrameText(request));
    return 0;
}

} // namespace

// Picks decode or build from the word after "frame" and passes each the rest of the arguments.
int runFrameCommand(const QStringList &arguments)
{
    const QString program = arguments.value(0, QStringLiteral("repeater-sim frame"));
    const QString action = arguments.value(1);
    QStringList rest = arguments.mid(2);
    if (action == QStringLiteral("decode")) {
        // The action's parser needs a name in position 0, so the full "… decode" name is put in
        // front of the remaining options.
        rest.prepend(program + QStringLiteral(" decode"));
        return decode(program + QStringLiteral(" decode"), rest);
    }
    if (action == QStringLiteral("build")) {
        rest.prepend(program + QStringLiteral(" build"));
        return build(program + QStringLiteral(" build"), rest);
    }
    if (action == QStringLiteral("--help") || action == QStringLiteral("-h") || action.isEmpty()) {
        printLine(QStringLiteral("Usage: %1 decode HEX | build --site S --dev D --cmd C --obj CODE=HEX ...\n"
                                 "  decode  describe a frame given in hexadecimal\n"
                                 "  build   build a frame and print its wire form\n"
                                 "'%1 decode --help' and '%1 build --help' tell more.")
                      .arg(program));
        // A bare "frame" prints the same text as --help but counts as a usage error.
        return action.isEmpty() ? 2 : 0;
    }
    return usageError(program, QStringLiteral("unknown action '%1' (decode or build)").arg(action));
}

} // namespace rm::sim
