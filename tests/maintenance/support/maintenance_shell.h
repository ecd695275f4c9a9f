#pragma once
// A shell for the maintenance commands: a data folder of the test's own (Data/ with a copy of
// the built database, BackUp/), the station's Database and links, the test kit's scripted
// message boxes and file dialogs, and pages that record what they are asked. The engine
// and the engine window are not part of it: the maintenance commands never reach them.

#include "app/station_links.h"
#include "app/windows/file_dialogs.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"
#include "links/client_table.h"
#include "store/database.h"
#include "testkit/built_database.h"
#include "testkit/gui_app.h"
#include "testkit/scripted_dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace rm::test {

// Every call of a page lands in one journal, "<page>:<call>", in order.
class PageJournal {
public:
    QStringList entries;
    int countOf(const QString &entry) const { return int(entries.count(entry)); }
};

class RecordingSitesPage : public SitesPageHooks {
public:
    explicit RecordingSitesPage(PageJournal &journal) : m_journal(journal) {}
    void loadFirstSite() override { m_journal.entries << QStringLiteral("sites:loadFirstSite"); }
    void refreshGrid() override { m_journal.entries << QStringLiteral("sites:refreshGrid"); }
    void closeDatabaseReaders() override { m_journal.entries << QStringLiteral("sites:close"); }
    void reopenDatabaseReaders() override;

    // Set by the test: what the page sees when it reopens (the database already open again?).
    std::function<void()> onReopen;

private:
    PageJournal &m_journal;
};

class RecordingConfigPage : public ConfigPageHooks {
public:
    explicit RecordingConfigPage(PageJournal &journal) : m_journal(journal) {}
    void closeDatabaseReaders() override { m_journal.entries << QStringLiteral("config:close"); }
    void reopenDatabaseReaders() override { m_journal.entries << QStringLiteral("config:reopen"); }

private:
    PageJournal &m_journal;
};

class RecordingRecordsPage : public RecordsPageHooks {
public:
    explicit RecordingRecordsPage(PageJournal &journal) : m_journal(journal) {}
    void refreshAlarmReportPage() override { m_journal.entries << QStringLiteral("records:refresh"); }
    void resetToFullList() override { m_journal.entries << QStringLiteral("records:reset"); }
    void closeDatabaseReaders() override { m_journal.entries << QStringLiteral("records:close"); }
    void reopenDatabaseReaders() override { m_journal.entries << QStringLiteral("records:reopen"); }

private:
    PageJournal &m_journal;
};

class MaintenanceShell : public ShellServices {
public:
    // Fails the current test (and leaves database() unusable) when the folder cannot be made.
    MaintenanceShell();
    ~MaintenanceShell() override;

    QString root() const { return m_dir.path(); }
    QString databasePath() const;
    QString backupFolder() const;
    QString configPath() const;

    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    PageJournal journal;
    SelectionState state;

    Database &database() override { return *m_database; }
    CommEngine &engine() override;
    StationLinks &links() override { return m_links; }
    QStringList connectedPeerAddresses() override { return m_links.network().clientTable().addressesInUse(); }
    MessageBoxes &messageBoxes() override { return boxes; }
    FileDialogs &fileDialogs() override { return dialogs; }
    SelectionState &selection() override { return state; }
    EngineWindow &engineWindow() override;
    QWidget *mainWidget() override { return nullptr; }
    void showPage(int index) override { m_page = index; }
    int currentPage() const override { return m_page; }
    SitesPageHooks &sitesPage() override { return m_sites; }
    ConfigPageHooks &configPage() override { return m_config; }
    RecordsPageHooks &recordsPage() override { return m_records; }
    void installSitesPage(std::unique_ptr<SitesPageHooks>) override {}
    void installConfigPage(std::unique_ptr<ConfigPageHooks>) override {}
    void installRecordsPage(std::unique_ptr<RecordsPageHooks>) override {}

    RecordingSitesPage &sites() { return m_sites; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    StationLinks m_links;
    RecordingSitesPage m_sites{journal};
    RecordingConfigPage m_config{journal};
    RecordingRecordsPage m_records{journal};
    int m_page = 0;
};

// The first value of the first row of `sql` on a connection of the test's own to `path`.
QVariant readFrom(const QString &path, const QString &sql);

} // namespace rm::test
