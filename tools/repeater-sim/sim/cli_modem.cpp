// repeater-sim modem: a GSM modem on a pseudo-terminal with units reached by short message.

#include "sim/cli.h"
#include "sim/cli_common.h"
#include "sim/cli_script.h"
#include "sim/gsm_modem.h"
#include "sim/line_output.h"
#include "sim/script_runner.h"
#include "sim/sms_field_side.h"

#include <QCommandLineParser>
#include <QEventLoop>

namespace rm::sim {

namespace {

const char *const ModemDescription =
    "A GSM modem on a pseudo-terminal (3GPP TS 27.005 text mode). The first line of output is\n"
    "\"modem ready /dev/pts/N\": open that device as the modem's serial port.\n"
    "A message sent (AT+CMGS) to the number of a --unit is read as a frame and handed to that\n"
    "unit; the unit's answers and reports arrive as unread messages from its number in storage\n"
    "slots 1..5 (more wait for a free slot). Commands on standard input as for the unit\n"
    "program, e.g. \"unit 0 alarm 0301=1\", plus \"sms FROM TEXT\" and \"modem error|silent|drop-ok on|off\".\n"
    "\n"
    "Output: one event per line: at (result=..., cmd=... last), sms-submitted, sms-stored,\n"
    "sms-read, sms-deleted, sms-waiting, sms-undelivered, and the unit events (command, answer,\n"
    "set, report, autoresponse, report-unanswered).\n";

// Trims and upper-cases each prefix, e.g. " at+cmgs" becomes "AT+CMGS", so prefixes given in any
// case come out in one form.
QStringList upperPrefixes(const QStringList &values)
{
    QStringList prefixes;
    for (const QString &v : values)
        prefixes.append(v.trimmed().toUpper());
    return prefixes;
}

} // namespace

int runModemCommand(const QStringList &arguments)
{
    const QString program = arguments.value(0, QStringLiteral("repeater-sim modem"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(ModemDescription));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("unit"), QStringLiteral("A unit reached by message (repeatable)."),
                      QStringLiteral("SITE:DEV:TEL")});
    // The resend default here is 60000 ms instead of the 5000 used by unit.
    addUnitBehaviourOptions(parser, 60000);
    parser.addOption({QStringLiteral("error"), QStringLiteral("Answer ERROR to every command (or those of --error-on).")});
    parser.addOption({QStringLiteral("error-on"), QStringLiteral("Limit --error to commands starting with PREFIX (repeatable)."),
                      QStringLiteral("PREFIX")});
    parser.addOption({QStringLiteral("silent"), QStringLiteral("Answer nothing, not even the echo (or to --silent-on).")});
    parser.addOption({QStringLiteral("silent-on"), QStringLiteral("Limit --silent to commands starting with PREFIX (repeatable)."),
                      QStringLiteral("PREFIX")});
    parser.addOption({QStringLiteral("drop-ok"), QStringLiteral("Leave out the final OK (or for --drop-ok-on).")});
    parser.addOption({QStringLiteral("drop-ok-on"), QStringLiteral("Limit --drop-ok to commands starting with PREFIX (repeatable)."),
                      QStringLiteral("PREFIX")});
    parser.addOption({QStringLiteral("no-indications"), QStringLiteral("Never send +CMTI, whatever AT+CNMI asked.")});

    // --help also prints the script language's help after the option list.
    if (const auto done = parseSubcommand(parser, arguments, help, program, scriptLanguageHelp()))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    QList<UnitIdentity> identities;
    for (const QString &spec : parser.values(QStringLiteral("unit"))) {
        // A telephone number is required, since it is the address the station's messages are sent
        // to for this unit.
        const auto identity = parseUnitSpec(spec, true);
        if (!identity)
            return usageError(program, QStringLiteral("bad --unit '%1' (SITE:DEV:TEL, hex numbers, TEL digits with an optional +)").arg(spec));
        identities.append(*identity);
    }
    // Without --optical-ports all four counts stay 0, so no remote units are configured.
    OpticalCounts counts{};
    if (parser.isSet(QStringLiteral("optical-ports"))) {
        const auto parsed = parseOpticalCounts(parser.value(QStringLiteral("optical-ports")));
        if (!parsed)
            return usageError(program, QStringLiteral("bad --optical-ports (four counts 0..15)"));
        counts = *parsed;
    }
    const auto ip = parseIpv4(parser.value(QStringLiteral("ip")));
    if (!ip)
        return usageError(program, QStringLiteral("bad --ip"));
    ResendPolicy resend;
    QString error;
    if (!readResendPolicy(parser, &resend, &error))
        return usageError(program, error);

    ModemFaults faults;
    // Giving only an -on option also turns the fault on, limited to those prefixes; the plain
    // option alone leaves the prefix list empty.
    faults.error = parser.isSet(QStringLiteral("error")) || parser.isSet(QStringLiteral("error-on"));
    faults.errorOn = upperPrefixes(parser.values(QStringLiteral("error-on")));
    faults.silent = parser.isSet(QStringLiteral("silent")) || parser.isSet(QStringLiteral("silent-on"));
    faults.silentOn = upperPrefixes(parser.values(QStringLiteral("silent-on")));
    faults.dropOk = parser.isSet(QStringLiteral("drop-ok")) || parser.isSet(QStringLiteral("drop-ok-on"));
    faults.dropOkOn = upperPrefixes(parser.values(QStringLiteral("drop-ok-on")));

    QEventLoop loop;
    QObject scope;
    auto *modem = new GsmModem(&scope);
    // Faults and indications are set on the engine before the pseudo-terminal is opened.
    modem->engine()->setFaults(faults);
    modem->engine()->setIndications(!parser.isSet(QStringLiteral("no-indications")));
    QString openError;
    // Failing to create the pseudo-terminal returns 2 before any unit is created.
    if (!modem->open(&openError)) {
        printError(program + QStringLiteral(": cannot create the pseudo-terminal: ") + openError);
        return 2;
    }
    auto *field = new SmsFieldSide(modem->engine(), &scope);
    QList<SimUnit *> units;
    for (const UnitIdentity &identity : std::as_const(identities)) {
        auto *unit = new SimUnit(identity, *ip);
        unit->setResendPolicy(resend);
        // Optical counts are given only to device number 0; remote units 16p+k answer under the
        // main unit.
        if (identity.deviceNumber == 0)
            unit->setOpticalCounts(counts);
        field->addUnit(unit);
        units.append(unit);
    }
    // Printed before the event connections below, so it is the first line of output, as the
    // description promises.
    printLine(QStringLiteral("modem ready ") + modem->devicePath());
    QObject::connect(modem->engine(), &ModemEngine::eventLine, &scope, &printLine);
    QObject::connect(field, &SmsFieldSide::eventLine, &scope, &printLine);
    QObject::connect(modem, &GsmModem::failed, &scope, [](const QString &text) {
        printLine(QStringLiteral("pty-error text=") + text);
    });

    auto *runner = new ScriptRunner(units, modem->engine(), &scope);
    // wireScriptRunner returns false for a bad --report-every or --report-command value.
    if (!wireScriptRunner(runner, loop, scope, parser))
        return usageError(program, QStringLiteral("bad --report-every or --report-command"));
    // The exit status is whatever value the loop is made to exit with.
    return loop.exec();
}

} // namespace rm::sim
