/*
 * Turns option text into range-checked numbers, unit identities, optical counts and IPv4
 * addresses, each giving std::nullopt on bad input rather than a partial value. It also wraps
 * QCommandLineParser so every subcommand answers --help and usage errors the same way. A
 * subcommand calls parseSubcommand first, then the parsers for each value, and usageError when one
 * fails. addUnitBehaviourOptions must run before parsing so that readResendPolicy finds
 * "resend-ms" and "tries" with their defaults.
 */
#include "sim/cli_common.h"

#include "sim/line_output.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace rm::sim {

std::optional<std::uint32_t> parseHexNumber(const QString &text, std::uint32_t max)
{
    QString t = text.trimmed();
    // The "0x" prefix is optional and may be in either case.
    if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    // The digit count is checked before conversion: "1FFFFFFFF" (9 digits) fails, and so does
    // "000000001", since leading zeros count too.
    if (t.isEmpty() || t.size() > 8)
        return std::nullopt;
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok, 16);
    // The range check is against `max`: a device number "100" is 256, above 0xFF, and is refused.
    if (!ok || value > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<int> parseInt(const QString &text, int min, int max)
{
    bool ok = false;
    // toInt fails on empty text, on any non-digit and on values outside int; the range check only
    // applies after that.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<UnitIdentity> parseUnitSpec(const QString &text, bool needTelephone)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // "1:0" gives two parts and "1:0:+123" three; a fourth colon, or two parts when a telephone
    // number is needed, refuses the whole spec.
    if (parts.size() < 2 || parts.size() > 3 || (needTelephone && parts.size() != 3))
        return std::nullopt;
    const auto site = parseHexNumber(parts[0], 0xFFFFFFFFu);
    const auto device = parseHexNumber(parts[1], 0xFF);
    if (!site || !device)
        return std::nullopt;
    UnitIdentity identity;
    identity.siteNumber = *site;
    identity.deviceNumber = static_cast<std::uint8_t>(*device);
    if (parts.size() == 3) {
        // The number reaches AT commands: an optional '+' and at most 20 digits, nothing else.
        static const QRegularExpression number(QStringLiteral("^\\+?[0-9]{1,20}$"));
        if (!number.match(parts[2]).hasMatch())
            return std::nullopt;
        identity.telephone = parts[2];
    }
    return identity;
}

std::optional<OpticalCounts> parseOpticalCounts(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    OpticalCounts counts{};
    // Index i holds the count for optical port i + 1.
    for (int i = 0; i < 4; ++i) {
        // Remote numbers k on port p give device numbers 16p + k, so at most 15 per port.
        const auto count = parseInt(parts[i], 0, 15);
        if (!count)
            return std::nullopt;
        counts[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(*count);
    }
    return counts;
}

std::optional<std::uint32_t> parseIpv4(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return address.toIPv4Address();
}

QString helpText(const QCommandLineParser &parser, const QString &program)
{
    QString text = parser.helpText();
    // The parser's text starts "Usage: ARGV0 [options]". Characters from index 7, just past
    // "Usage: ", up to " [options]" are replaced: "Usage: ./x [options] hex" becomes "Usage:
    // repeater-sim frame decode [options] hex". Without the marker the text is left as it is.
    const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
    if (text.startsWith(QStringLiteral("Usage: ")) && options > 0)
        text.replace(7, options - 7, program);
    return text;
}

std::optional<int> parseSubcommand(QCommandLineParser &parser, const QStringList &arguments,
                                   const QCommandLineOption &help, const QString &program,
                                   const QString &extraHelp)
{
    // parse() rather than process() returns unknown options and missing values as errorText, so
    // the caller gets exit status 2 instead of the process ending.
    if (!parser.parse(arguments))
        return usageError(program, parser.errorText());
    if (parser.isSet(help)) {
        printLine(extraHelp.isEmpty() ? helpText(parser, program)
                                      : helpText(parser, program) + QLatin1Char('\n') + extraHelp);
        return 0;
    }
    // std::nullopt tells the caller to go on reading its options.
    return std::nullopt;
}

int usageError(const QString &program, const QString &text)
{
    printError(program + QStringLiteral(": ") + text);
    printError(QStringLiteral("Try '") + program + QStringLiteral(" --help'."));
    return 2;
}

void addUnitBehaviourOptions(QCommandLineParser &parser, int defaultResendMs)
{
    // The default is given both in the help text and as the option's value, so parser.value()
    // returns it when the option is absent.
    parser.addOption({QStringLiteral("resend-ms"),
                      QStringLiteral("Send an unanswered report again after MS milliseconds (default %1).").arg(defaultResendMs),
                      QStringLiteral("MS"), QString::number(defaultResendMs)});
    parser.addOption({QStringLiteral("tries"),
                      QStringLiteral("Transmissions of one report in all, 1 to 10 (default 3)."), QStringLiteral("N"),
                      QStringLiteral("3")});
    // No default here: callers tell from isSet whether a schedule was asked for.
    parser.addOption({QStringLiteral("report-every"),
                      QStringLiteral("Run the report command every MS milliseconds."), QStringLiteral("MS")});
    parser.addOption({QStringLiteral("report-command"),
                      QStringLiteral("The command --report-every runs (default \"report 3\")."), QStringLiteral("LINE"),
                      QStringLiteral("report 3")});
    parser.addOption({QStringLiteral("optical-ports"),
                      QStringLiteral("Remote units on optical ports 1..4 of the main units, e.g. 2,0,1,0: the answer "
                                     "to 0BA0, and remote units 16p+k created to answer."),
                      QStringLiteral("P1,P2,P3,P4")});
    parser.addOption({QStringLiteral("ip"),
                      QStringLiteral("Device IP address the units report for 0151 (default 127.0.0.1)."),
                      QStringLiteral("A.B.C.D"), QStringLiteral("127.0.0.1")});
}

bool readResendPolicy(const QCommandLineParser &parser, ResendPolicy *policy, QString *error)
{
    // Both values are read as text, defaults included; the upper limit on the resend time is one
    // hour.
    const auto ms = parseInt(parser.value(QStringLiteral("resend-ms")), 1, 3600000);
    const auto tries = parseInt(parser.value(QStringLiteral("tries")), 1, 10);
    // On failure `policy` is left untouched.
    if (!ms || !tries) {
        *error = QStringLiteral("--resend-ms takes 1..3600000, --tries 1..10");
        return false;
    }
    policy->timeoutMs = *ms;
    policy->tries = *tries;
    return true;
}

} // namespace rm::sim
