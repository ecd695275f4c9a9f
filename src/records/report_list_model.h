#pragma once
// The model of the received reports list (cxGrid3).
//
// It holds a snapshot of the list (its number of rows and its mark, see report_rows.h) and a
// few pages of rows; the reader thread reads a page when the view first asks for one of its
// rows, and the least recently used page is dropped past MaxCachedPages. Until a page arrives
// its cells are empty.
//
// A new snapshot (a refresh, another filter) is read while the old one stays in view. When it
// only adds rows above the rows the view holds (reports arrived, newest first), they are
// inserted at the top: an open editor, the current row and the selection move with their rows.
// Otherwise the model is reset, which it never does while an editor is open: the snapshot is
// read again when the editor closes (editorClosed()).
//
// Edits: a committed cell (not each keystroke) is stored at once through the writer given;
// "Report Time" is never editable; in read-only mode nothing is.
//
// Thread: GUI thread.

#include "records/report_columns.h"
#include "records/report_reader.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace rm {

// Where the view stands, asked for when a refresh is sent.
struct ViewPlace
{
    qint64 currentRow = -1;
    qint64 topRow = 0;
    int visibleRows = 40;
};

// What a snapshot changed, for the view to put itself back.
struct SnapshotOutcome
{
    quint64 generation = 0;
    bool reset = false;      // the model was reset (else: rows inserted at the top, or none)
    qint64 insertedAtTop = 0;
    qint64 currentRow = -1;  // the former current row's place in the new list (reset only)
    qint64 topRow = 0;       // the former first row in view's place (reset only)
    bool keepPlace = false;  // a refresh that keeps the view's place (not a new filter)
};

class ReportListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Stores one cell: std::nullopt, or why it was not stored (fit to be shown).
    using CellWriter =
        std::function<std::optional<QString>(qint64 reportId, ReportColumn, const QVariant &)>;

    static constexpr int MaxCachedPages = 8;
    static constexpr int MaxPendingPages = 4;

    explicit ReportListModel(const QString &databasePath, QObject *parent = nullptr);
    ~ReportListModel() override;

    void setCellWriter(CellWriter writer) { m_writer = std::move(writer); }
    void setViewPlaceProvider(std::function<ViewPlace()> provider)
    {
        m_placeProvider = std::move(provider);
    }
    // Asked before a reset: true while an editor is open.
    void setEditorOpenProbe(std::function<bool()> probe) { m_editorOpen = std::move(probe); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // The list of `filter` (none: every row), from its top.
    void showList(const std::optional<ReportFilter> &filter);
    // The same list read again, keeping the view's place. A failure is reported as asked for
    // by the operator or not.
    void refresh(bool operatorAsked = false);
    // The editor closed: a refresh held back by it runs now.
    void editorClosed();

    // The reader's connection, closed around a restore of the database file.
    void closeReader();
    void reopenReader();

    const std::optional<ReportFilter> &filter() const { return m_filter; }
    ReportCondition condition() const { return m_condition; }
    ReportCounts counts() const { return m_counts; }
    // A snapshot is being read or waits to be.
    bool isReading() const { return m_snapshotInFlight || m_snapshotQueued; }
    quint64 requestedGeneration() const { return m_requestedGeneration; }
    quint64 appliedGeneration() const { return m_appliedGeneration; }
    // The row at `row` when its page is held.
    const ReportRow *cachedRow(qint64 row) const;
    qint64 cachedRowCount() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

Q_SIGNALS:
    void snapshotApplied(const rm::SnapshotOutcome &outcome);
    // A read failed (shown by the page when the operator asked for it).
    void readFailed(const QString &reason, bool operatorAsked);
    void writeFailed(const QString &reason);

private:
    struct Pending
    {
        bool keepPlace = true;
        bool operatorAsked = false;
        std::optional<ReportFilter> filter;
    };

    void request(Pending pending);
    void sendSnapshot();
    void onSnapshot(const SnapshotResult &result);
    void onPage(const PageResult &result);
    void install(const SnapshotResult &result);
    void announceChangedRows(const QHash<qint64, QList<ReportRow>> &before, qint64 added);
    void wantPage(qint64 page) const;
    void sendNextPage() const;
    std::optional<ReportKey> keyOf(qint64 row) const;

    ReportReader m_reader;
    CellWriter m_writer;
    std::function<ViewPlace()> m_placeProvider;
    std::function<bool()> m_editorOpen;
    bool m_readOnly = false;

    // The applied snapshot.
    std::optional<ReportFilter> m_filter;
    ReportCondition m_condition;
    ReportCounts m_counts;
    quint64 m_dataGeneration = 0; // pages of the applied snapshot carry it

    // Snapshots asked for: one read at a time, the next one merged while it runs.
    quint64 m_requestedGeneration = 0;
    quint64 m_appliedGeneration = 0;
    bool m_snapshotInFlight = false;
    bool m_snapshotQueued = false;
    Pending m_inFlight;
    Pending m_queued;
    SnapshotRequest m_sent;
    QList<qint64> m_sentRows; // the rows of m_sent.anchors in the list they came from
    qint64 m_sentCount = 0;
    bool m_heldByEditor = false;

    // Pages: held ones, least recently used first; the ones asked for.
    mutable QHash<qint64, QList<ReportRow>> m_pages;
    mutable QList<qint64> m_pageUse;
    mutable QList<qint64> m_pagesWanted;
    mutable qint64 m_pageInFlight = -1;
};

} // namespace rm

Q_DECLARE_METATYPE(rm::SnapshotOutcome)
