#pragma once
// The shell of a page test without the main window: a ShellServices that hands the page the
// parts the test gives it and records what the page asks of the main window.
//
//   - the database always; the engine, its links and the engine window when the test gives them
//     (PageShell(database, engine, links, window)). Without an engine, a call of engine() or
//     engineWindow() is a fault of the page under test and aborts; the links are then idle
//     StationLinks of the shell's own;
//   - message boxes: the engine window when one is given, else `boxes`; file dialogs: `dialogs`
//     (with nothing queued, every file dialog is cancelled);
//   - the selection state (`selectionState`), the page shown (`page`, every showPage in
//     `pagesShown`);
//   - the three pages: the one routed to (routeSitesPage ...; the shell does not own it), else the
//     one installed (install*), else the inert base page.
//
// Thread: GUI thread only.

#include "app/station_links.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "testkit/scripted_dialogs.h"

#include <QList>

#include <memory>

namespace rm::test {

class PageShell : public ShellServices {
public:
    explicit PageShell(Database &database);
    PageShell(Database &database, CommEngine &engine, StationLinks &links, EngineWindow &window);

    SelectionState selectionState;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    QList<int> pagesShown;
    int page = 0;

    // The page the shell hands out, kept by the test (nullptr: back to the installed one).
    void routeSitesPage(SitesPageHooks *hooks) { m_sitesRoute = hooks; }
    void routeConfigPage(ConfigPageHooks *hooks) { m_configRoute = hooks; }
    void routeRecordsPage(RecordsPageHooks *hooks) { m_recordsRoute = hooks; }

    Database &database() override { return m_database; }
    CommEngine &engine() override;
    StationLinks &links() override { return *m_links; }
    MessageBoxes &messageBoxes() override;
    FileDialogs &fileDialogs() override { return dialogs; }
    SelectionState &selection() override { return selectionState; }
    EngineWindow &engineWindow() override;
    QWidget *mainWidget() override { return nullptr; }
    void showPage(int index) override;
    int currentPage() const override { return page; }
    SitesPageHooks &sitesPage() override { return m_sitesRoute ? *m_sitesRoute : *m_sites; }
    ConfigPageHooks &configPage() override { return m_configRoute ? *m_configRoute : *m_config; }
    RecordsPageHooks &recordsPage() override { return m_recordsRoute ? *m_recordsRoute : *m_records; }
    void installSitesPage(std::unique_ptr<SitesPageHooks> hooks) override { m_sites = std::move(hooks); }
    void installConfigPage(std::unique_ptr<ConfigPageHooks> hooks) override { m_config = std::move(hooks); }
    void installRecordsPage(std::unique_ptr<RecordsPageHooks> hooks) override { m_records = std::move(hooks); }

private:
    Database &m_database;
    CommEngine *m_engine = nullptr;
    EngineWindow *m_window = nullptr;
    std::unique_ptr<StationLinks> m_ownLinks;
    StationLinks *m_links = nullptr;
    SitesPageHooks *m_sitesRoute = nullptr;
    ConfigPageHooks *m_configRoute = nullptr;
    RecordsPageHooks *m_recordsRoute = nullptr;
    // Last, so that the installed pages go first, while the parts they were made with are there.
    std::unique_ptr<SitesPageHooks> m_sites = std::make_unique<SitesPageHooks>();
    std::unique_ptr<ConfigPageHooks> m_config = std::make_unique<ConfigPageHooks>();
    std::unique_ptr<RecordsPageHooks> m_records = std::make_unique<RecordsPageHooks>();
};

} // namespace rm::test
