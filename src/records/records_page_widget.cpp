/*
 * Builds the received-reports page: a tool bar, a read-only count box and a grid view over a
 * ReportListModel that reads the database and announces each applied snapshot by generation
 * number. The widget gives the model cell writing, the view's place and whether an editor is open.
 * It reacts to each snapshot by restoring the scroll position, writing the count once its awaited
 * generation arrives, and ending a paced refresh. Arriving reports become refreshes spaced by a
 * RefreshPacer and a single-shot timer, and only one ExportJob runs at a time.
 */
#include "records/records_page_widget.h"

#include "app/windows/file_dialogs.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/message_boxes.h"
#include "records/export_job.h"
#include "records/report_edits.h"
#include "records/report_query_dialog.h"
#include "records/report_time_text.h"
#include "store/database.h"
#include "store/store_schema.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace rm {

namespace {

QPushButton *toolButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Compared with the select button's caption to decide which way the next click goes.
const QString SelectAllCaption = QStringLiteral("Select all");

} // namespace

RecordsPageWidget::RecordsPageWidget(ShellServices &shell, QWidget *parent)
    : QWidget(parent), m_shell(shell)
{
    setObjectName(QStringLiteral("TabSheet3"));
    // All pacer times are milliseconds of this clock.
    m_clock.start();
    m_exportFolder = QDir::homePath();

    m_model = new ReportListModel(shell.database().path(), this);
    // Edits from the view come back through storeCell, which checks the user's role before
    // writing.
    m_model->setCellWriter([this](qint64 reportId, ReportColumn column, const QVariant &value) {
        return storeCell(reportId, column, value);
    });
    // The model calls these back: viewPlace for the current row and the rows in view, and the
    // probe to learn whether a cell editor is open.
    m_model->setViewPlaceProvider([this] { return viewPlace(); });
    m_model->setEditorOpenProbe(
        [this] { return m_view->isEditing(); });

    auto *query = toolButton(QStringLiteral("cxButton8"), tr("Query"), this);
    auto *all = toolButton(QStringLiteral("cxButton2"), tr("All"), this);
    m_export = toolButton(QStringLiteral("cxButton9"), tr("Export"), this);
    auto *refresh = toolButton(QStringLiteral("cxButton7"), tr("Refresh"), this);
    m_selectAll = toolButton(QStringLiteral("cxButton4"), tr("Select All"), this);
    m_delete = toolButton(QStringLiteral("cxButton5"), tr("Delete"), this);
    m_selectAll->hide(); // created hidden; nothing shows them
    m_delete->hide();
    m_totalBox = new QLineEdit(this);
    m_totalBox->setObjectName(QStringLiteral("TotalBox"));
    m_totalBox->setReadOnly(true);
    m_totalBox->setFixedWidth(90);

    auto *tools = new QHBoxLayout;
    tools->addWidget(query);
    tools->addWidget(all);
    tools->addWidget(m_export);
    tools->addWidget(m_selectAll);
    tools->addWidget(m_delete);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(tr("Total:"), this));
    tools->addWidget(m_totalBox);
    tools->addWidget(refresh);
    tools->addStretch(1);

    // The view sorts nothing, moves nothing and wraps no text.
    m_view = new ReportGridView(this);
    m_view->setObjectName(QStringLiteral("cxGrid3"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // The widths of the list, widened where this system's font needs more room for a caption,
    // a report class, a status or a report time.
    const QFontMetrics metrics = m_view->fontMetrics();
    // Example: a focus-frame margin of 2 gives padding 18, so a caption 80 px wide needs 98 px and
    // beats the table's 40 for Option. A table width larger than needed is kept.
    const int padding = 3 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    for (int column = 0; column < ReportColumnCount; ++column) {
        const ReportColumnInfo &info = ReportColumns[std::size_t(column)];
        int needed = header->fontMetrics().horizontalAdvance(info.caption) + padding;
        if (column == int(ReportColumn::ReportClass))
            needed = std::max(needed, metrics.horizontalAdvance(QStringLiteral("Alarm reporting")) + padding);
        if (column == int(ReportColumn::Status)) {
            // Each of the three status texts is measured, so the widest of them sets the column.
            for (const QLatin1StringView status : {AlarmText, NormalText, SuccessfullyText})
                needed = std::max(needed, metrics.horizontalAdvance(status) + padding);
        }
        // A sample time formatted by reportTimeText measures the width a full report time needs.
        if (column == int(ReportColumn::ReportTime))
            needed = std::max(needed, metrics.horizontalAdvance(reportTimeText(
                                          QStringLiteral("2024-12-28 23:58:58"))) + padding);
        header->resizeSection(column, std::max(info.width, needed));
    }
    header->setStretchLastSection(true);
    // One row height: the view never measures a million rows.
    m_view->setRowHeight(fontMetrics().height() + 6);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);

    connect(query, &QPushButton::clicked, this, &RecordsPageWidget::cxButton8Click);
    connect(all, &QPushButton::clicked, this, &RecordsPageWidget::cxButton2Click);
    connect(m_export, &QPushButton::clicked, this, &RecordsPageWidget::cxButton9Click);
    connect(refresh, &QPushButton::clicked, this, &RecordsPageWidget::cxButton7Click);
    connect(m_selectAll, &QPushButton::clicked, this, &RecordsPageWidget::cxButton4Click);
    connect(m_delete, &QPushButton::clicked, this, &RecordsPageWidget::cxButton5Click);

    connect(m_model, &ReportListModel::snapshotApplied, this,
            &RecordsPageWidget::onSnapshotApplied);
    connect(m_model, &ReportListModel::readFailed, this, &RecordsPageWidget::onReadFailed);
    connect(m_model, &ReportListModel::writeFailed, this,
            [this](const QString &reason) { showMessageLater(int(MessageKind::Warning), reason); });
    // Keeps the scroll value from before rows are added, so onSnapshotApplied can shift it by the
    // rows inserted above.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { m_valueBeforeInsert = m_view->verticalScrollBar()->value(); });
    // The editor is gone once the view has handled its closing.
    connect(m_view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { QTimer::singleShot(0, m_model, &ReportListModel::editorClosed); });

    m_refreshTimer.setSingleShot(true);
    // Single shot: each refresh is started by scheduleRefresh with the delay the pacer gives.
    connect(&m_refreshTimer, &QTimer::timeout, this, &RecordsPageWidget::startRefresh);

    // The first read is of the full, unfiltered list.
    m_model->showList(std::nullopt);
}

RecordsPageWidget::~RecordsPageWidget()
{
    // m_exportJob is a QPointer, so a job already removed by deleteLater leaves it null and
    // nothing is deleted twice.
    delete m_exportJob; // waits for its worker
}

// ---- count box ------------------------------------------------------------------------------

void RecordsPageWidget::writeCountWhenRead()
{
    // While a read is in flight the count would be stale. The count therefore waits for the
    // generation just requested, and onSnapshotApplied writes it when that or a later one is
    // applied.
    if (m_model->isReading())
        m_countAfterGeneration = m_model->requestedGeneration();
    else
        writeCount();
}

void RecordsPageWidget::writeCount()
{
    // 0 means no snapshot is awaited.
    m_countAfterGeneration = 0;
    m_totalBox->setText(QString::number(m_model->counts().count));
}

// ---- tool bar -------------------------------------------------------------------------------

void RecordsPageWidget::resetToFullList()
{
    m_model->showList(std::nullopt);
    writeCountWhenRead();
}

void RecordsPageWidget::cxButton2Click()
{
    resetToFullList();
}

void RecordsPageWidget::cxButton7Click()
{
    m_model->refresh(true);
    writeCountWhenRead();
}

void RecordsPageWidget::cxButton8Click()
{
    // Each filter the dialog hands back is shown at once through the model; the count is written
    // only after the dialog returns.
    TFquery dialog([this](const ReportFilter &filter) { m_model->showList(filter); },
                   m_shell.mainWidget() ? m_shell.mainWidget() : window());
    m_shell.execDialog(dialog);
    writeCountWhenRead();
}

void RecordsPageWidget::cxButton9Click()
{
    // Nothing is exported from an empty list, and a click while a job runs does nothing.
    if (m_model->rowCount() == 0 || m_exportJob)
        return;
    QString filter;
    const QString chosen = m_shell.fileDialogs().saveFileName(
        m_shell.mainWidget(), tr("Export"), m_exportFolder, exportFilters(), &filter);
    // A blank or whitespace-only name stops here.
    if (chosen.trimmed().isEmpty())
        return;
    ExportRequest request;
    request.databasePath = m_shell.database().path();
    // The request carries the model's current condition and the counts' mark, with the path of the
    // shell's database.
    request.condition = m_model->condition();
    request.mark = m_model->counts().mark;
    request.target = exportTarget(chosen, filter);
    // The next export dialog opens in the folder of this target.
    m_exportFolder = QFileInfo(request.target.path).absolutePath();

    // Export stays disabled until onExportFinished.
    m_export->setEnabled(false);
    m_exportJob = new ExportJob(request, m_shell.mainWidget() ? m_shell.mainWidget() : window());
    m_exportJob->setParent(this);
    connect(m_exportJob, &ExportJob::finished, this, &RecordsPageWidget::onExportFinished);
    m_exportJob->start();
}

void RecordsPageWidget::onExportFinished(const ExportResult &result)
{
    m_export->setEnabled(true);
    // deleteLater, because this slot runs inside the job's own finished signal.
    if (m_exportJob)
        m_exportJob->deleteLater();
    // An empty result is a warning, and a cancelled export shows nothing. Any other failure is an
    // error carrying the job's text.
    if (result.empty)
        m_shell.messageBoxes().showMessage(MessageKind::Warning, QStringLiteral("数据表为空！"));
    else if (!result.ok && !result.cancelled)
        m_shell.messageBoxes().showMessage(MessageKind::Error,
                                           tr("Export failed: %1").arg(result.error));
}

std::optional<QString> RecordsPageWidget::runOnLog(const QString &sql)
{
    // The role is the current user's; the read-only role is refused before any SQL runs.
    const QString role = m_shell.selection().CurrentUser.PopeName;
    if (role == ReadOnlyUserRole)
        return tr("A read-only user cannot change the reports!");
    const auto done = m_shell.database().exec(sql);
    // Returns the database error text, or nullopt when the statement succeeded.
    if (!done)
        return done.error().text;
    return std::nullopt;
}

void RecordsPageWidget::cxButton4Click()
{
    // The caption picks the direction. When it equals SelectAllCaption, every row's selectFlag
    // becomes 1 and the caption becomes Cancel. Otherwise every flag is cleared and the caption
    // returns to SelectAllCaption.
    const bool selectAll = m_selectAll->text() == SelectAllCaption;
    if (const auto failure = runOnLog(
            selectAll ? QStringLiteral("update AutoReportLog set selectFlag = 1")
                      : QStringLiteral("update AutoReportLog set selectFlag = 0"))) {
        m_shell.messageBoxes().showMessage(MessageKind::Warning, *failure);
        return;
    }
    // The caption changes only after the update succeeded.
    m_selectAll->setText(selectAll ? tr("Cancel") : SelectAllCaption);
    // No count rewrite: changing flags adds or removes no rows.
    m_model->refresh(true);
}

void RecordsPageWidget::cxButton5Click()
{
    // Removes every row whose selectFlag is set, then refreshes and updates the count.
    if (const auto failure =
            runOnLog(QStringLiteral("delete from AutoReportLog where selectFlag = 1"))) {
        m_shell.messageBoxes().showMessage(MessageKind::Warning, *failure);
        return;
    }
    m_model->refresh(true);
    writeCountWhenRead();
}

// ---- role limits, restore -------------------------------------------------------------------

void RecordsPageWidget::applyRoleLimits(const QString &role)
{
    const bool readOnly = role == ReadOnlyUserRole;
    m_model->setReadOnly(readOnly);
    // A read-only user gets no edit triggers, and the model is told as well.
    m_view->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked
                                           | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::SelectedClicked);
    // Only the Administrator role may delete.
    m_delete->setEnabled(role == QLatin1StringView("Administrator"));
}

void RecordsPageWidget::closeDatabaseReaders()
{
    m_model->closeReader();
}

void RecordsPageWidget::reopenDatabaseReaders()
{
    m_model->reopenReader();
}

// ---- refresh after reports ------------------------------------------------------------------

void RecordsPageWidget::reportsArrived()
{
    // A hidden page only records that it is stale; showEvent turns that into a refresh.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    // The flag stays set while a paced read runs, so finishPacedRefresh picks it up.
    m_refreshWanted = true;
    scheduleRefresh();
}

void RecordsPageWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) {
        m_stale = false;
        m_refreshWanted = true;
        scheduleRefresh();
    }
}

void RecordsPageWidget::scheduleRefresh()
{
    // Nothing starts while a read runs or a start is already timed, and the wanted flag survives
    // for later. Example: a read started at 1000 and ended at 1100 lasted 100, so the next may
    // start at max(1334, 1500) = 1500. At 1200 the timer waits 300 ms.
    if (!m_refreshWanted || m_pacer.isRunning() || m_refreshTimer.isActive())
        return;
    m_refreshTimer.start(int(m_pacer.delayFrom(m_clock.elapsed())));
}

void RecordsPageWidget::startRefresh()
{
    // Cleared before the read so that reports arriving during it ask for another.
    m_refreshWanted = false;
    // The page may have been hidden while the timer ran.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_pacer.started(m_clock.elapsed());
    m_model->refresh();
    // The paced read ends when this generation or a later one is applied, or when a read fails
    // with nothing left reading.
    m_pacedGeneration = m_model->requestedGeneration();
}

void RecordsPageWidget::finishPacedRefresh()
{
    // A refresh the pacer did not start, or one already ended, leaves its times alone.
    if (!m_pacer.isRunning())
        return;
    m_pacer.finished(m_clock.elapsed());
    // Starts the next read if reports came in meanwhile.
    scheduleRefresh();
}

ViewPlace RecordsPageWidget::viewPlace()
{
    ViewPlace place;
    // -1 when the view has no current row.
    place.currentRow = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
    const int top = m_view->rowAt(0);
    // rowAt gives -1 on an empty view; the top is then 0.
    place.topRow = top < 0 ? 0 : top;
    // Example: a 300 px viewport with 20 px rows gives 15 + 2 = 17.
    place.visibleRows = m_view->viewport()->height() / m_view->rowHeight() + 2;
    // Remembered for the snapshot this read produces: a view that was at the top is put back at
    // the very top after a reset.
    m_sentBelowTop = m_view->verticalScrollBar()->value() > 0;
    return place;
}

void RecordsPageWidget::onSnapshotApplied(const SnapshotOutcome &outcome)
{
    QScrollBar *bar = m_view->verticalScrollBar();
    // A reset with keepPlace restores the current row and puts the old top row at the top; without
    // keepPlace the view goes to the top.
    if (outcome.reset) {
        if (outcome.keepPlace) {
            if (outcome.currentRow >= 0) {
                m_view->selectionModel()->setCurrentIndex(
                    m_model->index(int(outcome.currentRow), 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            m_view->scrollTo(m_model->index(int(outcome.topRow), 0),
                             QAbstractItemView::PositionAtTop);
            if (!m_sentBelowTop)
                bar->setValue(0);
        } else {
            bar->setValue(0);
        }
    } else if (outcome.insertedAtTop > 0 && m_valueBeforeInsert > 0) {
        // Below the top the rows in view stay in view; at the top the new rows show.
        bar->setValue(m_valueBeforeInsert + int(outcome.insertedAtTop));
    }

    // The count waits for the generation recorded by writeCountWhenRead; 0 means no wait.
    if (m_countAfterGeneration != 0 && m_model->appliedGeneration() >= m_countAfterGeneration)
        writeCount();
    if (m_pacedGeneration != 0 && m_model->appliedGeneration() >= m_pacedGeneration) {
        m_pacedGeneration = 0;
        finishPacedRefresh();
    }
}

void RecordsPageWidget::onReadFailed(const QString &reason, bool operatorAsked)
{
    // Only reads the operator asked for show a message, and it is queued through showMessageLater.
    if (operatorAsked)
        showMessageLater(int(MessageKind::Error), tr("The reports could not be read: %1").arg(reason));
    // If another read is still running, the pace stays open until its snapshot; otherwise this
    // failed read ends it.
    if (!m_model->isReading()) {
        m_pacedGeneration = 0;
        finishPacedRefresh();
    }
}

void RecordsPageWidget::showMessageLater(int kind, const QString &text)
{
    // Never inside the model's own calls (an edit being committed): the box runs an event loop.
    QTimer::singleShot(0, this, [this, kind, text] {
        m_shell.messageBoxes().showMessage(MessageKind(kind), text);
    });
}

// ---- edits ----------------------------------------------------------------------------------

std::optional<QString> RecordsPageWidget::storeCell(qint64 reportId, ReportColumn column,
                                                    const QVariant &value)
{
    // Writes with the current user's role, so storeReportCell refuses the read-only role as well.
    return storeReportCell(m_shell.database(), m_shell.selection().CurrentUser.PopeName, reportId,
                           column, value);
}

} // namespace rm
