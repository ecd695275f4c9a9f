#pragma once
// Option parsing shared by the subcommands: numbers as the station shows them (site number 8
// hexadecimal digits, device number 2, object codes 4) and the unit list "SITE:DEV[:TEL]".

#include "sim/misbehaviour.h"
#include "sim/sim_unit.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace rm::sim {

std::optional<std::uint32_t> parseHexNumber(const QString &text, std::uint32_t max);
std::optional<int> parseInt(const QString &text, int min, int max);
// "SITE:DEV" or "SITE:DEV:TEL"; `needTelephone` makes the third part required.
std::optional<UnitIdentity> parseUnitSpec(const QString &text, bool needTelephone);
// "P1,P2,P3,P4" (remote units on optical ports 1..4).
std::optional<OpticalCounts> parseOpticalCounts(const QString &text);
std::optional<std::uint32_t> parseIpv4(const QString &text);

// The parser's help text with the usage line naming `program` (the parser names argument 0 of
// the process, which lacks the subcommand).
QString helpText(const QCommandLineParser &parser, const QString &program);

// Writes the usage error and the hint to stderr; returns 2.
int usageError(const QString &program, const QString &text);

// Parses `arguments` and answers --help (the parser's help text, then `extraHelp` when given).
// Returns the exit code when the subcommand is done here (0 after the help, 2 after a usage
// error), std::nullopt when it should go on.
std::optional<int> parseSubcommand(QCommandLineParser &parser, const QStringList &arguments,
                                   const QCommandLineOption &help, const QString &program,
                                   const QString &extraHelp = {});

// Options for the resend policy and the schedule, shared by unit and modem. `defaultResendMs`:
// units on a network answer within seconds; by short message the station reads one storage
// slot every 3 s, so the modem program waits longer before it repeats a report.
void addUnitBehaviourOptions(QCommandLineParser &parser, int defaultResendMs = 5000);
// Reads them; false (with `error` set) on a bad value.
bool readResendPolicy(const QCommandLineParser &parser, ResendPolicy *policy, QString *error);

} // namespace rm::sim
