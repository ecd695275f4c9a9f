/*
 * Turns one script line into a ParsedLine. Blank lines and '#' lines set only `empty`, an
 * understood line fills `command`, and any other line fills only `error`. The sms form is matched
 * against the whole trimmed line so that its text keeps its spacing. Every other line is split
 * into words, an optional "unit N" prefix is taken off, and the first remaining word picks the
 * verb and how its arguments are checked.
 */
#include "sim/command_line_language.h"

#include <QRegularExpression>

namespace rm::sim {

namespace {

// Accepts an optional 0x or 0X prefix followed by base-16 digits up to `max`. For example,
// "0x0301" gives 0x301, while "0x" alone, "" and "10000" with max 0xFFFF all fail.
std::optional<std::uint32_t> hexNumber(const QString &text, std::uint32_t max)
{
    QString t = text;
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok, 16);
    if (!ok || t.isEmpty() || value > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Base 0 follows the C prefixes: "0x1F" is 31, "010" is 8 and "10" is 10. Anything above 255
// fails.
std::optional<std::uint8_t> byteNumber(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    if (!ok || value > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Only the exact lowercase words count.
std::optional<bool> onOff(const QString &text)
{
    if (text == QStringLiteral("on"))
        return true;
    if (text == QStringLiteral("off"))
        return false;
    return std::nullopt;
}

ParsedLine failure(const QString &text)
{
    ParsedLine parsed;
    parsed.error = text;
    return parsed;
}

} // namespace

ParsedLine parseScriptLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    ParsedLine parsed;
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
        parsed.empty = true;
        return parsed;
    }
    // The trimmed line is not empty, so `words` always has a first word.
    QStringList words = trimmed.split(QRegularExpression(QStringLiteral("\\s+")));
    ScriptCommand command;
    // Checked before the unit prefix, so sms takes no "unit N"; "unit 2 sms ..." ends as an
    // unknown command.
    if (words.first() == QStringLiteral("sms")) {
        // The text is the rest of the line, kept as typed.
        static const QRegularExpression smsLine(QStringLiteral("^sms\\s+(\\+?[0-9]{1,20})\\s+(.*)$"));
        const auto match = smsLine.match(trimmed);
        if (!match.hasMatch())
            return failure(QStringLiteral("usage: sms FROM TEXT"));
        command.verb = ScriptCommand::Verb::Sms;
        command.sender = match.captured(1);
        command.text = match.captured(2).toUtf8();
        parsed.command = command;
        return parsed;
    }
    if (words.first() == QStringLiteral("unit")) {
        bool ok = false;
        // Only a negative or non-numeric N is refused here; no upper bound is checked.
        command.unitIndex = words.value(1).toInt(&ok);
        if (!ok || command.unitIndex < 0)
            return failure(QStringLiteral("usage: unit N COMMAND"));
        words = words.mid(2);
        if (words.isEmpty())
            return failure(QStringLiteral("unit N needs a command"));
    }
    const QString verb = words.first();
    const QStringList args = words.mid(1);
    if (verb == QStringLiteral("quit") || verb == QStringLiteral("exit")) {
        command.verb = ScriptCommand::Verb::Quit;
    } else if (verb == QStringLiteral("status")) {
        command.verb = ScriptCommand::Verb::Status;
    } else if (verb == QStringLiteral("alarm")) {
        command.verb = ScriptCommand::Verb::Alarm;
        // Alarms always go out as a kind 1 report.
        command.kind = 1;
        if (args.isEmpty())
            return failure(QStringLiteral("usage: alarm CODE=STATE ..."));
        for (const QString &arg : args) {
            const QStringList pair = arg.split(QLatin1Char('='));
            // Each argument must be exactly CODE=STATE. For example, "0301=1" gives code 0x301 and
            // state 1, while "0301" or "a=b=c" fail.
            const auto code = pair.size() == 2 ? hexNumber(pair[0], 0xFFFF) : std::nullopt;
            const auto state = pair.size() == 2 ? byteNumber(pair[1]) : std::nullopt;
            if (!code || !state)
                return failure(QStringLiteral("bad alarm '") + arg + QStringLiteral("': CODE=STATE, CODE 4 hex digits"));
            command.alarms.append({static_cast<std::uint16_t>(*code), *state});
        }
    } else if (verb == QStringLiteral("report")) {
        command.verb = ScriptCommand::Verb::Report;
        const auto kind = args.size() == 1 ? byteNumber(args[0]) : std::nullopt;
        if (!kind)
            return failure(QStringLiteral("usage: report KIND (0..255)"));
        command.kind = *kind;
    } else if (verb == QStringLiteral("set")) {
        command.verb = ScriptCommand::Verb::Set;
        const QStringList pair = args.size() == 1 ? args[0].split(QLatin1Char('=')) : QStringList();
        // CODE is at most 0xFFF. The size check runs only after `code` is set, so pair[1] is read
        // only when the split gave two parts. The check refuses odd lengths: "0501=28" gives one
        // byte 0x28, while "0501=2" and "0501=zz" fail.
        const auto code = pair.size() == 2 ? hexNumber(pair[0], 0xFFF) : std::nullopt;
        const QByteArray content = pair.size() == 2 ? QByteArray::fromHex(pair[1].toLatin1()) : QByteArray();
        if (!code || content.isEmpty() || content.size() * 2 != pair[1].size())
            return failure(QStringLiteral("usage: set CODE=HEX"));
        command.code = static_cast<std::uint16_t>(*code);
        command.content = content;
    } else if (verb == QStringLiteral("silent") || verb == QStringLiteral("bad-crc")) {
        command.verb = verb == QStringLiteral("silent") ? ScriptCommand::Verb::Silent : ScriptCommand::Verb::BadCrc;
        // Takes exactly one argument, on or off.
        const auto on = args.size() == 1 ? onOff(args[0]) : std::nullopt;
        if (!on)
            return failure(QStringLiteral("usage: ") + verb + QStringLiteral(" on|off"));
        command.on = *on;
    } else if (verb == QStringLiteral("error-flag")) {
        command.verb = ScriptCommand::Verb::ErrorFlag;
        if (args.size() != 1)
            return failure(QStringLiteral("usage: error-flag N|off"));
        // "off" leaves `flag` empty; a byte value sets it.
        if (args[0] != QStringLiteral("off")) {
            command.flag = byteNumber(args[0]);
            if (!command.flag)
                return failure(QStringLiteral("usage: error-flag N|off"));
        }
    } else if (verb == QStringLiteral("modem")) {
        command.verb = ScriptCommand::Verb::ModemFault;
        // Takes exactly two arguments: one of the three fault names, then on or off.
        const auto on = args.size() == 2 ? onOff(args[1]) : std::nullopt;
        const QString fault = args.value(0);
        if (!on || (fault != QStringLiteral("error") && fault != QStringLiteral("silent")
                    && fault != QStringLiteral("drop-ok")))
            return failure(QStringLiteral("usage: modem error|silent|drop-ok on|off"));
        command.fault = fault;
        command.on = *on;
    } else {
        return failure(QStringLiteral("unknown command '") + verb + QStringLiteral("'"));
    }
    parsed.command = command;
    return parsed;
}

QString scriptLanguageHelp()
{
    return QStringLiteral(
        "Commands on standard input (one per line; '#' starts a comment):\n"
        "  [unit N] alarm CODE=STATE ...  alarm report (kind 1) of unit N (index from 0,\n"
        "                                 default 0), e.g. alarm 0301=1 0317=0\n"
        "  [unit N] report KIND           report of KIND: 2 site, 3 inspection, 4 fault repair,\n"
        "                                 5 configuration change, 7, or any byte\n"
        "  [unit N] set CODE=HEX          change a value locally, e.g. set 0501=28\n"
        "  [unit N] silent on|off         stop or resume answering commands\n"
        "  [unit N] bad-crc on|off        send frames with a wrong CRC\n"
        "  [unit N] error-flag N|off      answer with response flag N\n"
        "  status                         list the units and their unanswered reports\n"
        "  quit                           end the program\n");
}

} // namespace rm::sim
