#pragma once
// The program repeater-monitor: the command line, and the station it asks for.
//
// Without --headless the station opens its main window (log-on first) and runs until the main
// window closes; with --headless it runs without a window until SIGINT or SIGTERM. Either ends
// on SIGINT or SIGTERM (a dialog open too) after its event loop has returned, links and
// database closed.
//
// Exit status: 0 after --help and after a clean end; 2 for a bad option, --headless without
// --link, a window asked for with no display, a data folder or database that cannot be had, or
// (headless) a link that cannot be opened. Every reason is one line on standard error.

#include <QStringList>

namespace rm {

// Whether these arguments (without the program name) ask for the window: understood, not
// --help, not --headless. The program then needs a QApplication and a display.
bool stationNeedsWindow(const QStringList &arguments);

// Whether a display can be had: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
bool displayAvailable();

// The one line written when the window is asked for without a display.
QString noDisplayText();

// Needs a QCoreApplication (a QApplication when stationNeedsWindow()); runs its event loop.
// `arguments` without the program name.
int runStationProgram(const QStringList &arguments);

} // namespace rm
