#pragma once
// The report list's reader: a thread of its own with its own connection to the database file,
// so that counting and paging a list of a million reports never delays the station's answers
// on the GUI thread. In write-ahead-log mode its reads neither wait for nor block the writer.
//
// Requests are handled in the order given; results come back as signals on the thread that
// made the reader (the GUI thread). Each carries the generation of its request, so the model
// can drop what it no longer wants.
//
// Thread: construct and call on the GUI thread.

#include "records/report_rows.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace rm {

struct SnapshotRequest
{
    quint64 generation = 0;
    ReportCondition condition;
    // Rows whose new places are wanted (the current row, the top row in view).
    QList<ReportKey> anchors;
    // The first row in view of the new list is anchors[topAnchor]'s new place; when that row
    // is gone (or topAnchor is -1), `fallbackTopRow`.
    int topAnchor = -1;
    qint64 fallbackTopRow = 0;
    int viewRows = 0; // rows from the first in view to read with the snapshot
};

struct SnapshotResult
{
    quint64 generation = 0;
    QString error; // empty on success
    ReportCounts counts;
    QList<qint64> anchorPositions; // per anchor, -1 when the new list does not hold it
    qint64 topRow = 0;
    QMap<qint64, QList<ReportRow>> pages; // by page number, the pages in view
};

struct PageRequest
{
    quint64 generation = 0;
    ReportCondition condition;
    ReportCounts counts;
    qint64 page = 0;
};

struct PageResult
{
    quint64 generation = 0;
    qint64 page = 0;
    QString error;
    QList<ReportRow> rows;
};

// Rows per page read from the database.
inline constexpr int ReportPageRows = 256;

class ReportReader : public QObject
{
    Q_OBJECT

public:
    explicit ReportReader(QString databasePath, QObject *parent = nullptr);
    ~ReportReader() override;

    // Starts the thread and opens its connection (a second start does nothing).
    void start();
    // Closes the connection and ends the thread, after the requests already given; returns when
    // both are done.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }

    void readSnapshot(const SnapshotRequest &request);
    void readPage(const PageRequest &request);

Q_SIGNALS:
    void snapshotRead(const rm::SnapshotResult &result);
    void pageRead(const rm::PageResult &result);

private:
    class Worker;

    QString m_path;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
};

// The snapshot as the reader thread computes it, on `connection` (for tests and benchmarks).
SnapshotResult computeSnapshot(const QSqlDatabase &connection, const SnapshotRequest &request);

} // namespace rm

Q_DECLARE_METATYPE(rm::SnapshotResult)
Q_DECLARE_METATYPE(rm::PageResult)
