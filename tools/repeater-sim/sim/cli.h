#pragma once
// The repeater-sim program: one entry per subcommand. Each takes the arguments after the
// subcommand name (argument 0 is the program name as it should appear in --help), runs to the
// end and returns the exit status: 0 success, 1 a failed check (frame decode of a frame with a
// wrong CRC), 2 a usage error or a medium that cannot be opened.
//
// The entries that run an event loop need a QCoreApplication.

#include <QStringList>

namespace rm::sim {

int runRepeaterSim(const QStringList &arguments);

int runUnitCommand(const QStringList &arguments);
int runModemCommand(const QStringList &arguments);
int runFloodCommand(const QStringList &arguments);
int runFrameCommand(const QStringList &arguments);

} // namespace rm::sim
