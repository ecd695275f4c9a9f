#pragma once
// The smallest ShellServices the records page needs: the database, recorded message boxes,
// file dialogs answered from a script, the selection state, idle station links. The engine and
// the engine window are not offered (the page never asks for them).

#include "app/station_links.h"
#include "app/windows/file_dialogs.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace rm::test {

class RecordingBoxes : public MessageBoxes
{
public:
    void showMessage(MessageKind kind, const QString &text) override
    {
        // Stored with its kind and in call order, so a test can check both what was shown and in
        // what order.
        shown.append({kind, text});
    }
    bool askYesNo(const QString &text) override
    {
        asked.append(text);
        // Every question is answered yes, so the code behind a confirmation always runs.
        return true;
    }
    QList<QPair<MessageKind, QString>> shown;
    QStringList asked;
};

class ScriptedFileDialogs : public FileDialogs
{
public:
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        captions.append(caption);
        // Answers are used first in, first out; once the list is empty, every dialog returns an
        // empty name.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &filters,
                         QString *selectedFilter) override
    {
        captions.append(caption);
        lastFilters = filters;
        // The filter the test put in `filter` is written back only when the caller gave a place
        // for it.
        if (selectedFilter)
            *selectedFilter = filter;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QString filter;
    QStringList captions;
    QString lastFilters;
};

class FakeShell : public ShellServices
{
public:
    explicit FakeShell(Database &database) : m_database(database) {}

    Database &database() override { return m_database; }
    CommEngine &engine() override;
    StationLinks &links() override { return stationLinks; }
    MessageBoxes &messageBoxes() override { return boxes; }
    FileDialogs &fileDialogs() override { return dialogs; }
    SelectionState &selection() override { return state; }
    EngineWindow &engineWindow() override;
    QWidget *mainWidget() override { return nullptr; }
    void showPage(int index) override { page = index; }
    int currentPage() const override { return page; }
    SitesPageHooks &sitesPage() override { return sites; }
    ConfigPageHooks &configPage() override { return config; }
    // Returns the default hooks until a page installs its own, then that page's.
    RecordsPageHooks &recordsPage() override { return *records; }
    void installSitesPage(std::unique_ptr<SitesPageHooks>) override {}
    void installConfigPage(std::unique_ptr<ConfigPageHooks>) override {}
    void installRecordsPage(std::unique_ptr<RecordsPageHooks> installed) override
    {
        records = std::move(installed);
    }

    StationLinks stationLinks;
    RecordingBoxes boxes;
    ScriptedFileDialogs dialogs;
    SelectionState state;
    int page = 2;
    SitesPageHooks sites;
    ConfigPageHooks config;
    std::unique_ptr<RecordsPageHooks> records = std::make_unique<RecordsPageHooks>();

private:
    // Held by reference, so the caller's database must outlive the shell.
    Database &m_database;
};

} // namespace rm::test
