/*
 * Runs the report list's database reads on a thread of their own. ReportReader, on the GUI thread,
 * queues each request as a call to a Worker moved onto that thread, and the Worker answers through
 * the owner's snapshotRead or pageRead signals. start() must come first: it creates the thread and
 * queues the open, so every later request finds either an open connection or an error to report.
 * stop() queues the close behind any pending requests and waits for the thread to end.
 * computeSnapshot does the snapshot work on any given connection: counts, anchor places, the top
 * row and the pages to show.
 */
#include "records/report_reader.h"

#include "store/file_connection.h"

#include <QThread>

namespace rm {

namespace {

// A reader waits this long for a lock (only a checkpoint that truncates the log takes one
// that readers notice) before a read fails.
constexpr int ReaderBusyTimeoutMs = 2000;

} // namespace

// Lives on the reader thread; owns the connection.
class ReportReader::Worker : public QObject
{
public:
    explicit Worker(ReportReader &owner) : m_owner(owner) {}

    void open(const QString &path)
    {
        // This runs as the first queued call, so the connection is made and opened on the reader
        // thread that uses it. A failed open is only recorded in m_opened, and each later request
        // then answers with an error.
        m_connection = addFileConnection(QStringLiteral("reports-reader"), path,
                                         ReaderBusyTimeoutMs);
        m_opened = m_connection.open();
    }

    void close()
    {
        // The name is taken before the handle is dropped, because removeDatabase expects no
        // QSqlDatabase still to refer to the connection. That is why the handle is reset to an
        // empty QSqlDatabase first.
        const QString name = m_connection.connectionName();
        m_connection.close();
        m_connection = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
        m_opened = false;
    }

    void snapshot(const SnapshotRequest &request)
    {
        // A snapshot asked for after a failed open still gets an answer carrying its generation,
        // so the model sees the error and does not wait.
        if (!m_opened) {
            SnapshotResult result;
            result.generation = request.generation;
            result.error = QStringLiteral("The report list cannot open the database.");
            Q_EMIT m_owner.snapshotRead(result);
            return;
        }
        Q_EMIT m_owner.snapshotRead(computeSnapshot(m_connection, request));
    }

    void page(const PageRequest &request)
    {
        PageResult result;
        result.generation = request.generation;
        result.page = request.page;
        if (!m_opened) {
            result.error = QStringLiteral("The report list cannot open the database.");
        } else {
            // The read uses the counts and mark from the request's snapshot, so the page lines up
            // with the list the model holds. For example, page 3 starts at row 768 and reads at
            // most 256 rows.
            auto rows = readReportPage(m_connection, request.condition, request.counts.mark,
                                       request.counts.count, request.page * ReportPageRows,
                                       ReportPageRows);
            if (rows)
                result.rows = std::move(rows).value();
            else
                result.error = rows.error().text;
        }
        Q_EMIT m_owner.pageRead(result);
    }

private:
    ReportReader &m_owner;
    QSqlDatabase m_connection;
    bool m_opened = false;
};

SnapshotResult computeSnapshot(const QSqlDatabase &connection, const SnapshotRequest &request)
{
    SnapshotResult result;
    result.generation = request.generation;
    // Counts and mark are read first, because every later read here is bounded by that mark, so
    // all anchors and pages describe one list.
    auto counts = readReportCounts(connection, request.condition);
    if (!counts) {
        result.error = counts.error().text;
        return result;
    }
    result.counts = *counts;
    // The first failing read ends the snapshot with its error, and anchorPositions then holds only
    // the anchors read before it.
    for (const ReportKey &key : request.anchors) {
        auto position = readReportPosition(connection, request.condition, counts->mark, key);
        if (!position) {
            result.error = position.error().text;
            return result;
        }
        result.anchorPositions.append(*position);
    }
    const qint64 count = counts->count;
    qint64 top = request.fallbackTopRow;
    // The top anchor's new place is used only when topAnchor is a valid index and that row is
    // still in the list (its position is not -1).
    if (request.topAnchor >= 0 && request.topAnchor < result.anchorPositions.size()
        && result.anchorPositions.at(request.topAnchor) >= 0)
        top = result.anchorPositions.at(request.topAnchor);
    // The top row is clamped into [0, count - 1], or to 0 for an empty list. For example, a
    // fallback of 5000 with 1200 rows gives 1199.
    top = std::clamp<qint64>(top, 0, std::max<qint64>(count - 1, 0));
    result.topRow = top;
    if (count == 0)
        return result;

    // The pages in view, and the current row's (the first anchor), so an open editor's row is
    // held whatever the scrolling did.
    QList<qint64> wanted;
    // For example, top 300, viewRows 40 and count 1000 give last 339, so only page 1 (rows 256 to
    // 511) is read. A viewRows of 0 still takes one row.
    const qint64 last = std::min(count - 1, top + std::max(request.viewRows, 1) - 1);
    for (qint64 page = top / ReportPageRows; page <= last / ReportPageRows; ++page)
        wanted.append(page);
    // The current row's page is added when it lies outside the view. For example, anchor position
    // 2000 adds page 7.
    if (!result.anchorPositions.isEmpty() && result.anchorPositions.first() >= 0) {
        const qint64 page = result.anchorPositions.first() / ReportPageRows;
        if (!wanted.contains(page))
            wanted.append(page);
    }
    for (const qint64 page : wanted) {
        auto rows = readReportPage(connection, request.condition, counts->mark, count,
                                   page * ReportPageRows, ReportPageRows);
        if (!rows) {
            result.error = rows.error().text;
            return result;
        }
        result.pages.insert(page, std::move(rows).value());
    }
    return result;
}

ReportReader::ReportReader(QString databasePath, QObject *parent)
    : QObject(parent), m_path(std::move(databasePath))
{
    // Registering the result types lets them travel through queued signal connections to the GUI
    // thread.
    qRegisterMetaType<rm::SnapshotResult>();
    qRegisterMetaType<rm::PageResult>();
}

ReportReader::~ReportReader()
{
    stop();
}

void ReportReader::start()
{
    // A second start returns here and leaves the running thread and connection as they are.
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("reports-reader"));
    m_worker = new Worker(*this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    // invokeMethod queues the lambda to the thread the worker lives on, so the open happens there.
    // The path is captured by value.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, path = m_path] { worker->open(path); },
                              Qt::QueuedConnection);
}

void ReportReader::stop()
{
    if (!m_thread)
        return;
    // The connection closes on its own thread, after the requests already queued.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, thread = m_thread] {
            worker->close();
            // Quitting from inside this queued call ends the event loop only after the requests
            // queued before it and the close have run.
            thread->quit();
        },
        Qt::QueuedConnection);
    // This blocks the caller until the thread has finished. Only then are the worker and the
    // thread deleted.
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
}

void ReportReader::readSnapshot(const SnapshotRequest &request)
{
    // A request made before start() or after stop() is dropped, and no signal follows.
    if (!m_worker)
        return;
    // The request is captured by value, so the caller may change or discard its object at once.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, request] { worker->snapshot(request); },
                              Qt::QueuedConnection);
}

void ReportReader::readPage(const PageRequest &request)
{
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, request] { worker->page(request); },
                              Qt::QueuedConnection);
}

} // namespace rm
