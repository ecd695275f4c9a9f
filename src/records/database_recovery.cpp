#include "records/database_recovery.h"

#include "app/windows/file_dialogs.h"
#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"
#include "records/background_job.h"
#include "records/backup_file_name.h"
#include "records/maintenance.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/database_restore.h"
#include "store/unit_statements.h"

#include <QEventLoop>
#include <QWidget>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace rm {

namespace {

// The wait while the worker copies and checks the backup: a small window without buttons,
// modal so that the operator starts nothing else meanwhile, closed when the worker is done. Not
// a dialog with an answer: a local event loop runs until the worker's end and keeps the links
// served.
class RecoveryWait : public QWidget {
public:
    RecoveryWait(const QString &backupPath, QWidget *parent)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("recoveryWait"));
        setWindowTitle(RecoveryCaption);
        setWindowModality(Qt::ApplicationModal);
        auto *label = new QLabel(QStringLiteral("Checking the backup %1 ...")
                                     .arg(QDir::toNativeSeparators(QFileInfo(backupPath).fileName())),
                                 this);
        auto *bar = new QProgressBar(this);
        bar->setRange(0, 0); // busy: the check cannot tell how far it is
        bar->setMinimumWidth(300);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(bar);
    }
};

// Runs the worker step and waits for it behind the wait window. The reason when the copy is
// not fit to replace the database.
std::optional<QString> prepareCopy(ShellServices &shell, const QString &backupPath, const QString &restorePath,
                                   const QString &databasePath)
{
    auto result = std::make_shared<std::optional<QString>>();
    RecoveryWait wait(backupPath, shell.mainWidget());
    QEventLoop loop;
    BackgroundJob job;
    QObject::connect(&job, &BackgroundJob::finished, &loop, &QEventLoop::quit);
    job.start([=](BackgroundJob &) { *result = prepareRestoreCopy(backupPath, restorePath, databasePath); });
    wait.show();
    loop.exec();
    return *result;
}

// Connection marks after the swap: the restored rows say what was true when the backup was made.
std::optional<QString> markCurrentPeers(ShellServices &shell)
{
    Database &database = shell.database();
    if (auto marked = markAllUnits(database, ConnectState::Disconnected); !marked)
        return marked.error().text;
    for (const QString &peer : shell.connectedPeerAddresses()) {
        if (auto marked = markUnitsAt(database, peer, ConnectState::Connected); !marked)
            return marked.error().text;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> restoreDatabaseFrom(ShellServices &shell, const QString &backupPath)
{
    MessageBoxes &boxes = shell.messageBoxes();
    const QString databasePath = QFileInfo(shell.database().path()).absoluteFilePath();
    const QString restorePath = restoreCopyPath(databasePath);

    if (const auto reason = prepareCopy(shell, backupPath, restorePath, databasePath)) {
        boxes.showMessage(MessageKind::Error, RecoveryFailedPrefix + *reason);
        return reason;
    }

    // From here to the reopening no event runs: the links' frames wait for the restored file.
    PageHooks *pages[] = {&shell.sitesPage(), &shell.configPage(), &shell.recordsPage()};
    for (PageHooks *page : pages)
        page->closeDatabaseReaders();
    const RestoreSwap swap = swapInRestoredCopy(shell.database(), restorePath,
                                                dataFolderOfDatabase(databasePath).backupFolder(),
                                                QDateTime::currentDateTime());
    for (PageHooks *page : pages)
        page->reopenDatabaseReaders();

    if (swap.error) {
        boxes.showMessage(MessageKind::Error, RecoveryFailedPrefix + *swap.error);
        return swap.error;
    }
    if (const auto error = markCurrentPeers(shell))
        boxes.showMessage(MessageKind::Error, *error);
    boxes.showMessage(MessageKind::Information, RecoverySuccessText);
    return std::nullopt;
}

void runDatabaseRecovery(ShellServices &shell)
{
    const QString backupFolder = dataFolderOfDatabase(shell.database().path()).backupFolder();
    if (folderHoldsBackups(backupFolder)) {
        const QString chosen =
            shell.fileDialogs().openFileName(shell.mainWidget(), RecoveryCaption, backupFolder, backupFileFilter());
        // An empty answer is the operator's cancel; a name of blanks only is refused.
        if (!chosen.isEmpty()) {
            if (chosen.trimmed().isEmpty())
                shell.messageBoxes().showMessage(MessageKind::Warning, EmptyFileNameText);
            else
                (void)restoreDatabaseFrom(shell, chosen.trimmed());
        }
    }
    shell.sitesPage().loadFirstSite();
    shell.recordsPage().resetToFullList();
}

} // namespace rm
