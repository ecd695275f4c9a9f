#pragma once
// The program repeater-monitor: the command line, and the station it asks for, run until SIGINT
// or SIGTERM.
//
// Exit status: 0 after --help and after a clean end on SIGINT or SIGTERM (links and database
// closed); 2 for a bad option, --headless without --link, a start without --headless (the
// station's window is not available yet), a data folder or database that cannot be had, or a
// link that cannot be opened. Every reason is one line on standard error.

#include <QStringList>

namespace rm {

// Needs a QCoreApplication; runs its event loop. `arguments` without the program name.
int runStationProgram(const QStringList &arguments);

} // namespace rm
