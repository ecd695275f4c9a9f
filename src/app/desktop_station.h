#pragma once
// The station with its window: the main window TMainform first, then (as the headless station)
// the data folder, the database, the engine and the links, then the page libraries installed,
// the link configuration dialog TFComm; the first show of the maximised main window, the
// --link of the command line applied, and the log-on.
//
// Ownership: owns the main window, the station's parts (station_core.h) and the dialogs that
// live as long as the process. The window is destroyed after the engine and before the
// database, so no page outlives the connection it reads.
// Thread: GUI thread only; needs a QApplication.

#include "app/command_line.h"
#include "app/station_core.h"
#include "engine/message_boxes.h"

#include <QObject>
#include <QString>

#include <cstdio>
#include <memory>

namespace rm {

class TFComm;
class TMainform;

class DesktopStation final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopStation(std::FILE *err = stderr, QObject *parent = nullptr);
    ~DesktopStation() override;

    // The main window, made first; backends may be replaced before start().
    TMainform &window() const { return *m_window; }

    // Opens the station's parts. `installPages`: the page libraries go into the window (the
    // program always; a test may keep the inert pages). False when the database cannot be had:
    // its error was shown in a box and written as one line on the error stream.
    bool start(const CommandLine &options, bool installPages = true);

    // The first show: the maximised main window initialised, then the command line's link
    // (its "Set successfully!" goes to the log; a link that cannot open leaves its warning and no
    // link).
    void show();

    // The log-on at start: true when someone logged on.
    bool logOnAtStart();

    // Ends the station: every unit "Disconnected" when a user confirmed "Exit" in the login
    // dialog; links closed; engine, window and database closed in that order. Safe to call more
    // than once.
    void stop();

    // SIGINT or SIGTERM: no more boxes or dialogs, every event loop ends (a dialog open too).
    void requestTermination();

    bool running() const { return m_core.running(); }
    StationCore &core() { return m_core; }
    TFComm &commDialog() const { return *m_comm; }

Q_SIGNALS:
    // The main window closed: the program ends its event loop.
    void finished();

private:
    // The links' own messages: shown by the window, except that while the command line's link
    // is applied at start the "Set successfully!" goes to the log.
    class LinkBoxes final : public MessageBoxes
    {
    public:
        explicit LinkBoxes(DesktopStation &station) : m_station(station) {}
        void showMessage(MessageKind kind, const QString &text) override;
        bool askYesNo(const QString &text) override;
        bool atStart = false;

    private:
        DesktopStation &m_station;
    };

    void openCommunicationConfiguration();
    void openUserManagement();
    void openChangePassword();

    std::FILE *m_err;
    CommandLine m_options;
    std::unique_ptr<TMainform> m_window;
    LinkBoxes m_linkBoxes{*this};
    StationCore m_core;
    std::unique_ptr<TFComm> m_comm;
    bool m_stopped = false;
};

} // namespace rm
