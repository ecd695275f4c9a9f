/*
 * Picks the subcommand entry from the first argument and answers --version and help itself. Each
 * entry gets the arguments after the subcommand, with a combined name such as "repeater-sim unit"
 * put in front as argument 0, so its parser, help and error texts name the full command. A missing
 * or unknown subcommand prints a message and the usage through printError and returns 2.
 */
#include "sim/cli.h"

#include "sim/line_output.h"

#include "rm_version.h"

namespace rm::sim {

namespace {

QString usage(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 SUBCOMMAND [options]\n"
               "The field side of the repeater monitoring station, without hardware.\n"
               "\n"
               "Subcommands:\n"
               "  unit    monitoring units talking UDP, TCP or serial to a station; commands on stdin\n"
               "  modem   a GSM modem on a pseudo-terminal, with units reached by short message\n"
               "  flood   many units sending alarm reports; prints answers, losses and answer times\n"
               "  frame   decode or build a frame (frame decode HEX, frame build --site ...)\n"
               "\n"
               "'%1 SUBCOMMAND --help' tells more; '%1 --version' shows the version.")
        .arg(program);
}

} // namespace

int runRepeaterSim(const QStringList &arguments)
{
    const QString program = QStringLiteral("repeater-sim");
    // value(1) gives an empty string when only the program name was passed; that case reaches the
    // "a subcommand is needed" message below.
    const QString subcommand = arguments.value(1);
    QStringList rest = arguments.mid(2);
    // The name is built from the fixed "repeater-sim", not from the process's argument 0, so help
    // reads the same however the program was started.
    rest.prepend(program + QLatin1Char(' ') + subcommand);
    if (subcommand == QStringLiteral("unit"))
        return runUnitCommand(rest);
    if (subcommand == QStringLiteral("modem"))
        return runModemCommand(rest);
    if (subcommand == QStringLiteral("flood"))
        return runFloodCommand(rest);
    if (subcommand == QStringLiteral("frame"))
        return runFrameCommand(rest);
    if (subcommand == QStringLiteral("--version")) {
        printLine(program + QLatin1Char(' ') + QString::fromLatin1(ProgramVersion));
        return 0;
    }
    // The help forms return 0, while a missing subcommand, which also ends with the usage text,
    // returns 2.
    if (subcommand == QStringLiteral("--help") || subcommand == QStringLiteral("-h") || subcommand == QStringLiteral("help")) {
        printLine(usage(program));
        return 0;
    }
    printError(subcommand.isEmpty() ? QStringLiteral("%1: a subcommand is needed").arg(program)
                                    : QStringLiteral("%1: unknown subcommand '%2'").arg(program, subcommand));
    printError(usage(program));
    return 2;
}

} // namespace rm::sim
