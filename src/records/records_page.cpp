#include "records/records_page.h"

#include "records/maintenance.h"
#include "records/records_page_widget.h"

#include <QPointer>

namespace rm {

namespace {

// The hooks the main window calls; the widget (parented by the main window once installed)
// does the work. Either may go first when the window closes.
class RecordsPage : public RecordsPageHooks
{
public:
    explicit RecordsPage(ShellServices &shell) : m_shell(shell), m_widget(new RecordsPageWidget(shell))
    {
    }
    ~RecordsPage() override
    {
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }

    QWidget *pageWidget() override { return m_widget; }
    void applyRoleLimits(const QString &role) override
    {
        if (m_widget)
            m_widget->applyRoleLimits(role);
    }
    void closeDatabaseReaders() override
    {
        if (m_widget)
            m_widget->closeDatabaseReaders();
    }
    void reopenDatabaseReaders() override
    {
        if (m_widget)
            m_widget->reopenDatabaseReaders();
    }
    void refreshAlarmReportPage() override
    {
        if (m_widget)
            m_widget->reportsArrived();
    }
    void resetToFullList() override
    {
        if (m_widget)
            m_widget->resetToFullList();
    }

    // The menu commands of the maintenance part of this library.
    void backup() override { runDatabaseBackup(m_shell); }
    void recovery() override { runDatabaseRecovery(m_shell); }
    void help() override { openHelpManual(m_shell); }
    void about() override { showAboutBox(m_shell); }

private:
    ShellServices &m_shell;
    QPointer<RecordsPageWidget> m_widget;
};

} // namespace

std::unique_ptr<RecordsPageHooks> createRecordsPage(ShellServices &shell)
{
    return std::make_unique<RecordsPage>(shell);
}

} // namespace rm
