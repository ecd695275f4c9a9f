#pragma once
// Page 2 of the main window, "Auto Alarm Information": the tool bar and the received reports
// list cxGrid3 (report_list_model.h).
//
// The count box TotalBox is written only by "All", "Refresh", the closing of the query dialog
// and the reset to the full list (Load first site): rows added by reports show in the list at
// once but change the count only then.
//
// Reports arriving ask for a refresh; refreshes are paced (refresh_pacer.h) and run only while
// the page is shown: a hidden page is only marked stale and refreshes when it is shown.
//
// Thread: GUI thread.

#include "records/refresh_pacer.h"
#include "records/report_list_model.h"
#include "records/report_grid_view.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace rm {

class ExportJob;
class ShellServices;

class RecordsPageWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RecordsPageWidget(ShellServices &shell, QWidget *parent = nullptr);
    ~RecordsPageWidget() override;

    void resetToFullList();
    void reportsArrived();
    void applyRoleLimits(const QString &role);
    void closeDatabaseReaders();
    void reopenDatabaseReaders();

    ReportListModel &model() { return *m_model; }
    ReportGridView &view() { return *m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cxButton8Click(); // "Query"
    void cxButton2Click(); // "All"
    void cxButton9Click(); // "Export"
    void cxButton7Click(); // "Refresh"
    void cxButton4Click(); // "Select All" (hidden)
    void cxButton5Click(); // "Delete" (hidden)

    void writeCountWhenRead();
    void writeCount();
    void scheduleRefresh();
    void startRefresh();
    void onSnapshotApplied(const SnapshotOutcome &outcome);
    void onReadFailed(const QString &reason, bool operatorAsked);
    void finishPacedRefresh();
    ViewPlace viewPlace();
    void showMessageLater(int kind, const QString &text);
    std::optional<QString> storeCell(qint64 reportId, ReportColumn column, const QVariant &value);
    std::optional<QString> runOnLog(const QString &sql);
    void onExportFinished(const struct ExportResult &result);

    ShellServices &m_shell;
    ReportListModel *m_model = nullptr;
    ReportGridView *m_view = nullptr;
    QLineEdit *m_totalBox = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_delete = nullptr;

    quint64 m_countAfterGeneration = 0; // the count box waits for this snapshot (0: it does not)

    RefreshPacer m_pacer;
    QElapsedTimer m_clock;
    QTimer m_refreshTimer;
    bool m_refreshWanted = false;
    bool m_stale = false;
    quint64 m_pacedGeneration = 0;
    bool m_sentBelowTop = false; // the view was scrolled down when the refresh was sent
    int m_valueBeforeInsert = 0;

    QPointer<ExportJob> m_exportJob;
    QString m_exportFolder;
};

} // namespace rm
