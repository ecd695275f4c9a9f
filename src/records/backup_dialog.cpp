/*
 * Runs a database backup from a modal dialog: the operator picks a .bak target, may ask for the
 * log to be emptied, and starts a copy on a BackgroundJob. startBackup fills a shared Outcome with
 * the inputs and hands it to the worker, which stores the copy result and any deletion error in
 * it. finishBackup is reached through the job's finished signal on the GUI thread; it reads the
 * Outcome, shows the messages and records the backup date. m_job existing and running is the busy
 * state that startBackup, closeOrCancel and the destructor consult.
 */
#include "records/backup_dialog.h"

#include "app/windows/file_dialogs.h"
#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"
#include "records/background_job.h"
#include "records/backup_file_name.h"
#include "records/maintenance.h"
#include "store/backup_date.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/database_backup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace rm {

namespace {

// Of the progress bar, the share of the copy when the log is emptied afterwards.
constexpr qint64 CopyShareWithDeletion = 800;

} // namespace

// What the worker found; read on the GUI thread once the job has finished.
struct BackupDialog::Outcome {
    // Inputs are copied on the GUI thread before the start, so the worker reads no widget or
    // shell.
    QString databasePath;
    QString target;
    bool deleteLog = false;

    // Written only by the worker and read by finishBackup once finished() has arrived.
    BackupCopy copy;
    std::optional<QString> deleteError; // set when the deletion was asked for and failed
};

BackupDialog::BackupDialog(ShellServices &shell, QWidget *parent)
    : QDialog(parent)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("TFdataback"));
    setWindowTitle(BackupCaption);
    setModal(true);

    auto *pathLabel = new QLabel(QStringLiteral(" Path name:"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Edit1"));
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(320);
    pathLabel->setBuddy(m_path);

    m_choose = new QToolButton(this);
    m_choose->setObjectName(QStringLiteral("RzBitBtn1"));
    m_choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_choose->setToolTip(QStringLiteral("Choose the backup file"));

    m_deleteLog = new QCheckBox(QStringLiteral("After the backup, delete the log record"), this);
    m_deleteLog->setObjectName(QStringLiteral("RzCheckBox6"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("backupProgress"));
    // Per-mille scale, matching the values reportProgress emits.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_phase = new QLabel(this);
    m_phase->setObjectName(QStringLiteral("backupPhase"));

    m_start = new QPushButton(QStringLiteral("Star"), this);
    m_start->setObjectName(QStringLiteral("RzBitBtn2"));
    m_start->setDefault(true);
    m_close = new QPushButton(QStringLiteral("Clao"), this);
    m_close->setObjectName(QStringLiteral("RzBitBtn3"));

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_choose);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_deleteLog);
    layout->addWidget(m_progress);
    layout->addWidget(m_phase);
    layout->addLayout(buttons);

    connect(m_choose, &QToolButton::clicked, this, &BackupDialog::choosePath);
    connect(m_start, &QPushButton::clicked, this, &BackupDialog::startBackup);
    connect(m_close, &QPushButton::clicked, this, &BackupDialog::closeOrCancel);
}

BackupDialog::~BackupDialog()
{
    // The job's destructor cancels and waits; the cursor must not stay busy.
    if (backupRunning())
        QApplication::restoreOverrideCursor();
}

bool BackupDialog::backupRunning() const
{
    return m_job && m_job->isRunning();
}

void BackupDialog::choosePath()
{
    const QString folder = dataFolderOfDatabase(m_shell.database().path()).backupFolder();
    // The dialog starts in the backup folder; a data folder given on the command line may lack it.
    QDir().mkpath(folder);
    const QString chosen =
        m_shell.fileDialogs().saveFileName(this, BackupCaption, folder, backupFileFilter());
    // An empty name is the file dialog's cancel, and the field keeps its earlier value.
    if (chosen.isEmpty())
        return;
    m_path->setText(withBackupSuffix(chosen));
}

void BackupDialog::startBackup()
{
    if (backupRunning())
        return;
    if (m_path->text().isEmpty()) {
        m_shell.messageBoxes().showMessage(MessageKind::Warning, ChoosePathText);
        return;
    }

    m_outcome = std::make_shared<Outcome>();
    m_outcome->databasePath = m_shell.database().path();
    m_outcome->target = QFileInfo(m_path->text()).absoluteFilePath();
    m_outcome->deleteLog = m_deleteLog->isChecked();

    // A new job for each backup, since start may be called only once. The job has no QObject
    // parent, so the unique_ptr alone owns it.
    m_job = std::make_unique<BackgroundJob>();
    // Both signals are delivered on the job's owning thread, the GUI thread, so the bar and
    // finishBackup are touched only there.
    connect(m_job.get(), &BackgroundJob::progressChanged, m_progress, &QProgressBar::setValue);
    connect(m_job.get(), &BackgroundJob::finished, this, &BackupDialog::finishBackup);
    setRunning(true);
    m_phase->setText(QStringLiteral("Copying the database..."));

    // The lambda captures the shared Outcome rather than the dialog; the job passes itself in for
    // its cancel flag and progress.
    m_job->start([outcome = m_outcome](BackgroundJob &job) {
        // With deletion, the copy fills 0 to 800 of the bar and the deletion 800 to 1000;
        // otherwise the copy fills all 1000. For example, half the copy shows 400 and half the
        // deletion shows 800 + 100 = 900.
        const qint64 copyShare = outcome->deleteLog ? CopyShareWithDeletion : 1000;
        outcome->copy = backUpDatabase(outcome->databasePath, outcome->target, job.cancelFlag(),
                                       [&](qint64 done, qint64 total) {
                                           job.reportProgress(done * copyShare / total, 1000);
                                       });
        // Deletion runs only after a copy reported ok and only when asked. largestReportId bounds
        // it to reports up to the largest id the copy holds.
        if (!outcome->copy.ok || !outcome->deleteLog)
            return;
        const auto deleted = deleteReportsUpTo(outcome->databasePath, outcome->copy.largestReportId,
                                               [&](qint64 done, qint64 total) {
                                                   job.reportProgress(copyShare + done * (1000 - copyShare) / total,
                                                                      1000);
                                               });
        // A failed deletion leaves the copy in place, and only its reason is kept for the message.
        if (!deleted)
            outcome->deleteError = deleted.error().text;
    });
}

void BackupDialog::closeOrCancel()
{
    if (backupRunning()) {
        // Cancels the copy; the dialog closes when the worker has stopped. A copy already whole
        // is finished as usual (its log deletion included) before the dialog closes.
        m_job->requestCancel();
        m_closeWhenEnded = true;
        m_close->setEnabled(false);
        m_phase->setText(QStringLiteral("Cancelling..."));
        return;
    }
    done(QDialog::Rejected);
}

void BackupDialog::reject()
{
    closeOrCancel();
}

void BackupDialog::setRunning(bool running)
{
    m_start->setEnabled(!running);
    m_choose->setEnabled(!running);
    m_deleteLog->setEnabled(!running);
    // Close stays enabled while running so it can cancel; closeOrCancel disables it once a cancel
    // is pending.
    m_close->setEnabled(true);
    if (running) {
        m_progress->setValue(0);
        // Each start pushes one override cursor and each end pops it. The destructor pops it for a
        // job still running, so the pushes and pops stay paired.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void BackupDialog::finishBackup()
{
    // Taking the outcome and dropping the job first makes backupRunning() false before any message
    // is shown.
    const std::shared_ptr<Outcome> outcome = std::move(m_outcome);
    m_job.reset();
    setRunning(false);
    m_phase->clear();
    MessageBoxes &boxes = m_shell.messageBoxes();

    // A cancelled copy only resets the bar and shows no message.
    if (outcome->copy.cancelled) {
        m_progress->setValue(0);
    } else if (!outcome->copy.ok) {
        m_progress->setValue(0);
        boxes.showMessage(MessageKind::Error, BackupFailedPrefix + outcome->copy.error);
    } else {
        // The alarm page re-reads whenever deletion was asked for, even when the deletion reported
        // an error.
        if (outcome->deleteLog)
            m_shell.recordsPage().refreshAlarmReportPage();
        const QString shownTarget = QDir::toNativeSeparators(outcome->target);
        if (outcome->deleteError) {
            boxes.showMessage(MessageKind::Error,
                              BackupFailedPrefix
                                  + QStringLiteral("the copy %1 was made, but the log record could not be deleted: %2")
                                        .arg(shownTarget, *outcome->deleteError));
        } else {
            // The date is recorded only when the copy and any asked deletion succeeded; an engaged
            // optional from recordBackupDate carries the error text.
            const QString configPath = dataFolderOfDatabase(outcome->databasePath).configPath();
            if (const auto error = recordBackupDate(configPath, QDate::currentDate())) {
                boxes.showMessage(MessageKind::Error,
                                  BackupFailedPrefix
                                      + QStringLiteral("the copy %1 was made, but the date of the backup could not be recorded: %2")
                                            .arg(shownTarget, *error));
            } else {
                // The bar fills only on complete success. The failure paths reset it to 0 or leave
                // it where the worker's progress stopped.
                m_progress->setValue(1000);
                boxes.showMessage(MessageKind::Information, BackupSuccessText);
            }
        }
    }
    // Emitted for every ending after its messages; a pending cancel then closes the dialog.
    Q_EMIT backupEnded();
    if (m_closeWhenEnded)
        done(QDialog::Rejected);
}

void runDatabaseBackup(ShellServices &shell)
{
    // A stack dialog run by the shell; if a job is still running when it is destroyed, its
    // destructor restores the cursor.
    BackupDialog dialog(shell, shell.mainWidget());
    shell.execDialog(dialog);
}

} // namespace rm
