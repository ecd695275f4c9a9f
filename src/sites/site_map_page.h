#pragma once
// Page 0 of the main window, "Base Information": the legend strip (RzPanel1), the site map grid
// (RzStringGrid1) with its popup (PopupMenu3), and the site information box (GroupBox1).
//
// Selecting a cell makes its site the current site: the record, the numeric site number, the
// optical counts and the address (CommEngine::setCurrentDeviceAddress) change together. The
// box creates a site in an empty cell, edits the current site and deletes it; Save and Delete
// write in one transaction each. A double click or Enter opens the selected site on the
// Configure page.
//
// The map reads the store once per refresh. The engine's refreshGrid calls (one per report, per
// peer, per frame) coalesce to at most four reads a second; Save, Delete and Load first site
// refresh at once.
//
// Thread: GUI thread only. Ownership: the main window owns this object (as its SitesPageHooks)
// and parents the page widget; the widget may outlive this object or go first.

#include "app/windows/page_hooks.h"
#include "sites/site_checks.h"
#include "sites/site_map_state.h"
#include "store/unit_statements.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QMenu;
class QWidget;

namespace rm {

class Row;
class ShellServices;
class SiteEditorBox;
class SiteMapGrid;

// The status text of a station without sites.
inline const QString NoSiteText = QStringLiteral("No site operation, select a site or create a new site!");
inline const QString DeleteSiteQuestion = QStringLiteral("Are you sure you want to delete this site? ");
inline const QString ReadOnlyRole = QStringLiteral("Read-only user");
inline const QString AdministratorRole = QStringLiteral("Administrator");

// Shortest time between two reads of the map caused by the engine.
inline constexpr int MapRefreshIntervalMs = 250;

class SitesPage final : public QObject, public SitesPageHooks
{
    Q_OBJECT
public:
    explicit SitesPage(ShellServices &shell);
    ~SitesPage() override;

    // ---- PageHooks ---------------------------------------------------------------------------
    QWidget *pageWidget() override;
    void applyRoleLimits(const QString &role) override;

    // ---- SitesPageHooks ----------------------------------------------------------------------
    void refreshGrid() override;
    void loadFirstSite() override;
    void setSiteEditorAddress(const QString &ip) override;
    void setSiteEditorPort(const QString &port) override;
    QString siteEditorName() const override;
    QString siteEditorNumber() const override;

    // ---- for tests and the benchmark ---------------------------------------------------------
    // Reads of the map so far.
    int mapReads() const { return m_mapReads; }
    // Reads the map now (what a Save does).
    void refreshGridNow();
    EditorMode editorMode() const { return m_mode; }
    SiteMapGrid *grid() const { return m_grid; }
    SiteEditorBox *box() const { return m_box; }

private:
    // Handlers.
    void onCellSelected(int column, int row);
    void onOpenRequested();
    void onPopupRequested(const QPoint &globalPos);
    void onNewOrCancel();
    void onEditOrSave();
    void onDelete();
    void padSiteNumber();

    void startNew();
    void startEdit();
    void cancelEditing();
    void save();

    // The current site becomes the one of `mainRow` (record, number, counts, address together),
    // or nobody when it is empty.
    void makeCurrent(const Row *mainRow);
    // The grid's selected cell (painted and the cursor) without running the selection.
    void selectCellQuietly(int column, int row);
    // Buttons and grid for browsing; `occupied`: the selected cell holds a site.
    void browse(bool occupied);
    void endEditing();
    bool readOnly() const;
    bool administrator() const;
    void showDatabaseError(const QString &text);
    UnitRecord recordFromBox() const;

    ShellServices &m_shell;
    QPointer<QWidget> m_page;
    SiteMapGrid *m_grid = nullptr;
    SiteEditorBox *m_box = nullptr;
    QMenu *m_popup = nullptr;

    EditorMode m_mode = EditorMode::Browsing;
    QString m_addressBeforeEditing;
    QString m_locatedDevNum; // the site last located by a cell selection or Load first site

    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRead;
    int m_mapReads = 0;
    bool m_mapErrorShown = false;
};

} // namespace rm
