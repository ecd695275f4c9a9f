#pragma once
// A page of the main window on its own, for a benchmark that drives it (offscreen, under
// runBenchmarks<QApplication>): the station's database, engine and links (no link opened), an
// engine window that records what the engine asks of it (the engine tests' RecordingWindow, which
// also answers every message box), and the ShellServices a page library is made with. There is no
// main window: dialogs get no parent and file dialogs answer "cancelled".
//
// Use: PageBench bench(databasePath); bench.installConfigPage(rm::createConfigPage(bench));
// then drive bench.configPage() and set what the page reads in bench.state (the selection).
// The pages are let go before the engine and the database.
//
// Link the benchmark with rm_app and Qt6::Widgets (bench/CMakeLists.txt: page_benches).
//
// Thread: GUI thread only.

#include "bench_support.h"

#include "app/station_links.h"
#include "app/windows/file_dialogs.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/comm_engine.h"
#include "engine/support/recording_window.h"

#include <memory>

namespace rm::bench {

class NoFileDialogs : public FileDialogs {
public:
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, QString *) override
    {
        return {};
    }
};

class PageBench : public ShellServices {
public:
    explicit PageBench(const QString &databasePath)
        : m_database(openDatabase(databasePath)),
          m_engine(std::make_unique<CommEngine>(*m_database, m_links, window))
    {
        m_links.attach(*m_engine, window);
    }

    // What the engine asked of the main window; its message boxes.
    test::RecordingWindow window;
    // The selection the pages read (current user, site ...).
    SelectionState state;
    // The page shown (showPage / currentPage).
    int page = 1;

    Database &database() override { return *m_database; }
    CommEngine &engine() override { return *m_engine; }
    StationLinks &links() override { return m_links; }
    MessageBoxes &messageBoxes() override { return window; }
    FileDialogs &fileDialogs() override { return m_files; }
    SelectionState &selection() override { return state; }
    EngineWindow &engineWindow() override { return window; }
    QWidget *mainWidget() override { return nullptr; }
    void showPage(int index) override { page = index; }
    int currentPage() const override { return page; }
    SitesPageHooks &sitesPage() override { return *m_sites; }
    ConfigPageHooks &configPage() override { return *m_config; }
    RecordsPageHooks &recordsPage() override { return *m_records; }
    void installSitesPage(std::unique_ptr<SitesPageHooks> hooks) override { m_sites = std::move(hooks); }
    void installConfigPage(std::unique_ptr<ConfigPageHooks> hooks) override { m_config = std::move(hooks); }
    void installRecordsPage(std::unique_ptr<RecordsPageHooks> hooks) override { m_records = std::move(hooks); }

private:
    std::unique_ptr<Database> m_database;
    StationLinks m_links;
    std::unique_ptr<CommEngine> m_engine;
    NoFileDialogs m_files;
    // Last, so that the pages go first.
    std::unique_ptr<SitesPageHooks> m_sites = std::make_unique<SitesPageHooks>();
    std::unique_ptr<ConfigPageHooks> m_config = std::make_unique<ConfigPageHooks>();
    std::unique_ptr<RecordsPageHooks> m_records = std::make_unique<RecordsPageHooks>();
};

} // namespace rm::bench
