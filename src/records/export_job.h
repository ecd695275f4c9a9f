#pragma once
// One export of the report list, run on a worker thread while a progress dialog with "Cancel"
// shows how far it got. finished() comes once, on the GUI thread, after the worker has ended.
//
// Thread: GUI thread (the export itself runs on its own thread).

#include "records/report_export.h"

#include <QObject>

#include <atomic>

class QProgressDialog;
class QThread;
class QTimer;
class QWidget;

namespace rm {

class ExportJob : public QObject
{
    Q_OBJECT

public:
    ExportJob(ExportRequest request, QWidget *dialogParent);
    ~ExportJob() override;

    void start();
    void cancel() { m_cancel = true; }

Q_SIGNALS:
    void finished(const rm::ExportResult &result);

private:
    void showProgress();

    ExportRequest m_request;
    ExportResult m_result;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    QThread *m_thread = nullptr;
    QProgressDialog *m_dialog = nullptr;
    QTimer *m_tick = nullptr;
};

} // namespace rm

Q_DECLARE_METATYPE(rm::ExportResult)
