#pragma once
// The parts every station is made of, in the order it makes them, shared by the headless
// station and the windowed one: the data folder and the database (checked, compacted, opened),
// the links and the engine over the station's window, and the link state of the first show.
//
// Ownership: owns the database, the links and the engine. The engine is made after and
// destroyed before the links and the database it borrows; the window and the message boxes
// given to startEngine() are borrowed and must outlive close().
// Thread: GUI thread only; needs a QCoreApplication.

#include "app/command_line.h"

#include <QString>

#include <memory>

namespace rm {

class CommEngine;
class Database;
class EngineWindow;
class MessageBoxes;
class StationLinks;

class StationCore
{
public:
    StationCore();
    ~StationCore();
    StationCore(const StationCore &) = delete;
    StationCore &operator=(const StationCore &) = delete;

    // The data module's creation: the data folder of `options`, the file checked, compacted and
    // opened. Empty when the database is open; otherwise why not (nothing is left open). A
    // failed compaction is only a warning, shown on `boxes`; the start goes on with the file as
    // it was.
    QString openDatabase(const CommandLine &options, MessageBoxes &boxes);

    // The engine over `window` and the links attached to it; the links show their own messages
    // (the configuration's "Set successfully!", a port in use) on `linkBoxes`.
    void startEngine(const CommandLine &options, EngineWindow &window, MessageBoxes &linkBoxes);

    // The first show's link state: no link up, the network link chosen with no server running,
    // and every unit "Disconnected" whatever the last run left.
    void resetLinkState(EngineWindow &window);

    // Marks every unit "Disconnected" (a failure is shown on `boxes`).
    void markAllDisconnected(MessageBoxes &boxes);

    // The first half of close(): the links cut off the engine and closed, the engine destroyed;
    // the database stays open (the windows reading it go before it).
    void closeEngine();

    // Shutdown: the links cut off the engine and closed (no site marked), then the engine and
    // the database (its log copied back and removed). Safe to call more than once.
    void close();

    bool running() const { return m_engine != nullptr; }
    Database *database() const { return m_database.get(); }
    StationLinks *links() const { return m_links.get(); }
    CommEngine *engine() const { return m_engine.get(); }

private:
    std::unique_ptr<Database> m_database;
    std::unique_ptr<StationLinks> m_links;
    std::unique_ptr<CommEngine> m_engine;
};

// The text of a link choice as the command line writes it ("udp:9000", "serial:/dev/ttyS0").
QString linkText(const LinkChoice &link);

} // namespace rm
