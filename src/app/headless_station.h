#pragma once
// The station without a window: the data folder, the database (compacted, then opened), every
// unit marked "Disconnected", the communication engine with the console as its window, the
// links, and the link of the command line applied as the communication configuration would
// apply it. What the window would show goes to the console (console_window.h).
//
// Ownership: owns the console window, the database, the links and the engine. The engine is
// made after and destroyed before the links and the database it borrows.
// Thread: GUI thread only; needs a QCoreApplication.

#include "app/command_line.h"
#include "app/console_window.h"
#include "app/station_core.h"

#include <QString>

#include <cstdio>
#include <memory>

namespace rm {

class CommEngine;
class Database;
class StationLinks;

// The exit status of a station that could not start: a bad option, a missing database, a link
// that cannot be opened.
inline constexpr int StartFailureExitCode = 2;

class HeadlessStation
{
public:
    explicit HeadlessStation(std::FILE *out = stdout, std::FILE *err = stderr);
    ~HeadlessStation();
    HeadlessStation(const HeadlessStation &) = delete;
    HeadlessStation &operator=(const HeadlessStation &) = delete;

    // Starts everything `options` asks for (options.link must be set). True when the station
    // runs; otherwise a one-line reason was written to the error stream, everything opened so
    // far is closed again, and the process should end with StartFailureExitCode.
    bool start(const CommandLine &options);

    // Shutdown: closes the links without marking any site (the next start marks them all), then
    // the engine and the database. Safe to call more than once.
    void stop();

    bool running() const { return m_core.running(); }
    ConsoleWindow &window() { return m_window; }
    CommEngine *engine() const { return m_core.engine(); }
    StationLinks *links() const { return m_core.links(); }
    Database *database() const { return m_core.database(); }

private:
    bool fail(const QString &reason);

    std::FILE *m_err;
    ConsoleWindow m_window;
    StationCore m_core;
};

// "repeater-monitor: " + text on the error stream: the station's own diagnostics, as opposed to
// the message boxes the console window prints.
void printStationError(std::FILE *err, const QString &text);

} // namespace rm
