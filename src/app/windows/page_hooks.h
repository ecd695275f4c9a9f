#pragma once
// The main window's three pages (RzPageControl1, no tabs): 0 "Base Information" (site map and
// site editor, src/sites), 1 "Configure" (device tree, parameter grids and command panels,
// src/config), 2 "Auto Alarm Information" (received reports, src/records).
//
// Each page library implements one of the hook classes below and the program installs it into
// the main window (ShellServices::install*). The main window routes the EngineWindow calls and
// its own menu commands to them. The base classes are the inert pages used until a library is
// installed: they show an empty widget and read "no site selected", like the headless console.
//
// Thread: GUI thread only. Ownership: the main window owns the installed hooks.

#include "engine/engine_window.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class QWidget;

namespace rm {

class PageHooks {
public:
    virtual ~PageHooks() = default;
    // The page's widget, parented by the main window when installed; nullptr: an empty page.
    virtual QWidget *pageWidget() { return nullptr; }
    // ApplyRoleLimits for this page (`role` is CurrentUser.PopeName, maybe empty or unknown).
    virtual void applyRoleLimits(const QString &role) { (void)role; }
    // Once, when the main window is first shown (after the shell's own show-time steps).
    virtual void mainWindowShown() {}
    // Before the database file is replaced (restore): close every connection of the page's own
    // (reader threads); after it (replaced or not): open them again and re-read.
    virtual void closeDatabaseReaders() {}
    virtual void reopenDatabaseReaders() {}
};

// Page 0: site map and site editor.
class SitesPageHooks : public PageHooks {
public:
    virtual void refreshGrid() {}
    // "Load first site": the first stored site into the site editor, map refreshed, any
    // creating or editing ended.
    virtual void loadFirstSite() {}
    virtual void setSiteEditorAddress(const QString &ip) { (void)ip; }
    virtual void setSiteEditorPort(const QString &port) { (void)port; }
    virtual QString siteEditorName() const { return {}; }
    virtual QString siteEditorNumber() const { return {}; }
};

// Page 1: device tree, parameter pages, command panels; also the opening of a site.
class ConfigPageHooks : public PageHooks {
public:
    // Opens the current site (selection().site) into the tree and the six parameter pages.
    virtual void openSite() {}
    virtual void refreshParameterPage(int page, std::optional<quint16> locateCode)
    {
        (void)page;
        (void)locateCode;
    }
    virtual void setTreeNodeImage(quint8 deviceNumber, TreeImage image)
    {
        (void)deviceNumber;
        (void)image;
    }
    virtual void setChannelSwitchBoxes(quint16 flags) { (void)flags; }
    virtual void setDownlinkChannelBoxes(quint16 flags) { (void)flags; }
    virtual void setFrequencyBox(FrequencyBox box, const QString &text)
    {
        (void)box;
        (void)text;
    }
    virtual void rebuildFrequencyChannelList() {}
    virtual quint16 uplinkChannelSwitches() const { return 0; }
    virtual quint16 downlinkChannelSwitches() const { return 0; }
    virtual bool frequencyBoxTicked(FrequencyBox box) const { return (void)box, false; }
    virtual QString frequencyBoxText(FrequencyBox box) const { return (void)box, QString(); }
    virtual bool authenticationOn() const { return false; }
    virtual QStringList frequencyChannelList() const { return {}; }
    virtual QString selectedNodeText() const { return {}; }
    // The engine set the device number (EngineWindow::setDeviceNumber: initialisation, connect-time
    // query); the main window has stored it in selection().deviceNumber and then calls this, so
    // the page shows the unit commands now go to.
    virtual void deviceNumberChanged(quint8 deviceNumber) { (void)deviceNumber; }
    // The "Select all", "Clear" and "Cancel" buttons of the parameter pages: the site editor
    // shows them once a site is saved and hides them when the last site is deleted.
    virtual void setParameterPageButtonsVisible(bool visible) { (void)visible; }
};

// Page 2: received reports; also the maintenance commands of the menus.
class RecordsPageHooks : public PageHooks {
public:
    virtual void refreshAlarmReportPage() {}
    // The page back to the full list with its count (Load first site calls it).
    virtual void resetToFullList() {}
    // Menu commands: "Database backup", "Database recovery", "Help", "About...".
    virtual void backup() {}
    virtual void recovery() {}
    virtual void help() {}
    virtual void about() {}
};

} // namespace rm
