#pragma once
// The GUI test fixture: the real station with its real main window, offscreen.
//
//   A copy of the shipped database in a temporary data folder (sites added through the store
//   first, if asked), the engine and StationLinks as the program makes them (DesktopStation),
//   the page libraries installed (installWindowPages), the main window shown and initialised
//   as at start; optionally a UDP (or TCP) server on a free loopback port, as --link gives it.
//   Message boxes, file dialogs and modal dialogs are scripted (scripted_dialogs.h): every text
//   is recorded, answers come from queues, nothing blocks.
//
// Usage:
//   rm::test::WindowStation station;                    // or WindowStation({.link = true})
//   ASSERT_TRUE(station.ok()) << station.error();
//   station.logOnAs("admin", "Administrator");          // no dialog
//   station.find<QPushButton>("cxButton12")->click();
//   station.boxes().answerNext(true);                   // the next question gets Yes
//   station.dialogs().next([](QDialog &d) { ... });     // the next modal dialog
//   EXPECT_TRUE(station.boxes().contains("Successfully saved!"));
//
// Thread: the test's thread; makes the QApplication (gui_app.h) when needed.

#include "e2e/support/station_data.h"
#include "testkit/scripted_dialogs.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

namespace rm {
class CommEngine;
class Database;
class DesktopStation;
class ShellServices;
class StationLinks;
class TMainform;
} // namespace rm

namespace rm::test {

// A site stored before the station opens the file: name, DevNum (8 hexadecimal digits),
// DevTel, IPAddress, IPPort, FarNum.
using WindowSite = SiteSpec;

struct WindowStationOptions
{
    // Sites stored before the station opens the file.
    QList<WindowSite> sites;
    // Accounts stored before the station opens the file (hashes made as the dialogs make them).
    struct Account
    {
        QString name;
        QString password;
        QString role;
    };
    QList<Account> accounts;
    // A network link at start, on a free port on all addresses (reach it on 127.0.0.1):
    // "udp", "tcp" or "gprs"; empty: no link, as the program without --link.
    QString link;
    // The protocol's waits (answer time-out, idle watch, SMS pauses) run this many times faster.
    int timerDivisor = 1;
    // The page libraries installed (the program's way); false keeps the inert pages.
    bool installPages = true;
    // The main window shown (maximised) and initialised as at start.
    bool show = true;
};

class WindowStation
{
public:
    explicit WindowStation(const WindowStationOptions &options = {});
    ~WindowStation();
    WindowStation(const WindowStation &) = delete;
    WindowStation &operator=(const WindowStation &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // ---- the station's parts -----------------------------------------------------------------
    DesktopStation &station() { return *m_station; }
    TMainform &window();
    ShellServices &shell();
    CommEngine &engine();
    StationLinks &links();
    Database &database();
    // The data folder (Data/DataB_Monitor.db, Data/Config.ini, BackUp/).
    QString dataFolder() const;
    QString databasePath() const;
    // The port of the --link-like server (0 without a link).
    quint16 linkPort() const { return m_port; }

    // ---- the operator ------------------------------------------------------------------------
    ScriptedMessageBoxes &boxes() { return m_boxes; }
    ScriptedFileDialogs &files() { return m_files; }
    ScriptedDialogRunner &dialogs() { return m_dialogs; }

    // Logs on as an existing user without the dialog (the log-on's own steps: CurrentUser, the
    // user pane, ApplyRoleLimits, page 0). False when the user does not exist or has another role.
    bool logOnAs(const QString &userName, const QString &role);
    // Stores an account (hash made as the user management makes it). False on a store error.
    bool addUser(const QString &userName, const QString &password, const QString &role,
                 const QString &trueName = {});

    // A widget (or QAction, QMenu ...) by objectName, in the main window or any top-level
    // window (dialogs included); nullptr when none.
    template <typename T = QWidget> T *find(const QString &objectName) const
    {
        return qobject_cast<T *>(findObject(objectName));
    }
    QObject *findObject(const QString &objectName) const;

    // The log's lines (collected lines added first).
    QStringList logLines();

    // Ends the station as the program does after its event loop (idempotent).
    void stop();

private:
    QString m_error;
    std::unique_ptr<StationData> m_data;
    ScriptedMessageBoxes m_boxes;
    ScriptedFileDialogs m_files;
    ScriptedDialogRunner m_dialogs;
    std::unique_ptr<DesktopStation> m_station;
    quint16 m_port = 0;
};

} // namespace rm::test
