/*
 * Turns the program's arguments into a CommandLine and a link choice, and supplies the usage and
 * version texts. ParseCommandLine walks the arguments once; an option that takes a value reads it
 * after "=" or else from the next argument. The --link value goes through ParseLinkChoice, which
 * splits the kind from the rest at the first colon and uses the port and parity helpers. The first
 * bad argument ends the walk with result.error set and result.options left unset. The options are
 * stored only when every argument passed and the --headless rule holds.
 */
#include "app/command_line.h"

#include "rm_version.h"

namespace rm {

namespace {

// Base 10 only, with 0 and anything above 65535 refused. Empty text fails toUInt, so both "udp"
// and "udp:" are rejected, as is "udp:70000".
std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// Accepts the names of the communication dialog's parity list, or its index.
std::optional<int> parseParity(const QString &text)
{
    // The position in this list is the index returned, so "odd", "ODD" and "3" all give 3. A
    // number must lie from 0 to 4.
    static const QStringList names = {QStringLiteral("even"), QStringLiteral("mark"), QStringLiteral("none"),
                                      QStringLiteral("odd"), QStringLiteral("space")};
    const int byName = static_cast<int>(names.indexOf(text.toLower()));
    if (byName >= 0)
        return byName;
    bool ok = false;
    const int index = text.toInt(&ok);
    if (ok && index >= 0 && index < names.size())
        return index;
    return std::nullopt;
}

} // namespace

std::optional<LinkChoice> ParseLinkChoice(const QString &text, QString *error)
{
    // Only the first colon separates the kind, so the serial rest keeps its own colons.
    // "serial:/dev/ttyS0:19200:even" gives kind "serial" and rest "/dev/ttyS0:19200:even".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString kind = colon < 0 ? text : text.left(colon);
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    LinkChoice choice;

    // The reason is written only when the caller passed a place for it. The result is then always
    // empty.
    auto fail = [&](const QString &why) -> std::optional<LinkChoice> {
        if (error)
            *error = why;
        return std::nullopt;
    };

    if (kind == QLatin1String("udp") || kind == QLatin1String("tcp") || kind == QLatin1String("gprs")) {
        choice.kind = kind == QLatin1String("udp")   ? LinkKind::Udp
                      : kind == QLatin1String("tcp") ? LinkKind::Tcp
                                                     : LinkKind::Gprs;
        const auto port = parsePort(rest);
        if (!port)
            return fail(QStringLiteral("bad port in link '%1': expected a number from 1 to 65535").arg(text));
        choice.port = *port;
        return choice;
    }
    if (kind == QLatin1String("sms")) {
        if (rest.isEmpty())
            return fail(QStringLiteral("link '%1' names no serial device").arg(text));
        choice.kind = LinkKind::Sms;
        choice.device = rest;
        return choice;
    }
    if (kind == QLatin1String("serial")) {
        // DEVICE[:BAUD[:PARITY]]; device paths on Linux hold no colon.
        const QStringList parts = rest.split(QLatin1Char(':'));
        // Splitting an empty rest yields one empty part, so "serial" and "serial:" fail here. Four
        // parts, as in "serial:/dev/ttyS0:9600:even:x", also fail.
        if (parts.isEmpty() || parts.first().isEmpty() || parts.size() > 3)
            return fail(
                QStringLiteral("bad serial link '%1': expected serial:DEVICE[:BAUD[:PARITY]]").arg(text));
        choice.kind = LinkKind::Serial;
        choice.device = parts.at(0);
        // When the baud or the parity is absent, the field keeps whatever LinkChoice sets by
        // default.
        if (parts.size() >= 2) {
            bool ok = false;
            const int baud = parts.at(1).toInt(&ok);
            if (!ok || baud <= 0)
                return fail(QStringLiteral("bad baud rate '%1' in link '%2'").arg(parts.at(1), text));
            choice.baudRate = baud;
        }
        if (parts.size() == 3) {
            const auto parity = parseParity(parts.at(2));
            if (!parity)
                return fail(
                    QStringLiteral("bad parity '%1' in link '%2': expected none, even, odd, mark or space")
                        .arg(parts.at(2), text));
            choice.parityIndex = *parity;
        }
        return choice;
    }
    return fail(QStringLiteral("unknown link '%1': expected udp:PORT, tcp:PORT, gprs:PORT, "
                               "serial:DEVICE[:BAUD[:PARITY]] or sms:DEVICE")
                    .arg(text));
}

CommandLineResult ParseCommandLine(const QStringList &arguments)
{
    CommandLine options;
    CommandLineResult result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // "--link=udp:5000" yields "udp:5000". "--link udp:5000" advances i past the next
        // argument, so the loop does not read it again. The next argument is taken even if it
        // looks like an option: "--link --headless" hands "--headless" to ParseLinkChoice, which
        // rejects it as an unknown link. "--link=" yields an empty value.
        auto value = [&](const QString &name) -> std::optional<QString> {
            const QString prefix = name + QLatin1Char('=');
            if (arg.startsWith(prefix))
                return arg.mid(prefix.size());
            if (i + 1 < arguments.size())
                return arguments.at(++i);
            result.error = QStringLiteral("option %1 needs a value").arg(name);
            return std::nullopt;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--headless")) {
            options.headless = true;
        } else if (arg == QLatin1String("--data-dir") || arg.startsWith(QLatin1String("--data-dir="))) {
            const auto dir = value(QStringLiteral("--data-dir"));
            // The lambda has already written the "needs a value" error into result.
            if (!dir)
                return result;
            // Only reached through "--data-dir=", since a separate argument is taken as it stands.
            if (dir->isEmpty()) {
                result.error = QStringLiteral("option --data-dir needs a folder");
                return result;
            }
            options.dataDir = *dir;
        } else if (arg == QLatin1String("--link") || arg.startsWith(QLatin1String("--link="))) {
            const auto text = value(QStringLiteral("--link"));
            if (!text)
                return result;
            QString error;
            options.link = ParseLinkChoice(*text, &error);
            if (!options.link) {
                result.error = error;
                return result;
            }
        } else if (arg == QLatin1String("--test-print-ready")) {
            options.printReady = true;
        } else if (arg == QLatin1String("--test-timer-divisor") ||
                   arg.startsWith(QLatin1String("--test-timer-divisor="))) {
            const auto text = value(QStringLiteral("--test-timer-divisor"));
            if (!text)
                return result;
            bool ok = false;
            const int divisor = text->toInt(&ok, 10);
            // MaxTestTimerDivisor bounds the divisor. Text such as "20x" fails toInt and is
            // refused.
            if (!ok || divisor < 1 || divisor > MaxTestTimerDivisor) {
                result.error = QStringLiteral("option --test-timer-divisor needs a number from 1 to %1")
                                   .arg(MaxTestTimerDivisor);
                return result;
            }
            options.testTimerDivisor = divisor;
        } else {
            // Any argument not matched above ends parsing, and that includes plain positional
            // arguments.
            result.error = QStringLiteral("unknown option '%1'").arg(arg);
            return result;
        }
    }
    // The check runs after the loop, so argument order does not matter. Asking for --help or
    // --version lifts the --link requirement.
    if (!options.help && !options.version && options.headless && !options.link) {
        result.error = QStringLiteral("--headless needs --link");
        return result;
    }
    result.options = options;
    return result;
}

QString CommandLineUsage()
{
    // --test-print-ready and --test-timer-divisor are accepted by ParseCommandLine but left out of
    // this text.
    return QStringLiteral(
        "Usage: repeater-monitor [--data-dir DIR] [--headless] [--link LINK]\n"
        "       repeater-monitor --help | --version\n"
        "\n"
        "  --data-dir DIR  folder holding Data/DataB_Monitor.db and BackUp/\n"
        "                  (default: beside the program when it holds Data/, else\n"
        "                  $XDG_DATA_HOME/repeater-monitor)\n"
        "  --link LINK     open this link at start, as if chosen and connected in the\n"
        "                  communication configuration:\n"
        "                    udp:PORT      Ethernet, UDP server on all local addresses\n"
        "                    tcp:PORT      Ethernet, TCP server on all local addresses\n"
        "                    gprs:PORT     GPRS, TCP server on all local addresses\n"
        "                    serial:DEVICE[:BAUD[:PARITY]]  local serial line\n"
        "                                  (default 9600, parity none|even|odd|mark|space)\n"
        "                    sms:DEVICE    GSM modem on a serial device\n"
        "  --headless      run without a window: log lines and status texts on standard\n"
        "                  output, message texts on standard error; needs --link;\n"
        "                  ends cleanly on SIGINT or SIGTERM\n"
        "  --help          show this text\n"
        "  --version       show the program's version\n"
        "\n"
        "Exit status: 0 on a clean end, 2 for a bad option or a link that cannot be opened.\n");
}

QString ProgramVersionLine()
{
    // ProgramVersion comes from rm_version.h and is read as Latin-1.
    return QStringLiteral("repeater-monitor %1").arg(QString::fromLatin1(ProgramVersion));
}

} // namespace rm
