/*
 * Writes the report rows matched by a bounded condition to a workbook or a CSV file through one
 * RowSink interface, so the reading loop is the same for both formats. exportReports opens its own
 * connection and holds one read transaction. It counts the rows, then steps an EngineStatement and
 * hands each row to the sink as raw UTF-8 views, reporting progress and checking for cancel every
 * ProgressEveryRows rows. A sink is driven as begin, any number of write, then finish, or abandon
 * after a failure. Output goes to target + ".part", which is synced and renamed over the target
 * only after finish succeeds; each failed or cancelled path abandons the sink and removes that
 * file.
 */
#include "records/report_export.h"

#include "records/report_rows.h"
#include "store/durable_file.h"
#include "store/file_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace rm {

namespace {

// How long the export's connection waits on a locked database before a statement fails, in
// milliseconds, passed to addFileConnection.
constexpr int ExportBusyTimeoutMs = 5000;
// Progress is reported and cancel is checked once per this many rows: for 5,000 rows, at rows
// 2,000 and 4,000, with one more cancel check after the last row and a final progress call on
// success.
constexpr qint64 ProgressEveryRows = 2000;

// Texts the operator sees, looked up in the "rm" translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("rm", text);
}

// One row of the list's statement as the engine keeps it: UTF-8 texts by ReportColumn (the
// Option entry unused: see selectFlag), each ended by a NUL, valid until the next step. Written
// as they are read, without a conversion to UTF-16 and back per cell.
struct StoredRow
{
    // The Option column, read as an integer and written as TRUE/FALSE rather than as text.
    bool selectFlag = false;
    std::array<QByteArrayView, ReportColumnCount> texts;
};

// Writes rows one at a time; fails with a reason.
class RowSink
{
public:
    virtual ~RowSink() = default;
    // Opens the file at path and writes the header row; must come before any write.
    virtual std::optional<QString> begin(const QString &path) = 0;
    // Called once per row in statement order; on a returned reason the caller stops writing and
    // calls abandon.
    virtual std::optional<QString> write(const StoredRow &row) = 0;
    virtual std::optional<QString> finish() = 0; // the file is complete and closed
    virtual void abandon() = 0;                  // the file is closed, whatever it holds
};

// RFC 4180: a field holding a comma, a quote or a line break is quoted, quotes doubled.
void appendCsvField(std::string &line, QByteArrayView field)
{
    // Any of these in the field forces quoting: a"b,c becomes "a""b,c". Plain text is appended in
    // one block, with no copy per character.
    const auto special = [](char c) { return c == ',' || c == '"' || c == '\n' || c == '\r'; };
    if (std::none_of(field.begin(), field.end(), special)) {
        line.append(field.data(), std::size_t(field.size()));
        return;
    }
    line += '"';
    for (const char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

// The stored form 'yyyy-MM-dd HH:mm:ss' read without QDateTime's format parser (a workbook holds
// a cell per row); std::nullopt when the text is not a valid date and time of that form.
std::optional<lxw_datetime> storedDateTime(QByteArrayView text)
{
    // The fixed separators are checked first, so a text of any other length or layout, such as an
    // empty cell, gives std::nullopt and is written as a string.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':'
        || text[16] != ':')
        return std::nullopt;
    bool ok = true;
    // Reads digits at the given offset; a non-digit clears ok instead of returning at once, so the
    // value may be garbage but is rejected below.
    const auto number = [&](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                ok = false;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    lxw_datetime cell{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                      double(number(17, 2))};
    // Range checks: a month of 13 or a 31st in a 30-day month passes the digit test but fails
    // QDate::isValid.
    if (!ok || !QDate::isValid(cell.year, cell.month, cell.day) || !QTime::isValid(cell.hour, cell.min, int(cell.sec)))
        return std::nullopt;
    return cell;
}

class CsvSink : public RowSink
{
public:
    std::optional<QString> begin(const QString &path) override
    {
        // Unbuffered: the lines are gathered here and written a chunk at a time.
        m_file.setFileName(path);
        // Truncate empties a file of the same name; exportReports has already removed any leftover
        // .part file before begin.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return m_file.errorString();
        // Room for one chunk plus a row past it, since write flushes only once the chunk has
        // reached ChunkBytes.
        m_chunk.reserve(ChunkBytes + 4096);
        // The UTF-8 byte order mark goes first, then the caption of every column, quoted by the
        // same rule as the data.
        m_chunk = "\xEF\xBB\xBF";
        for (int column = 0; column < ReportColumnCount; ++column) {
            if (column > 0)
                m_chunk += ',';
            appendCsvField(m_chunk, ReportColumns[std::size_t(column)].caption.toString().toUtf8());
        }
        m_chunk += "\r\n";
        return std::nullopt;
    }

    std::optional<QString> write(const StoredRow &row) override
    {
        // Column 0 is the Option flag, never quoted because TRUE and FALSE hold no special
        // character; the texts of columns 1 onward follow.
        m_chunk += row.selectFlag ? "TRUE" : "FALSE";
        for (int column = 1; column < ReportColumnCount; ++column) {
            m_chunk += ',';
            appendCsvField(m_chunk, row.texts[std::size_t(column)]);
        }
        m_chunk += "\r\n";
        // Flushes only after at least 64 KiB have gathered, so most rows cost no system call.
        return m_chunk.size() >= ChunkBytes ? put() : std::nullopt;
    }

    std::optional<QString> finish() override
    {
        // Writes what is left of the last chunk before closing; an empty chunk writes 0 bytes,
        // which still counts as success.
        if (auto error = put())
            return error;
        m_file.close();
        return std::nullopt;
    }

    // The gathered chunk is not written; removing the partial file is the caller's job.
    void abandon() override { m_file.close(); }

private:
    static constexpr std::size_t ChunkBytes = 64 * 1024;

    std::optional<QString> put()
    {
        // A short write counts as a failure, reported with the file's own error text.
        if (m_file.write(m_chunk.data(), qint64(m_chunk.size())) != qint64(m_chunk.size()))
            return m_file.errorString();
        m_chunk.clear(); // keeps its capacity
        return std::nullopt;
    }

    QFile m_file;
    std::string m_chunk; // lines not written yet
};

QString lxwReason(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

class WorkbookSink : public RowSink
{
public:
    // rowsPerSheet is the number of data rows under each sheet's header row; large turns on ZIP64
    // in the workbook.
    WorkbookSink(qint64 rowsPerSheet, bool large) : m_rowsPerSheet(rowsPerSheet), m_large(large) {}
    // Frees a workbook that neither finish nor abandon has taken, so an early return cannot leave
    // it open.
    ~WorkbookSink() override { abandon(); }

    std::optional<QString> begin(const QString &path) override
    {
        // Kept as a member so the pointer given as options.tmpdir stays valid for the workbook's
        // life; the temporary files go into the target's folder.
        m_tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
        lxw_workbook_options options{};
        // In constant memory mode rows must be written in increasing order, which the single pass
        // over the statement does.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_tmpdir.data();
        options.use_zip64 = m_large ? LXW_TRUE : LXW_FALSE;
        m_workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_workbook)
            return tr("The workbook cannot be created.");
        // Formats belong to the workbook and are shared by every sheet: bold for captions and a
        // date-time number format for ReportTime cells.
        m_header = workbook_add_format(m_workbook);
        format_set_bold(m_header);
        m_time = workbook_add_format(m_workbook);
        format_set_num_format(m_time, "yyyy-mm-dd hh:mm:ss");
        return nextSheet();
    }

    std::optional<QString> write(const StoredRow &row) override
    {
        // m_row counts from 1 on each sheet. With rowsPerSheet 2, the first two rows go to sheet
        // rows 1 and 2; the third finds m_row at 3 and opens a new sheet first.
        if (m_row > m_rowsPerSheet) {
            if (auto error = nextSheet())
                return error;
        }
        const auto r = lxw_row_t(m_row);
        // Column 0 becomes a boolean cell; the loop stops at the first library error, which is
        // returned after the row counter has moved on.
        lxw_error error = worksheet_write_boolean(m_sheet, r, 0, row.selectFlag, nullptr);
        for (int column = 1; error == LXW_NO_ERROR && column < ReportColumnCount; ++column) {
            const QByteArrayView text = row.texts[std::size_t(column)];
            const auto c = lxw_col_t(column);
            // Only ReportTime texts in the stored form become date-time cells; a malformed one is
            // written as a plain string.
            const auto time = column == int(ReportColumn::ReportTime) ? storedDateTime(text)
                                                                      : std::nullopt;
            if (time) {
                lxw_datetime cell = *time;
                error = worksheet_write_datetime(m_sheet, r, c, &cell, m_time);
            } else if (!text.isEmpty()) {
                // The engine's texts end with a NUL.
                error = worksheet_write_string(m_sheet, r, c, text.data(), nullptr);
            }
        }
        ++m_row;
        if (error != LXW_NO_ERROR)
            return lxwReason(error);
        return std::nullopt;
    }

    std::optional<QString> finish() override
    {
        // Taken out of the member first so the destructor's abandon does not free it again,
        // whether closing succeeds or fails.
        lxw_workbook *workbook = std::exchange(m_workbook, nullptr);
        const lxw_error error = workbook_close(workbook);
        if (error != LXW_NO_ERROR)
            return lxwReason(error);
        return std::nullopt;
    }

    void abandon() override
    {
        // Frees without writing the file; a null workbook, after finish or a failed begin, is
        // skipped.
        if (m_workbook)
            lxw_workbook_free(std::exchange(m_workbook, nullptr));
    }

private:
    std::optional<QString> nextSheet()
    {
        // Each sheet repeats the column widths and the bold caption row, and data starts again at
        // row 1: a caption of 140 pixels gets width 20, one of 28 pixels gets the minimum of 6.
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
        if (!m_sheet)
            return tr("The workbook cannot take another sheet.");
        for (int column = 0; column < ReportColumnCount; ++column) {
            const ReportColumnInfo &info = ReportColumns[std::size_t(column)];
            // Pixels to character widths of the default font.
            worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column),
                                 std::max(info.width / 7.0, 6.0), nullptr);
            // A caption that cannot be written fails the sheet, and with it begin or the write
            // that needed the sheet.
            const lxw_error error = worksheet_write_string(
                m_sheet, 0, lxw_col_t(column), info.caption.toString().toUtf8().constData(),
                m_header);
            if (error != LXW_NO_ERROR)
                return lxwReason(error);
        }
        m_row = 1;
        return std::nullopt;
    }

    qint64 m_rowsPerSheet;
    bool m_large;
    QByteArray m_tmpdir;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_time = nullptr;
    qint64 m_row = 1;
};

// The export's own connection, removed when the export ends.
class ExportConnection
{
public:
    // The connection is only added here; exportReports opens it.
    explicit ExportConnection(const QString &path)
        : m_connection(addFileConnection(QStringLiteral("export"), path, ExportBusyTimeoutMs))
    {
    }
    ~ExportConnection()
    {
        // The handle is closed and replaced by an empty one before removeDatabase, since Qt
        // expects no live QSqlDatabase to refer to a connection when it is removed.
        const QString name = m_connection.connectionName();
        m_connection.close();
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase &get() { return m_connection; }

private:
    QSqlDatabase m_connection;
};

// A result with only error set: ok, cancelled and empty stay false.
ExportResult failed(const QString &reason)
{
    ExportResult result;
    result.error = reason;
    return result;
}

} // namespace

QString exportFilters()
{
    // Both filters, in the order the save dialog lists them, separated by ;; as Qt file dialogs
    // expect.
    return WorkbookFilter + QStringLiteral(";;") + CsvFilter;
}

ExportTarget exportTarget(const QString &chosen, const QString &selectedFilter)
{
    // An extension in the chosen name wins over the filter: report.CSV stays CSV even with the
    // workbook filter. A bare report becomes report.csv under the CSV filter and report.xlsx under
    // any other.
    if (chosen.endsWith(QLatin1StringView(".xlsx"), Qt::CaseInsensitive))
        return {chosen, ExportFormat::Workbook};
    if (chosen.endsWith(QLatin1StringView(".csv"), Qt::CaseInsensitive))
        return {chosen, ExportFormat::Csv};
    if (selectedFilter == CsvFilter)
        return {chosen + QStringLiteral(".csv"), ExportFormat::Csv};
    return {chosen + QStringLiteral(".xlsx"), ExportFormat::Workbook};
}

ExportResult exportReports(const ExportRequest &request, const std::atomic<bool> &cancel,
                           const ExportProgress &progress)
{
    // Declared first so it is destroyed last, after endRead has ended the transaction on this
    // connection.
    ExportConnection connection(request.databasePath);
    QSqlDatabase &db = connection.get();
    if (!db.open())
        return failed(db.lastError().text());
    // One read transaction: the count and the rows come from the same snapshot.
    if (!db.transaction())
        return failed(db.lastError().text());
    // Rolls the read transaction back on every return below; nothing is written through this
    // connection, so the rollback only ends the snapshot.
    struct EndRead
    {
        QSqlDatabase &db;
        ~EndRead() { db.rollback(); }
    } endRead{db};

    // The list's condition combined with request.mark by boundedCondition; the count and the
    // select both use this same condition.
    const ReportCondition bounded = boundedCondition(request.condition, request.mark);
    const auto counts = readReportCounts(db, bounded);
    if (!counts)
        return failed(counts.error().text);
    ExportResult result;
    // With no rows, nothing is written: no .part file is made and an existing target is left as it
    // is.
    if (counts->count == 0) {
        result.empty = true;
        return result;
    }

    const QString target = request.target.path;
    const QString part = target + QStringLiteral(".part");
    // A .part left by an earlier run is removed before writing starts.
    QFile::remove(part);
    std::unique_ptr<RowSink> sink;
    // ZIP64 is turned on above SheetDataRows / 2 rows, that is from 524,288 rows; rowsPerSheet is
    // raised to at least 1 so each sheet takes a row.
    if (request.target.format == ExportFormat::Csv)
        sink = std::make_unique<CsvSink>();
    else
        sink = std::make_unique<WorkbookSink>(std::max<qint64>(request.rowsPerSheet, 1),
                                              counts->count > SheetDataRows / 2);
    // Every failure after begin goes through here, so the sink is closed before its file is
    // removed.
    auto fail = [&](const QString &reason) {
        sink->abandon();
        QFile::remove(part);
        return failed(reason);
    };
    if (auto error = sink->begin(part))
        return fail(*error);

    // Runs inside the same transaction as the count, so the rows written match the total used for
    // progress.
    EngineStatement statement(db, reportSelectSql(bounded, true), bounded.bindings);
    StoredRow row;
    qint64 rows = 0;
    while (statement.next()) {
        // Statement columns run one ahead of ReportColumn: column 1 holds the Option flag as an
        // integer, and column c + 1 holds the text of ReportColumn c.
        row.selectFlag = statement.integer(1) != 0;
        for (int column = 1; column < ReportColumnCount; ++column)
            row.texts[std::size_t(column)] = statement.text(column + 1);
        if (auto error = sink->write(row))
            return fail(*error);
        // Cancel is seen only at these checkpoints, so up to ProgressEveryRows - 1 more rows may
        // be written after it is set.
        if (++rows % ProgressEveryRows == 0) {
            if (cancel.load()) {
                sink->abandon();
                QFile::remove(part);
                result.cancelled = true;
                return result;
            }
            if (progress)
                progress(rows, counts->count);
        }
    }
    // A step error ends the loop like the last row would; it is told apart here and fails the
    // export.
    if (statement.failed())
        return fail(statement.error());
    // A cancel set after the last checkpoint still discards the file before it can replace the
    // target.
    if (cancel.load()) {
        sink->abandon();
        QFile::remove(part);
        result.cancelled = true;
        return result;
    }
    // Order matters: the file is completed and closed, then synced, then put over the target by
    // replaceByRename, then the target's folder is synced.
    if (auto error = sink->finish())
        return fail(*error);
    if (auto error = syncFile(part))
        return fail(*error);
    if (auto error = replaceByRename(part, target))
        return fail(*error);
    syncFolder(QFileInfo(target).absolutePath());
    // A final call reports the full row count, which the checkpoints miss unless it is a multiple
    // of ProgressEveryRows.
    if (progress)
        progress(rows, counts->count);
    result.ok = true;
    result.rows = rows;
    return result;
}

} // namespace rm
