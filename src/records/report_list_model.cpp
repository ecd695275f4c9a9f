/*
 * Keeps the reports list as one applied snapshot (row count, condition, generation) plus a small
 * least-recently-used cache of pages of ReportPageRows rows, fed by ReportReader through its
 * snapshotRead and pageRead signals. Snapshot requests go through request(): one is read at a
 * time, and later ones merge into a single queued Pending that onSnapshot sends once the running
 * one is answered. onSnapshot either inserts rows at the top, when every anchor row it sent moved
 * down by exactly the number added, or resets the model. install() then drops every cached page
 * and bumps m_dataGeneration, so page answers for the old snapshot are ignored. data() asks for
 * missing pages through wantPage(), and setData() stores through the cell writer before it changes
 * the cache.
 */
#include "records/report_list_model.h"

#include "records/report_time_text.h"

#include <QColor>

namespace rm {

namespace {

// Odd rows of the list (even rows are white).
const QColor OddRowColour(173, 214, 218);

// Two conditions match when both the SQL text and its bound values are equal; onSnapshot requires
// a match before it inserts rather than resets.
bool sameCondition(const ReportCondition &a, const ReportCondition &b)
{
    return a.sql == b.sql && a.bindings == b.bindings;
}

} // namespace

ReportListModel::ReportListModel(const QString &databasePath, QObject *parent)
    : QAbstractTableModel(parent), m_reader(databasePath)
{
    connect(&m_reader, &ReportReader::snapshotRead, this, &ReportListModel::onSnapshot);
    connect(&m_reader, &ReportReader::pageRead, this, &ReportListModel::onPage);
    m_reader.start();
}

ReportListModel::~ReportListModel()
{
    m_reader.stop();
}

void ReportListModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    beginResetModel(); // the views ask for the flags again
    m_readOnly = readOnly;
    endResetModel();
}

void ReportListModel::showList(const std::optional<ReportFilter> &filter)
{
    request(Pending{false, true, filter});
}

void ReportListModel::refresh(bool operatorAsked)
{
    // The list asked for last: the one being read, else the one shown.
    std::optional<ReportFilter> filter = m_filter;
    if (m_snapshotQueued)
        filter = m_queued.filter;
    else if (m_snapshotInFlight)
        filter = m_inFlight.filter;
    // refresh() always keeps the view's place, while showList() passes false so the new list
    // starts from its top.
    request(Pending{true, operatorAsked, filter});
}

void ReportListModel::request(Pending pending)
{
    // Every call bumps the generation, even one merged into the queue; sendSnapshot stamps the
    // value current when it sends, so a queued request merged from three calls goes out with the
    // newest number.
    ++m_requestedGeneration;
    if (!m_snapshotInFlight) {
        m_inFlight = std::move(pending);
        sendSnapshot();
        return;
    }
    if (m_snapshotQueued) {
        // Merged: a new list wins over a refresh; whoever asked is answered.
        pending.operatorAsked = pending.operatorAsked || m_queued.operatorAsked;
        pending.keepPlace = pending.keepPlace && m_queued.keepPlace;
        if (m_queued.keepPlace == false && pending.keepPlace)
            pending.filter = m_queued.filter;
    }
    m_queued = std::move(pending);
    m_snapshotQueued = true;
}

void ReportListModel::editorClosed()
{
    // Only a reset that was held back while an editor was open triggers a refresh here; any other
    // editor close does nothing.
    if (!m_heldByEditor)
        return;
    m_heldByEditor = false;
    refresh();
}

std::optional<ReportKey> ReportListModel::keyOf(qint64 row) const
{
    const ReportRow *held = cachedRow(row);
    if (!held)
        return std::nullopt;
    // The key is the stored report time text, not its displayed form, paired with the id; a row
    // whose page is not cached gives no key and so cannot serve as an anchor.
    return ReportKey{held->text(ReportColumn::ReportTime), held->reportId};
}

void ReportListModel::sendSnapshot()
{
    // Without a provider the ViewPlace defaults apply: no current row, top row 0 and 40 visible
    // rows.
    const ViewPlace place = m_placeProvider ? m_placeProvider() : ViewPlace{};
    SnapshotRequest request;
    request.generation = m_requestedGeneration;
    request.condition = reportCondition(m_inFlight.filter);
    request.viewRows = place.visibleRows;
    // The anchors' rows and the row count are recorded as the list stood when the request was
    // sent, and onSnapshot compares the answer against these.
    m_sentRows.clear();
    m_sentCount = m_counts.count;
    if (m_inFlight.keepPlace) {
        request.fallbackTopRow = place.topRow;
        // The current row becomes anchor 0 and the top row follows it; topAnchor is the index the
        // top row got, so it is 1 when both rows had keys and 0 when only the top row did.
        if (const auto current = keyOf(place.currentRow)) {
            request.anchors.append(*current);
            m_sentRows.append(place.currentRow);
        }
        if (const auto top = keyOf(place.topRow)) {
            request.topAnchor = int(request.anchors.size());
            request.anchors.append(*top);
            m_sentRows.append(place.topRow);
        }
    }
    m_sent = request;
    m_snapshotInFlight = true;
    m_reader.readSnapshot(request);
}

void ReportListModel::onSnapshot(const SnapshotResult &result)
{
    // An answer is ignored when nothing is in flight or when it carries an older generation than
    // the one stamped on the request that was sent.
    if (!m_snapshotInFlight || result.generation != m_sent.generation)
        return;
    m_snapshotInFlight = false;
    const Pending done = m_inFlight;
    auto sendQueued = [this] {
        if (m_snapshotQueued) {
            m_snapshotQueued = false;
            m_inFlight = std::move(m_queued);
            sendSnapshot();
        }
    };

    // On a failed read the applied snapshot stays in view, and any queued request is still sent.
    if (!result.error.isEmpty()) {
        Q_EMIT readFailed(result.error, done.operatorAsked);
        sendQueued();
        return;
    }

    const ReportCondition condition = reportCondition(done.filter);
    // For example, 1000 rows when sent and 1003 now gives added 3; a negative value means rows
    // went away.
    const qint64 added = result.counts.count - m_sentCount;
    // Insertion needs a place-keeping refresh, an earlier applied snapshot, the same condition and
    // no fewer rows, plus at least one anchor unless the old list was empty.
    bool onlyAddedAtTop = done.keepPlace && m_appliedGeneration > 0
                       && sameCondition(condition, m_condition) && added >= 0
                       && (m_sentCount == 0 || !m_sentRows.isEmpty());
    // Each anchor must have moved down by exactly added: with 3 added, a current row at 10 must
    // now be at 13; an anchor the reader did not find (-1) forces a reset.
    for (qsizetype i = 0; onlyAddedAtTop && i < m_sentRows.size(); ++i)
        onlyAddedAtTop = result.anchorPositions.value(i, -1) == m_sentRows.at(i) + added;

    // The answer is dropped without being installed, so m_appliedGeneration keeps its old value.
    if (!onlyAddedAtTop && m_editorOpen && m_editorOpen()) {
        // A reset would close the editor: the list is read again once it has closed.
        m_heldByEditor = true;
        sendQueued();
        return;
    }

    SnapshotOutcome outcome;
    outcome.generation = result.generation;
    outcome.keepPlace = done.keepPlace;
    if (onlyAddedAtTop) {
        // beginInsertRows runs before install() so views see the old row count go up; with added 0
        // nothing is announced, though the new pages still replace the old ones.
        if (added > 0)
            beginInsertRows({}, 0, int(added - 1));
        // The old pages are copied so that announceChangedRows can compare values after install()
        // has cleared them.
        const auto before = m_pages;
        m_filter = done.filter;
        m_condition = condition;
        install(result);
        if (added > 0)
            endInsertRows();
        outcome.insertedAtTop = added;
        announceChangedRows(before, added);
    } else {
        beginResetModel();
        m_filter = done.filter;
        m_condition = condition;
        install(result);
        endResetModel();
        outcome.reset = true;
        outcome.topRow = result.topRow;
        // A topAnchor of 0 means anchor 0 was the top row rather than the current one, so no
        // current row is reported.
        if (done.keepPlace && !m_sentRows.isEmpty() && m_sent.topAnchor != 0)
            outcome.currentRow = result.anchorPositions.value(0, -1);
    }
    // This can trail requestedGeneration while a queued request is still waiting.
    m_appliedGeneration = result.generation;
    Q_EMIT snapshotApplied(outcome);
    sendQueued();
}

void ReportListModel::announceChangedRows(const QHash<qint64, QList<ReportRow>> &before,
                                          qint64 added)
{
    // Only rows whose stored values changed are announced: a view puts an announced cell's
    // value into its open editor, over what the operator is typing.
    auto changed = [&](qint64 row) {
        // A row now at row stood at row - added before the insert; with 3 added, row 13 was row
        // 10.
        const qint64 old = row - added;
        if (old < 0)
            return false; // arrived: inserted, not changed
        const auto page = before.constFind(old / ReportPageRows);
        if (page == before.cend() || old % ReportPageRows >= page->size())
            return false; // not shown before: nothing to correct
        const ReportRow &was = page->at(old % ReportPageRows);
        const ReportRow *now = cachedRow(row);
        // Only the select flag and texts are compared; a row missing from the new cache counts as
        // unchanged.
        return now && (now->selectFlag != was.selectFlag || now->texts != was.texts);
    };
    for (auto page = m_pages.cbegin(); page != m_pages.cend(); ++page) {
        const qint64 first = page.key() * ReportPageRows;
        for (qint64 row = first; row < first + page->size(); ++row) {
            if (changed(row))
                Q_EMIT dataChanged(index(int(row), 0), index(int(row), ReportColumnCount - 1));
        }
    }
}

void ReportListModel::install(const SnapshotResult &result)
{
    m_counts = result.counts;
    // Bumping the data generation makes onPage drop pages still being read for the previous
    // snapshot, and clearing m_pageInFlight lets the next page request go out at once.
    ++m_dataGeneration;
    m_pages.clear();
    m_pageUse.clear();
    m_pagesWanted.clear();
    m_pageInFlight = -1;
    for (auto page = result.pages.cbegin(); page != result.pages.cend(); ++page) {
        m_pages.insert(page.key(), page.value());
        m_pageUse.append(page.key());
    }
}

void ReportListModel::closeReader()
{
    m_reader.stop();
}

void ReportListModel::reopenReader()
{
    m_reader.start();
    // What a request sent to the stopped reader would have given is read again.
    refresh();
}

const ReportRow *ReportListModel::cachedRow(qint64 row) const
{
    // A row past the snapshot's count gives null even when a cached page still holds it.
    if (row < 0 || row >= m_counts.count)
        return nullptr;
    const auto page = m_pages.constFind(row / ReportPageRows);
    if (page == m_pages.cend())
        return nullptr;
    const qint64 at = row % ReportPageRows;
    if (at >= page->size())
        return nullptr;
    return &page->at(at);
}

qint64 ReportListModel::cachedRowCount() const
{
    qint64 rows = 0;
    for (const auto &page : std::as_const(m_pages))
        rows += page.size();
    return rows;
}

// These members are mutable because data() is const. Asking again moves the page to the newest
// end; past MaxPendingPages the oldest are dropped, so asking for pages 1 to 5 in turn leaves 2 to
// 5.
void ReportListModel::wantPage(qint64 page) const
{
    if (page == m_pageInFlight)
        return;
    m_pagesWanted.removeOne(page);
    m_pagesWanted.append(page);
    // Pages asked for while scrolling past them are no longer wanted.
    while (m_pagesWanted.size() > MaxPendingPages)
        m_pagesWanted.removeFirst();
    sendNextPage();
}

void ReportListModel::sendNextPage() const
{
    // Only one page is read at a time; the rest wait in m_pagesWanted until onPage calls this
    // again.
    if (m_pageInFlight >= 0)
        return;
    while (!m_pagesWanted.isEmpty()) {
        const qint64 page = m_pagesWanted.takeLast(); // the latest asked for: most likely in view
        // Pages that arrived since they were asked for are skipped.
        if (m_pages.contains(page))
            continue;
        m_pageInFlight = page;
        const_cast<ReportReader &>(m_reader).readPage(
            PageRequest{m_dataGeneration, m_condition, m_counts, page});
        return;
    }
}

void ReportListModel::onPage(const PageResult &result)
{
    // Pages of an older snapshot, or pages other than the one in flight, are ignored.
    if (result.generation != m_dataGeneration || result.page != m_pageInFlight)
        return;
    m_pageInFlight = -1;
    if (!result.error.isEmpty()) {
        Q_EMIT readFailed(result.error, false);
    } else {
        m_pages.insert(result.page, result.rows);
        m_pageUse.removeOne(result.page);
        m_pageUse.append(result.page);
        // The newly added page sits at the newest end, so it is never the one evicted; a ninth
        // page with 8 allowed drops the front of m_pageUse.
        while (m_pageUse.size() > MaxCachedPages)
            m_pages.remove(m_pageUse.takeFirst());
        const qint64 first = result.page * ReportPageRows;
        // The last page may be partial: if pages held 100 rows and the list had 250, page 2 would
        // cover rows 200 to 249.
        const qint64 last = std::min<qint64>(first + ReportPageRows, m_counts.count) - 1;
        if (last >= first)
            Q_EMIT dataChanged(index(int(first), 0), index(int(last), ReportColumnCount - 1));
    }
    // The next wanted page is sent even after a failure.
    sendNextPage();
}

int ReportListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_counts.count);
}

int ReportListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ReportColumnCount;
}

QVariant ReportListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The stripes come before the cache check, so rows not yet read still alternate in colour.
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 0 ? QColor(Qt::white) : OddRowColour;
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole)
        return {};

    const qint64 page = index.row() / ReportPageRows;
    const ReportRow *row = cachedRow(index.row());
    // The cell stays empty until onPage emits dataChanged for the page's rows, and the view then
    // asks again.
    if (!row) {
        wantPage(page);
        return {};
    }
    // Marks the page as most recently used; the check skips the list scan when it already is.
    if (m_pageUse.constLast() != page) {
        m_pageUse.removeOne(page);
        m_pageUse.append(page);
    }

    const auto column = ReportColumn(index.column());
    // The Option column carries only a check state, with no text in any role.
    if (column == ReportColumn::Option)
        return role == Qt::CheckStateRole ? QVariant(row->selectFlag ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role == Qt::CheckStateRole)
        return {};
    // Only display is formatted; the edit role gets the stored text, so editors and comparisons in
    // setData use the stored form.
    if (column == ReportColumn::ReportTime && role == Qt::DisplayRole)
        return reportTimeText(row->text(column));
    return row->text(column);
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < ReportColumnCount)
        return QString(ReportColumns[std::size_t(section)].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto column = ReportColumn(index.column());
    if (m_readOnly || !reportColumn(column).editable)
        return flags;
    return flags | (column == ReportColumn::Option ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool ReportListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || m_readOnly)
        return false;
    const auto column = ReportColumn(index.column());
    if (!reportColumn(column).editable)
        return false;
    const bool option = column == ReportColumn::Option;
    // The Option column accepts only a check state, and the other editable columns accept only the
    // edit role.
    if (role != (option ? Qt::CheckStateRole : Qt::EditRole))
        return false;
    const ReportRow *held = cachedRow(index.row());
    // The row's page was evicted, or the row left the list, after the edit began.
    if (!held) {
        Q_EMIT writeFailed(tr("The report is no longer in the list; the change was not stored."));
        return false;
    }

    QVariant stored;
    if (option) {
        const bool ticked = value.toInt() == Qt::Checked;
        // Unchanged values report success without calling the writer.
        if (ticked == held->selectFlag)
            return true;
        stored = ticked ? 1 : 0;
    } else {
        const QString text = value.toString();
        if (text == held->text(column))
            return true;
        stored = text;
    }
    const qint64 page = index.row() / ReportPageRows;
    const std::optional<QString> failure =
        m_writer ? m_writer(held->reportId, column, stored)
                 : std::optional<QString>(tr("The list cannot store changes."));
    if (failure) {
        // The stored value is read again and shown.
        Q_EMIT writeFailed(*failure);
        // Dropping the page makes the next data() call read the stored value from the database
        // again.
        m_pages.remove(page);
        m_pageUse.removeOne(page);
        Q_EMIT dataChanged(this->index(index.row(), 0),
                           this->index(index.row(), ReportColumnCount - 1));
        return false;
    }
    ReportRow &row = m_pages[page][index.row() % ReportPageRows];
    if (option)
        row.selectFlag = stored.toInt() != 0;
    else
        row.texts[std::size_t(index.column())] = stored.toString();
    Q_EMIT dataChanged(index, index);
    return true;
}

} // namespace rm
