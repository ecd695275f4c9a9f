// First cut of the maintenance commands: each shows what is not there yet instead of doing
// nothing silently. Replaced piece by piece by the backup dialog, the recovery, the manual and
// the about box.
#include "records/maintenance.h"

#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"

namespace rm {

namespace {

void notYetAvailable(ShellServices &shell, const QString &what)
{
    shell.messageBoxes().showMessage(MessageKind::Information, what + QStringLiteral(" is not available yet."));
}

} // namespace

void runDatabaseBackup(ShellServices &shell)
{
    notYetAvailable(shell, QStringLiteral("Database backup"));
}

void runDatabaseRecovery(ShellServices &shell)
{
    shell.sitesPage().loadFirstSite();
    shell.recordsPage().resetToFullList();
}

void openHelpManual(ShellServices &shell)
{
    notYetAvailable(shell, QStringLiteral("The help manual"));
}

void showAboutBox(ShellServices &shell)
{
    notYetAvailable(shell, QStringLiteral("The about box"));
}

} // namespace rm
