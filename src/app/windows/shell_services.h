#pragma once
// What the main window offers the page libraries: the station's parts, the selection state, the
// one message-box and file-dialog interfaces, and the routes to the other pages. TMainform
// implements it; a page library is given a reference when it is constructed.
//
// Thread: GUI thread only.

#include "app/windows/page_hooks.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QWidget;

namespace rm {

class CommEngine;
class Database;
class EngineWindow;
class FileDialogs;
class MessageBoxes;
class StationLinks;
struct SelectionState;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    virtual Database &database() = 0;
    virtual CommEngine &engine() = 0;
    virtual StationLinks &links() = 0;
    virtual MessageBoxes &messageBoxes() = 0;
    virtual FileDialogs &fileDialogs() = 0;
    virtual SelectionState &selection() = 0;
    // The main window as the engine sees it (log, status panes, progress window, and the page
    // routes: openSite(), refreshGrid(), refreshAlarmReportPage() ...).
    virtual EngineWindow &engineWindow() = 0;
    // The main window, as the parent of dialogs.
    virtual QWidget *mainWidget() = 0;

    // RzPageControl1: 0 "Base Information", 1 "Configure", 2 "Auto Alarm Information".
    virtual void showPage(int index) = 0;
    virtual int currentPage() const = 0;

    // The other pages, installed or inert (never null).
    virtual SitesPageHooks &sitesPage() = 0;
    virtual ConfigPageHooks &configPage() = 0;
    virtual RecordsPageHooks &recordsPage() = 0;

    // Runs `dialog` modally and gives its result (QDialog::Accepted or Rejected). Every modal
    // dialog of the windows opens here, never with its own exec(): the main window runs it with
    // exec(), the test fixture answers it from a script, so a dialog never blocks a test. While
    // the station is shutting down it returns Rejected at once without showing the dialog.
    virtual int execDialog(QDialog &dialog) { return dialog.exec(); }

    // The addresses (dotted form) of the peers the network link is in touch with now, e.g. to
    // mark their units "Connected" again once the database file was replaced. None without a
    // link.
    virtual QStringList connectedPeerAddresses() { return {}; }

    // Installs a page library (the program does it once, before the first show).
    virtual void installSitesPage(std::unique_ptr<SitesPageHooks> page) = 0;
    virtual void installConfigPage(std::unique_ptr<ConfigPageHooks> page) = 0;
    virtual void installRecordsPage(std::unique_ptr<RecordsPageHooks> page) = 0;
};

} // namespace rm
