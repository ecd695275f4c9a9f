#pragma once
// The maintenance commands of the main window's menus: database backup and recovery, the help
// manual and the about box. The records page (RecordsPageHooks) forwards the menu commands here.
//
// Thread: GUI thread only; each may run a modal dialog, with the slow work on a worker thread.

namespace rm {

class ShellServices;

// "Database backup" (Ctrl+B): the backup dialog TFdataback, modal.
void runDatabaseBackup(ShellServices &shell);
// "Database recovery" (Ctrl+R): restore from the backup folder, then Load first site.
void runDatabaseRecovery(ShellServices &shell);
// "Help": the HTML manual beside the program.
void openHelpManual(ShellServices &shell);
// "About...": the about box TFabout.
void showAboutBox(ShellServices &shell);

} // namespace rm
