/*
 * Finds the HTML manual, either beside the program or under the installation's share folder. It
 * opens the manual with the desktop's handler for local files, and warns through the shell's
 * message boxes when the file is absent or cannot be opened.
 */
#include "records/help_manual.h"

#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"
#include "records/maintenance.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace rm {

QString helpManualPath(const QString &executableDir)
{
    const QDir dir(executableDir);
    const QString beside = QDir::cleanPath(dir.filePath(QStringLiteral("help/index.html")));
    const QString installed =
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/repeater-monitor/help/index.html")));
    // The installed copy wins only when none is beside the program. For /opt/rm/bin it is
    // /opt/rm/share/repeater-monitor/help/index.html once cleanPath folds the "..".
    if (!QFileInfo(beside).isFile() && QFileInfo(installed).isFile())
        return installed;
    return beside;
}

void openHelpManualAt(ShellServices &shell, const QString &path)
{
    // Native separators only for the path shown in the warnings.
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        shell.messageBoxes().showMessage(MessageKind::Warning,
                                         QStringLiteral("The help manual %1 is missing.").arg(shown));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        shell.messageBoxes().showMessage(
            MessageKind::Warning,
            QStringLiteral("The help manual %1 cannot be opened: no program to show web pages is set up.").arg(shown));
}

void openHelpManual(ShellServices &shell)
{
    openHelpManualAt(shell, helpManualPath(QCoreApplication::applicationDirPath()));
}

} // namespace rm
