#pragma once
// The backup dialog TFdataback ("Database backup"): the operator chooses a backup file in the
// backup folder, may tick "After the backup, delete the log record" and presses "Star".
//
// The copy runs on a worker (store/database_backup.h): a consistent snapshot made while the
// station goes on storing reports, written under a temporary name and renamed when whole. A
// progress bar follows it; "Clao" during the copy cancels it (nothing is left of it, nothing is
// recorded) and closes the dialog. After a whole copy: the log rows the copy holds are deleted
// when asked, the alarm page re-reads, the date is recorded in Config.ini and "Backup
// successfully!" is shown; the dialog stays open. Any failure shows "Backup failed: " and why;
// a failed copy deletes and records nothing.
//
// Thread: GUI thread; the copy and the deletion on the dialog's worker.

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace rm {

class BackgroundJob;
class ShellServices;

inline const QString BackupCaption = QStringLiteral("Database backup");
inline const QString ChoosePathText = QStringLiteral("Please choose the path!");
inline const QString BackupSuccessText = QStringLiteral("Backup successfully!");
inline const QString BackupFailedPrefix = QStringLiteral("Backup failed: ");

class BackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupDialog(ShellServices &shell, QWidget *parent = nullptr);
    ~BackupDialog() override;

    bool backupRunning() const;

    // The control handlers, also reached by the buttons.
    void choosePath();   // RzBitBtn1Click
    void startBackup();  // RzBitBtn2Click ("Star")
    void closeOrCancel(); // RzBitBtn3Click ("Clao")

Q_SIGNALS:
    // A backup (successful, failed or cancelled) has ended and its messages have been shown.
    void backupEnded();

protected:
    void reject() override; // Escape and the window's close button act as "Clao"

private:
    struct Outcome;

    void setRunning(bool running);
    void finishBackup();

    ShellServices &m_shell;
    QLineEdit *m_path = nullptr;        // Edit1
    QToolButton *m_choose = nullptr;    // RzBitBtn1
    QCheckBox *m_deleteLog = nullptr;   // RzCheckBox6
    QPushButton *m_start = nullptr;     // RzBitBtn2
    QPushButton *m_close = nullptr;     // RzBitBtn3
    QProgressBar *m_progress = nullptr;
    QLabel *m_phase = nullptr;

    std::unique_ptr<BackgroundJob> m_job;
    std::shared_ptr<Outcome> m_outcome;
    bool m_closeWhenEnded = false;
};

} // namespace rm
