/*
 * Runs one report export on a worker thread while a window-modal progress dialog shows the share
 * done. The worker stores only progress counts in atomics, and reads the cancel flag the dialog's
 * Cancel sets. A 100 ms timer on the GUI thread turns the counts into the dialog value. When the
 * thread ends, its finished signal is handled in this object's thread, which stops the timer,
 * hides the dialog and emits finished with the stored result.
 */
#include "records/export_job.h"

#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace rm {

namespace {

constexpr int ProgressTickMs = 100;

} // namespace

ExportJob::ExportJob(ExportRequest request, QWidget *dialogParent)
    : m_request(std::move(request))
{
    // Registered so ExportResult can travel through queued connections.
    qRegisterMetaType<rm::ExportResult>();
    m_dialog = new QProgressDialog(tr("Exporting the reports..."), tr("Cancel"), 0, 100,
                                   dialogParent);
    m_dialog->setObjectName(QStringLiteral("ExportProgress"));
    m_dialog->setWindowTitle(tr("Export"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    // Neither closes nor resets at 100, so the dialog stays until the thread ends.
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    connect(m_dialog, &QProgressDialog::canceled, this, &ExportJob::cancel);
    m_tick = new QTimer(this);
    m_tick->setInterval(ProgressTickMs);
    connect(m_tick, &QTimer::timeout, this, &ExportJob::showProgress);
}

ExportJob::~ExportJob()
{
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
    // The dialog is parented to dialogParent, not to the job, so it is deleted here.
    delete m_dialog;
}

void ExportJob::start()
{
    m_thread = QThread::create([this] {
        m_result = exportReports(m_request, m_cancel, [this](qint64 done, qint64 total) {
            m_done = done;
            m_total = total;
        });
    });
    m_thread->setObjectName(QStringLiteral("reports-export"));
    connect(m_thread, &QThread::finished, this, [this] {
        m_tick->stop();
        m_dialog->hide();
        Q_EMIT finished(m_result);
    });
    m_dialog->setValue(0);
    m_dialog->open();
    m_tick->start();
    m_thread->start();
}

void ExportJob::showProgress()
{
    const qint64 total = m_total;
    // Example: done 250 of total 1000 gives 25. A total of 0, before any count arrived, leaves the
    // value alone.
    if (total > 0)
        m_dialog->setValue(int(m_done * 100 / total));
}

} // namespace rm
