// The received reports page on the large data folder (1,000,000 report rows, makeLargeFolder in
// bench_support.h), each figure against the SQLite C API doing the same work in this process:
//
//   FirstScreen        the page made and shown offscreen until its first screen of rows is painted
//                      (reader thread started, count and mark read, the rows in view read), then
//                      scrolled to the end of the list until the last rows are painted; against
//                      the same statements stepped through the C API (every column read as text).
//                      Limits: time at most 2x; growth of the peak resident size at most 3x, for
//                      the first screen and again once scrolled to the end.
//   SiteNameQuery      "Site Name" "=" one site (5,000 rows) from the full list, until painted;
//   OneDayQuery        "Report Time" "Between" one day (some 2,800 rows); against the same
//                      statements through the C API. Limit 2x; the plan (printed) uses an index.
//   SiteNumberQuery    "Site Number" "=" one site (5,000 rows), the same way, for what it costs without
//                      an index of its own (data/schema.sql); no limit.
//   Export100k         the export (the page's worker, reportExport()) of 100,000 rows of the list
//                      under a "Between" filter, CSV and workbook, against a plain loop that steps
//                      through the same statement and writes the same file (fwrite of the CSV
//                      lines; libxlsxwriter in constant memory), synced in both. Limit 1.5x; the
//                      peak resident size within 10 % of the 10,000-row export's.
//   PageUnderFlood     the windowed station in this process (main window offscreen, the reports
//                      page in front) on a copy of the large folder, under `repeater-sim flood
//                      --rate 1000/s` from 100 units for 10 s, with a 50 ms timer on the GUI
//                      thread measuring how late it fires; then the headless station the same way.
//                      Limits: sent = answered, two rows stored per answer, timer p99 lateness
//                      below 100 ms and at most 1.5x the headless station's.
//
// Peak resident sizes: before each measured step freed memory is handed back (malloc_trim) and
// the kernel's peak is reset (/proc/self/clear_refs 5), so the peak afterwards less the resident
// size before is what the step itself needed.
//
// Usage: records_bench [--bench-dir DIR] [--seconds S] [--flood-rounds N] [--front-page P]
//        [Google Benchmark flags]
// (S: length of each flood, default 10; N: rounds of the two floods, default 2; P: the page in
// front during the window's floods, default 2, the reports page).

#include "bench_support.h"
#include "page_bench.h"

#include "app/command_line.h"
#include "app/desktop_station.h"
#include "app/headless_station.h"
#include "app/windows/main_window.h"
#include "records/records_page.h"
#include "records/records_page_widget.h"
#include "records/report_export.h"
#include "records/report_reader.h"
#include "records/report_rows.h"
#include "store/file_connection.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

using namespace rm;
using namespace rm::bench;

constexpr int Iterations = 5;
constexpr int FloodRate = 1000;
constexpr int FloodUnits = 100;
constexpr int TimerIntervalMs = 50;

QString g_benchDir;
QString g_largeFolder;
double g_floodSeconds = 10;
std::unique_ptr<PageBench> g_bench;

// ---- memory ---------------------------------------------------------------------------------

// Hands freed memory back and resets the peak resident size; the resident size now, in kB.
long resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return procStatusKb(getpid(), "VmRSS");
}

double peakGrowthMb(long baseKb)
{
    return double(procStatusKb(getpid(), "VmHWM") - baseKb) / 1024.0;
}

double peakMb()
{
    return double(procStatusKb(getpid(), "VmHWM")) / 1024.0;
}

// ---- the C API ------------------------------------------------------------------------------

class CApi
{
public:
    explicit CApi(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            die(QStringLiteral("sqlite3_open_v2 failed"));
    }
    ~CApi() { sqlite3_close_v2(m_db); }
    sqlite3 *db() const { return m_db; }

    sqlite3_stmt *prepare(const QString &sql, const QVariantList &bindings) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            die(QStringLiteral("cannot prepare %1: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(m_db))));
        for (int i = 0; i < bindings.size(); ++i) {
            const QVariant &value = bindings.at(i);
            if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        return statement;
    }

    // Steps through `sql`, every column of every row read as text; calls `row` per row.
    template <class Row>
    qint64 each(const QString &sql, const QVariantList &bindings, Row &&row) const
    {
        sqlite3_stmt *statement = prepare(sql, bindings);
        qint64 rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            row(statement);
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }

    qint64 readAll(const QString &sql, const QVariantList &bindings) const
    {
        return each(sql, bindings, [](sqlite3_stmt *statement) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
        });
    }

    QStringList plan(const QString &sql, const QVariantList &bindings) const
    {
        QStringList lines;
        each(QStringLiteral("explain query plan ") + sql, bindings, [&](sqlite3_stmt *statement) {
            lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
        });
        return lines;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The statements a list's snapshot and its pages run (report_rows.cpp): the count and the mark,
// and the rows [offset, offset + limit) read from the nearer end.
QString countSql(const ReportCondition &condition)
{
    return QStringLiteral("select count(*), coalesce(max(ReportId), 0) from AutoReportLog") + condition.whereClause();
}

ReportCounts cApiCounts(const CApi &api, const ReportCondition &condition)
{
    ReportCounts counts;
    api.each(countSql(condition), condition.bindings, [&](sqlite3_stmt *statement) {
        counts.count = sqlite3_column_int64(statement, 0);
        counts.mark = sqlite3_column_int64(statement, 1);
    });
    return counts;
}

struct PageStatement {
    QString sql;
    QVariantList bindings;
};

PageStatement pageStatement(const ReportCondition &condition, const ReportCounts &counts, qint64 page)
{
    const qint64 offset = page * ReportPageRows;
    const qint64 limit = std::min<qint64>(ReportPageRows, counts.count - offset);
    const bool fromNewest = offset <= counts.count - offset - limit;
    const qint64 skip = fromNewest ? offset : counts.count - offset - limit;
    const ReportCondition bounded = boundedCondition(condition, counts.mark);
    return {reportSelectSql(bounded, fromNewest) + QStringLiteral(" limit ? offset ?"),
            bounded.bindings + QVariantList{limit, skip}};
}

// ---- the page -------------------------------------------------------------------------------

struct ShownPage {
    std::unique_ptr<RecordsPageHooks> hooks;
    RecordsPageWidget *widget = nullptr;
    double paintMs = 0; // its first paint
};

// The rows in view, [first, last]; empty when the list is.
std::pair<qint64, qint64> rowsInView(RecordsPageWidget &widget)
{
    ReportGridView &view = widget.view();
    const int count = widget.model().rowCount();
    if (count == 0)
        return {0, -1};
    const int first = std::max(view.rowAt(0), 0);
    int last = view.rowAt(view.viewport()->height() - 1);
    if (last < 0)
        last = count - 1;
    return {first, last};
}

bool viewFilled(RecordsPageWidget &widget)
{
    ReportListModel &model = widget.model();
    if (model.isReading() || model.appliedGeneration() == 0)
        return false;
    const auto [first, last] = rowsInView(widget);
    for (qint64 row = first; row <= last; ++row) {
        if (!model.cachedRow(row))
            return false;
    }
    return true;
}

// Waits until the rows in view are in the model (a new list brings them with it).
void waitFilled(RecordsPageWidget &widget)
{
    if (!waitUntil([&] { return viewFilled(widget); }, 60000))
        die(QStringLiteral("the rows in view were not read within a minute"));
}

// One paint of the page, as the screen gets it; its time.
double paintOnce(RecordsPageWidget &widget)
{
    return elapsedMs([&] { widget.repaint(); });
}

// Runs what the last step left queued (the view's update of the list it showed, its delayed
// layout) before a measured step starts, as it would have run long before an operator's next
// click: otherwise a repaint of the old list is counted against the new one.
void settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
}

// After a scroll: the paint asks for the rows in view; once they are read, the page is painted
// again with them.
void paintFilled(RecordsPageWidget &widget)
{
    paintOnce(widget);
    waitFilled(widget);
    paintOnce(widget);
}

// The window the page is shown in, as the main window holds it: made and shown once, so that its
// back buffer is not counted against the page.
QWidget *g_host = nullptr;

ShownPage showPage()
{
    ShownPage page;
    page.hooks = createRecordsPage(*g_bench);
    page.widget = qobject_cast<RecordsPageWidget *>(page.hooks->pageWidget());
    if (!page.widget)
        die(QStringLiteral("the records page is not a RecordsPageWidget"));
    page.widget->setParent(g_host);
    page.widget->setGeometry(g_host->rect());
    page.widget->show();
    waitFilled(*page.widget);
    page.paintMs = paintOnce(*page.widget);
    return page;
}

void closePage(ShownPage &page)
{
    delete page.widget;
    page.hooks.reset();
}

// The pages of the list the model holds now.
QList<qint64> heldPages(ReportListModel &model)
{
    QList<qint64> pages;
    const qint64 count = model.rowCount();
    for (qint64 page = 0; page * ReportPageRows < count; ++page) {
        if (model.cachedRow(page * ReportPageRows))
            pages << page;
    }
    return pages;
}

// ---- FirstScreen ----------------------------------------------------------------------------

struct Screen {
    double paintMs = 0; // of it, the page's one paint
    double firstMs = 0;
    double endMs = 0;
    double firstGrowthMb = 0;
    double endGrowthMb = 0;
};
Screen g_pageScreen;
Screen g_apiScreen;
QList<qint64> g_endPages; // the pages the model held once scrolled to the end
qint64 g_listRows = 0;

Screen medianOf(const std::vector<Screen> &runs)
{
    std::vector<double> paint, first, end, firstGrowth, endGrowth;
    for (const Screen &run : runs) {
        paint.push_back(run.paintMs);
        first.push_back(run.firstMs);
        end.push_back(run.endMs);
        firstGrowth.push_back(run.firstGrowthMb);
        endGrowth.push_back(run.endGrowthMb);
    }
    return {percentileOf(paint, 50), percentileOf(first, 50), percentileOf(end, 50), percentileOf(firstGrowth, 50),
            percentileOf(endGrowth, 50)};
}

Screen pageScreen()
{
    Screen run;
    const long base = resetPeak();
    QElapsedTimer clock;
    clock.start();
    ShownPage page = showPage();
    run.firstMs = double(clock.nsecsElapsed()) / 1e6;
    run.paintMs = page.paintMs;
    run.firstGrowthMb = peakGrowthMb(base);
    g_listRows = page.widget->model().rowCount();

    settle();
    clock.restart();
    page.widget->view().scrollToBottom();
    paintFilled(*page.widget);
    run.endMs = double(clock.nsecsElapsed()) / 1e6;
    run.endGrowthMb = peakGrowthMb(base);
    g_endPages = heldPages(page.widget->model());
    g_endPages.removeAll(0);
    closePage(page);
    return run;
}

Screen apiScreen()
{
    Screen run;
    const long base = resetPeak();
    QElapsedTimer clock;
    clock.start();
    {
        CApi api(databaseFile(g_largeFolder));
        const ReportCounts counts = cApiCounts(api, {});
        const PageStatement first = pageStatement({}, counts, 0);
        api.readAll(first.sql, first.bindings);
        run.firstMs = double(clock.nsecsElapsed()) / 1e6;
        run.firstGrowthMb = peakGrowthMb(base);
        clock.restart();
        for (const qint64 page : g_endPages) {
            const PageStatement end = pageStatement({}, counts, page);
            api.readAll(end.sql, end.bindings);
        }
        run.endMs = double(clock.nsecsElapsed()) / 1e6;
        run.endGrowthMb = peakGrowthMb(base);
    }
    return run;
}

// A model of `rows` empty rows: what the view itself holds per row.
class EmptyRows : public QAbstractTableModel
{
public:
    explicit EmptyRows(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ReportColumnCount; }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    int m_rows;
};

double g_bareViewGrowthMb = 0;

// The peak resident growth of a bare grid view of the list's rows, shown and painted in the
// same window: the part of the page's growth that is the view's own. (A QTableView's was 7.7 MB
// for a million rows: its vertical header keeps an entry per row.)
double bareViewGrowthMb(int rows)
{
    EmptyRows model(rows);
    const long base = resetPeak();
    {
        ReportGridView view(g_host);
        view.setModel(&model);
        view.setGeometry(g_host->rect());
        view.show();
        view.repaint();
    }
    return peakGrowthMb(base);
}

void FirstScreen(benchmark::State &state)
{
    std::vector<Screen> pages, apis;
    pageScreen(); // warm-up: the file in the cache, the fonts and styles loaded
    apiScreen();
    for (auto _ : state) {
        pages.push_back(pageScreen());
        apis.push_back(apiScreen());
        state.SetIterationTime(pages.back().firstMs / 1000);
    }
    g_pageScreen = medianOf(pages);
    g_apiScreen = medianOf(apis);
    g_bareViewGrowthMb = bareViewGrowthMb(int(g_listRows));
    state.counters["page_ms"] = g_pageScreen.firstMs;
    state.counters["c_api_ms"] = g_apiScreen.firstMs;
    state.counters["page_end_ms"] = g_pageScreen.endMs;
    state.counters["c_api_end_ms"] = g_apiScreen.endMs;
}

// ---- queries --------------------------------------------------------------------------------

struct Query {
    const char *name = "";
    ReportFilter filter;
    double pageMs = 0;
    double appliedMs = 0; // until the new list was in the model
    double paintMs = 0;   // the page's one paint with it
    double filledMs = 0;  // until the rows in view were held (the list applied and laid out)
    double apiMs = 0;
    double readerMs = 0; // the reader's statements through Qt SQL, on this thread
    qint64 rows = 0;
    QStringList countPlan;
    QStringList pagePlan;
};

ReportFilter siteNameFilter()
{
    ReportFilter filter;
    filter.field = QueryField::SiteName;
    filter.comparison = Comparison::Equal;
    filter.value = QStringLiteral("BenchSite137");
    return filter;
}

ReportFilter siteNumberFilter()
{
    ReportFilter filter;
    filter.field = QueryField::SiteNumber;
    filter.comparison = Comparison::Equal;
    filter.value = siteText(LargeFolderFirstSite + 137);
    return filter;
}

ReportFilter oneDayFilter()
{
    ReportFilter filter;
    filter.field = QueryField::ReportTime;
    filter.comparison = Comparison::Between;
    filter.from = QDateTime(QDate(2024, 6, 1), QTime(0, 0, 0));
    filter.to = QDateTime(QDate(2024, 6, 1), QTime(23, 59, 59));
    return filter;
}

Query queryOf(const char *name, const ReportFilter &filter)
{
    Query query;
    query.name = name;
    query.filter = filter;
    return query;
}

Query g_siteName = queryOf("\"Site Name\" = BenchSite137", siteNameFilter());
Query g_siteNumber = queryOf("\"Site Number\" = 00D0008A (no index of its own: no limit)", siteNumberFilter());
Query g_oneDay = queryOf("\"Report Time\" Between 2024-06-01 00:00:00 and 23:59:59", oneDayFilter());

// The snapshot the page's reader computes for a new list, on a Qt SQL connection of this thread.
double readerAloneMs(const ReportCondition &condition, int viewRows)
{
    double ms = 0;
    {
        QSqlDatabase connection = addFileConnection(QStringLiteral("bench-reader"), databaseFile(g_largeFolder), 0);
        SnapshotRequest request;
        request.condition = condition;
        request.viewRows = viewRows;
        ms = elapsedMs([&] {
            if (!connection.open())
                die(QStringLiteral("the reader's connection cannot open"));
            benchmark::DoNotOptimize(computeSnapshot(connection, request));
            connection.close();
        });
        const QString name = connection.connectionName();
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return ms;
}

void runQuery(benchmark::State &state, Query &query)
{
    ShownPage page = showPage();
    ReportListModel &model = page.widget->model();
    const ReportCondition condition = reportCondition(query.filter);
    QElapsedTimer clock;
    double appliedMs = 0;
    QObject::connect(&model, &ReportListModel::snapshotApplied, [&] { appliedMs = double(clock.nsecsElapsed()) / 1e6; });
    struct Samples {
        std::vector<double> page, applied, filled, paint, api, reader;
    } samples, warmUp;
    const auto once = [&](Samples &into) {
        // From the full list each time, as after "All".
        model.showList(std::nullopt);
        waitFilled(*page.widget);
        paintOnce(*page.widget);
        settle();
        clock.start();
        model.showList(query.filter);
        waitFilled(*page.widget);
        into.filled.push_back(double(clock.nsecsElapsed()) / 1e6);
        into.applied.push_back(appliedMs);
        into.paint.push_back(paintOnce(*page.widget));
        into.page.push_back(double(clock.nsecsElapsed()) / 1e6);
        into.api.push_back(elapsedMs([&] {
            CApi api(databaseFile(g_largeFolder));
            const ReportCounts counts = cApiCounts(api, condition);
            const PageStatement first = pageStatement(condition, counts, 0);
            api.readAll(first.sql, first.bindings);
        }));
        into.reader.push_back(readerAloneMs(condition, ReportPageRows));
    };
    once(warmUp);
    for (auto _ : state) {
        once(samples);
        state.SetIterationTime(samples.page.back() / 1000);
    }
    query.pageMs = percentileOf(samples.page, 50);
    query.appliedMs = percentileOf(samples.applied, 50);
    query.paintMs = percentileOf(samples.paint, 50);
    query.filledMs = percentileOf(samples.filled, 50);
    query.apiMs = percentileOf(samples.api, 50);
    query.readerMs = percentileOf(samples.reader, 50);
    query.rows = model.rowCount();
    closePage(page);
    CApi api(databaseFile(g_largeFolder));
    const ReportCounts counts = cApiCounts(api, condition);
    query.countPlan = api.plan(countSql(condition), condition.bindings);
    const PageStatement first = pageStatement(condition, counts, 0);
    query.pagePlan = api.plan(first.sql, first.bindings);
    state.counters["rows"] = double(query.rows);
    state.counters["page_ms"] = query.pageMs;
    state.counters["c_api_ms"] = query.apiMs;
}

void SiteNameQuery(benchmark::State &state)
{
    runQuery(state, g_siteName);
}

void SiteNumberQuery(benchmark::State &state)
{
    runQuery(state, g_siteNumber);
}

void OneDayQuery(benchmark::State &state)
{
    runQuery(state, g_oneDay);
}

// ---- export ---------------------------------------------------------------------------------

// The list under "Report Time" "Between" from its first report to its `rows`-th (the large folder
// stores a report every 31 seconds from 2024-01-01 00:00:00).
ReportFilter firstRowsFilter(qint64 rows)
{
    ReportFilter filter;
    filter.field = QueryField::ReportTime;
    filter.comparison = Comparison::Between;
    filter.from = QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0));
    filter.to = filter.from.addSecs((rows - 1) * 31);
    return filter;
}

struct ExportRun {
    double ms = 0;
    double peakMb = 0;   // the process's peak resident size during the export
    double growthMb = 0; // that peak less the resident size before
};

struct ExportFigures {
    ExportRun page;
    ExportRun plain;
};
// By format (CSV, workbook) and size (10,000, 100,000 rows).
ExportFigures g_export[2][2];
constexpr qint64 ExportRows[2] = {10000, 100000};

QString exportPath(ExportFormat format)
{
    return QDir(g_benchDir).filePath(format == ExportFormat::Csv ? QStringLiteral("records-export.csv")
                                                                 : QStringLiteral("records-export.xlsx"));
}

void syncAndRename(const QString &part, const QString &target)
{
    const int fd = ::open(QFile::encodeName(part).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0)
        die(QStringLiteral("cannot sync ") + part);
    ::close(fd);
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        die(QStringLiteral("cannot rename ") + part);
}

// The plain loop: the list's statement stepped through, each row written as it comes.
qint64 plainExport(const ReportCondition &condition, const ReportCounts &counts, ExportFormat format)
{
    const QString target = exportPath(format);
    const QString part = target + QStringLiteral(".part");
    CApi api(databaseFile(g_largeFolder));
    const ReportCondition bounded = boundedCondition(condition, counts.mark);
    const QString sql = reportSelectSql(bounded, true);
    qint64 rows = 0;
    if (format == ExportFormat::Csv) {
        std::FILE *file = std::fopen(QFile::encodeName(part).constData(), "wb");
        if (!file)
            die(QStringLiteral("cannot write ") + part);
        std::fputs("\xEF\xBB\xBFOption,Site Name,Site Number,Device Number,Report Class,Alarm Item,Status,"
                   "Report Time\r\n",
                   file);
        rows = api.each(sql, bounded.bindings, [&](sqlite3_stmt *statement) {
            std::fputs(sqlite3_column_int(statement, 1) ? "TRUE" : "FALSE", file);
            for (int c = 2; c <= 8; ++c) {
                std::fputc(',', file);
                std::fputs(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)), file);
            }
            std::fputs("\r\n", file);
        });
        std::fclose(file);
    } else {
        const QByteArray folder = QFile::encodeName(g_benchDir);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(folder.constData());
        lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(part).constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_format *time = workbook_add_format(workbook);
        format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
        const char *captions[] = {"Option", "Site Name", "Site Number", "Device Number", "Report Class",
                                  "Alarm Item", "Status", "Report Time"};
        for (int c = 0; c < 8; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), captions[c], nullptr);
        lxw_row_t r = 1;
        rows = api.each(sql, bounded.bindings, [&](sqlite3_stmt *statement) {
            worksheet_write_boolean(sheet, r, 0, sqlite3_column_int(statement, 1), nullptr);
            for (int c = 2; c <= 7; ++c)
                worksheet_write_string(sheet, r, lxw_col_t(c - 1),
                                       reinterpret_cast<const char *>(sqlite3_column_text(statement, c)), nullptr);
            lxw_datetime cell{};
            std::sscanf(reinterpret_cast<const char *>(sqlite3_column_text(statement, 8)), "%d-%d-%d %d:%d:%lf",
                        &cell.year, &cell.month, &cell.day, &cell.hour, &cell.min, &cell.sec);
            worksheet_write_datetime(sheet, r, 7, &cell, time);
            ++r;
        });
        if (workbook_close(workbook) != LXW_NO_ERROR)
            die(QStringLiteral("the plain workbook could not be written"));
    }
    syncAndRename(part, target);
    return rows;
}

ExportRun measureExport(const std::function<qint64()> &work, qint64 expectedRows)
{
    ExportRun run;
    const long base = resetPeak();
    qint64 rows = 0;
    run.ms = elapsedMs([&] { rows = work(); });
    run.peakMb = peakMb();
    run.growthMb = double(procStatusKb(getpid(), "VmHWM") - base) / 1024.0;
    if (rows != expectedRows)
        die(QStringLiteral("an export wrote %1 rows, not %2").arg(rows).arg(expectedRows));
    return run;
}

ExportRun medianRun(const std::vector<ExportRun> &runs)
{
    std::vector<double> ms, peak, growth;
    for (const ExportRun &run : runs) {
        ms.push_back(run.ms);
        peak.push_back(run.peakMb);
        growth.push_back(run.growthMb);
    }
    return {percentileOf(ms, 50), percentileOf(peak, 50), percentileOf(growth, 50)};
}

void Export(benchmark::State &state)
{
    const auto format = ExportFormat(state.range(0));
    const int size = int(state.range(1));
    const qint64 expected = ExportRows[size];
    const ReportCondition condition = reportCondition(firstRowsFilter(expected));
    const ReportCounts counts = cApiCounts(CApi(databaseFile(g_largeFolder)), condition);
    if (counts.count != expected)
        die(QStringLiteral("the export's filter holds %1 rows, not %2").arg(counts.count).arg(expected));

    const auto pageExport = [&] {
        ExportRequest request;
        request.databasePath = databaseFile(g_largeFolder);
        request.condition = condition;
        request.mark = counts.mark;
        request.target = {exportPath(format), format};
        const std::atomic<bool> cancel{false};
        const ExportResult result = exportReports(request, cancel);
        if (!result.ok)
            die(QStringLiteral("the export failed: ") + result.error);
        return result.rows;
    };
    const auto plain = [&] { return plainExport(condition, counts, format); };
    measureExport(pageExport, expected); // warm-up
    measureExport(plain, expected);
    std::vector<ExportRun> pages, plains;
    for (auto _ : state) {
        pages.push_back(measureExport(pageExport, expected));
        plains.push_back(measureExport(plain, expected));
        state.SetIterationTime(pages.back().ms / 1000);
    }
    ExportFigures &figures = g_export[format == ExportFormat::Csv ? 0 : 1][size];
    figures.page = medianRun(pages);
    figures.plain = medianRun(plains);
    state.counters["rows"] = double(expected);
    state.counters["export_ms"] = figures.page.ms;
    state.counters["plain_ms"] = figures.plain.ms;
    state.counters["export_peak_mb"] = figures.page.peakMb;
}

// ---- the page in front under a flood --------------------------------------------------------

// A 50 ms single-shot timer started again each time it fires; how late each firing was.
class TimerProbe
{
public:
    TimerProbe()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            lateness.push_back(double(m_clock.nsecsElapsed()) / 1e6 - TimerIntervalMs);
            arm();
        });
    }
    void start() { arm(); }
    void stop() { m_timer.stop(); }
    std::vector<double> lateness;

private:
    void arm()
    {
        m_clock.start();
        m_timer.start(TimerIntervalMs);
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
};

class SilentBoxes : public MessageBoxes
{
public:
    void showMessage(MessageKind, const QString &text) override { texts << text; }
    bool askYesNo(const QString &text) override
    {
        texts << text;
        return false;
    }
    QStringList texts;
};

struct FloodRound {
    QMap<QString, double> flood;
    qint64 rowsAdded = 0;
    std::vector<double> lateness;
};
std::vector<FloodRound> g_windowRounds;
std::vector<FloodRound> g_headlessRounds;
int g_floodRounds = 2;
int g_frontPage = 2; // --front-page: another page in front, to tell the reports page's share

// A fresh copy of the large folder's database in <benchDir>/<name>. The page benchmarks' own
// connection is closed first, so that the file holds everything (no write-ahead log beside it).
QString copyOfLargeFolder(const QString &name)
{
    g_bench.reset();
    const QString folder = QDir(g_benchDir).filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/Data"));
    QDir().mkpath(folder + QStringLiteral("/BackUp"));
    if (!QFile::copy(databaseFile(g_largeFolder), databaseFile(folder)))
        die(QStringLiteral("cannot copy the large folder's database"));
    QFile::setPermissions(databaseFile(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return folder;
}

CommandLine stationCommand(const QString &folder, quint16 port)
{
    CommandLine command;
    command.dataDir = folder;
    QString why;
    command.link = ParseLinkChoice(QStringLiteral("udp:%1").arg(port), &why);
    if (!command.link)
        die(why);
    return command;
}

FloodRound floodWithProbe(Database &database, quint16 port)
{
    // The start's copy of the file (its compaction) written out first: the flood meets the disk
    // as a running station does, not the write-back of a few hundred megabytes.
    ::sync();
    FloodRound round;
    const QString count = QStringLiteral("select count(*) from AutoReportLog");
    const int before = scalarInt(database, count);
    TimerProbe probe;
    probe.start();
    round.flood = runFlood({QStringLiteral("--station"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--units"),
                            QString::number(FloodUnits), QStringLiteral("--first-site"),
                            QString::number(LargeFolderFirstSite, 16), QStringLiteral("--rate"),
                            QStringLiteral("%1/s").arg(FloodRate), QStringLiteral("--duration"),
                            QString::number(g_floodSeconds)},
                           int(g_floodSeconds * 1000) + 120000);
    probe.stop();
    if (qEnvironmentVariableIsSet("RECORDS_BENCH_TRACE")) {
        for (const double late : probe.lateness)
            std::fprintf(stderr, "%.0f ", late);
        std::fprintf(stderr, "\n");
    }
    round.lateness = std::move(probe.lateness);
    round.rowsAdded = scalarInt(database, count) - before;
    return round;
}

void PageInFrontUnderFlood(benchmark::State &state)
{
    for (auto _ : state) {
        const QString folder = copyOfLargeFolder(QStringLiteral("records-flood-window"));
        const quint16 port = freePort(false);
        SilentBoxes boxes;
        NoFileDialogs files;
        std::FILE *quiet = std::fopen("/dev/null", "w");
        {
            DesktopStation station(quiet);
            TMainform &window = station.window();
            window.setMessageBoxBackend(&boxes);
            window.setFileDialogBackend(&files);
            window.setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
            if (!station.start(stationCommand(folder, port)))
                die(QStringLiteral("the windowed station did not start: ") + boxes.texts.join(QStringLiteral(" | ")));
            station.show();
            window.showPage(g_frontPage);
            auto *page = window.findChild<RecordsPageWidget *>();
            if (!page || page->isVisible() != (g_frontPage == 2))
                die(QStringLiteral("the reports page is not where it was asked for"));
            if (g_frontPage == 2) {
                paintFilled(*page);
                g_listRows = std::max<qint64>(g_listRows, page->model().rowCount());
            }
            FloodRound round = floodWithProbe(*station.core().database(), port);
            state.SetIterationTime(round.flood.value(QStringLiteral("elapsed_s")));
            g_windowRounds.push_back(std::move(round));
            station.stop();
        }
        std::fclose(quiet);
    }
}

void HeadlessUnderFlood(benchmark::State &state)
{
    for (auto _ : state) {
        const QString folder = copyOfLargeFolder(QStringLiteral("records-flood-headless"));
        const quint16 port = freePort(false);
        std::FILE *quiet = std::fopen("/dev/null", "w");
        {
            HeadlessStation station(quiet, stderr);
            if (!station.start(stationCommand(folder, port)))
                die(QStringLiteral("the headless station did not start"));
            FloodRound round = floodWithProbe(*station.database(), port);
            state.SetIterationTime(round.flood.value(QStringLiteral("elapsed_s")));
            g_headlessRounds.push_back(std::move(round));
            station.stop();
        }
        std::fclose(quiet);
    }
}

void registerBenchmarks()
{
    benchmark::RegisterBenchmark("FirstScreen", FirstScreen)
        ->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SiteNameQuery", SiteNameQuery)
        ->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SiteNumberQuery", SiteNumberQuery)
        ->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OneDayQuery", OneDayQuery)
        ->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Export", Export)
        ->ArgsProduct({{int(ExportFormat::Csv), int(ExportFormat::Workbook)}, {0, 1}})
        ->ArgNames({"format", "size"})
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    // The two floods take turns, so that a quieter or busier minute of the machine falls on both.
    for (int round = 0; round < g_floodRounds; ++round) {
        benchmark::RegisterBenchmark("PageInFrontUnderFlood", PageInFrontUnderFlood)
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark("HeadlessUnderFlood", HeadlessUnderFlood)
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    }
}

// ---- summary --------------------------------------------------------------------------------

double ratioOf(double a, double b)
{
    return b > 0 ? a / b : 0;
}

void printPlan(const char *what, const QStringList &plan)
{
    for (const QString &line : plan)
        std::printf("      %s plan: %s\n", what, qPrintable(line));
}

// Every step on the report table searches an index (a scan, even along an index, reads it all).
bool usesIndex(const QStringList &plan)
{
    for (const QString &line : plan) {
        if (line.contains(QLatin1String("AutoReportLog"))
            && !(line.startsWith(QLatin1String("SEARCH")) && line.contains(QLatin1String("INDEX"))))
            return false;
    }
    return !plan.isEmpty();
}

void printQuery(const Query &query)
{
    const double modelRatio = ratioOf(query.appliedMs, query.apiMs);
    const double paintedRatio = ratioOf(query.pageMs, query.apiMs + query.paintMs);
    const bool indexed = usesIndex(query.countPlan) && usesIndex(query.pagePlan);
    std::printf("  %s: %lld rows; plan uses an index: %s\n", query.name, static_cast<long long>(query.rows),
                indexed ? "yes" : "NO");
    std::printf("    until the new list is in the model median %.1f ms; C API count + first page %.1f ms; ratio %.2f "
                "(limit <= 2.00: %s); the reader's statements through Qt SQL alone %.1f ms; rows in view held "
                "after %.1f ms\n",
                query.appliedMs, query.apiMs, modelRatio, verdict(modelRatio <= 2.0), query.readerMs, query.filledMs);
    std::printf("    until painted median %.1f ms; C API + one paint of the page (%.1f ms) %.1f ms; ratio %.2f "
                "(limit <= 2.00: %s)\n",
                query.pageMs, query.paintMs, query.apiMs + query.paintMs, paintedRatio, verdict(paintedRatio <= 2.0));
    printPlan("count", query.countPlan);
    printPlan("page ", query.pagePlan);
}

std::vector<double> pooled(const std::vector<FloodRound> &rounds)
{
    std::vector<double> all;
    for (const FloodRound &round : rounds)
        all.insert(all.end(), round.lateness.begin(), round.lateness.end());
    return all;
}

void printFloods(const char *what, const std::vector<FloodRound> &rounds, bool *allAnswered)
{
    for (const FloodRound &round : rounds) {
        const double sent = round.flood.value(QStringLiteral("sent"));
        const double answered = round.flood.value(QStringLiteral("answered"));
        const bool twoEach = double(round.rowsAdded) == 2 * answered;
        *allAnswered = *allAnswered && sent > 0 && sent == answered && twoEach;
        std::printf("  %s: sent %.0f, answered %.0f, lost %.0f, rows stored %lld (%s); answer median %.1f ms, "
                    "p99 %.1f ms; timer p99 lateness %.1f ms, max %.1f ms (%zu firings)\n",
                    what, sent, answered, round.flood.value(QStringLiteral("lost")),
                    static_cast<long long>(round.rowsAdded), twoEach ? "2 per answer" : "NOT 2 per answer",
                    round.flood.value(QStringLiteral("median_ms")), round.flood.value(QStringLiteral("p99_ms")),
                    percentileOf(round.lateness, 99), percentileOf(round.lateness, 100), round.lateness.size());
    }
}

void printSummary()
{
    std::printf("\nrecords page summary (load average %.2f at the end); command: bench/run-benchmarks.sh records\n",
                loadAverage());
    std::printf("  list of %lld report rows\n", static_cast<long long>(g_listRows));

    const Screen &p = g_pageScreen;
    const Screen &c = g_apiScreen;
    const double firstRatio = ratioOf(p.firstMs, c.firstMs);
    const double endRatio = ratioOf(p.endMs, c.endMs);
    const double paintedRatio = ratioOf(p.firstMs, c.firstMs + p.paintMs);
    std::printf("  first screen: page made, shown and painted median %.1f ms; C API count + first page %.1f ms; "
                "ratio %.2f (limit <= 2.00: %s)\n",
                p.firstMs, c.firstMs, firstRatio, verdict(firstRatio <= 2.0));
    std::printf("    against the C API + the page's one paint (%.1f ms): ratio %.2f\n", p.paintMs, paintedRatio);
    std::printf("    peak resident growth: page %.1f MB, C API %.1f MB; ratio %.2f (limit <= 3.00: %s)\n",
                p.firstGrowthMb, c.firstGrowthMb, ratioOf(p.firstGrowthMb, c.firstGrowthMb),
                verdict(p.firstGrowthMb <= 3 * std::max(c.firstGrowthMb, 0.0)));
    std::printf("    of it, a bare grid view of as many empty rows shown in the same window: %.1f MB\n",
                g_bareViewGrowthMb);
    std::printf("  scrolled to the end: page until painted median %.1f ms; C API pages %s %.1f ms; ratio %.2f "
                "(no limit%s)\n",
                p.endMs, qPrintable([] {
                    QStringList pages;
                    for (const qint64 page : g_endPages)
                        pages << QString::number(page);
                    return pages.join(QLatin1Char(','));
                }()),
                c.endMs, endRatio, "");
    std::printf("    peak resident growth until then: page %.1f MB, C API %.1f MB; ratio %.2f (limit <= 3.00: %s)\n",
                p.endGrowthMb, c.endGrowthMb, ratioOf(p.endGrowthMb, c.endGrowthMb),
                verdict(p.endGrowthMb <= 3 * std::max(c.endGrowthMb, 0.0)));

    printQuery(g_siteName);
    printQuery(g_oneDay);
    printQuery(g_siteNumber);

    for (int format = 0; format < 2; ++format) {
        const char *name = format == 0 ? "CSV" : "workbook";
        const ExportFigures &small = g_export[format][0];
        const ExportFigures &large = g_export[format][1];
        const double ratio = ratioOf(large.page.ms, large.plain.ms);
        const double memory = ratioOf(large.page.peakMb, small.page.peakMb);
        std::printf("  export %s of 100,000 rows: median %.0f ms, plain loop %.0f ms; ratio %.2f (limit <= 1.50: %s)\n",
                    name, large.page.ms, large.plain.ms, ratio, verdict(ratio <= 1.5));
        std::printf("    peak resident size: 100,000 rows %.1f MB (growth %.1f), 10,000 rows %.1f MB (growth %.1f); "
                    "ratio %.3f (limit within 10 %%: %s); 10,000 rows %.0f ms, plain %.0f ms\n",
                    large.page.peakMb, large.page.growthMb, small.page.peakMb, small.page.growthMb, memory,
                    verdict(memory <= 1.10), small.page.ms, small.plain.ms);
    }

    bool allAnswered = true;
    printFloods("page in front, flood 1000/s", g_windowRounds, &allAnswered);
    printFloods("headless,      flood 1000/s", g_headlessRounds, &allAnswered);
    const double windowP99 = percentileOf(pooled(g_windowRounds), 99);
    const double headlessP99 = percentileOf(pooled(g_headlessRounds), 99);
    const double floodRatio = ratioOf(windowP99, headlessP99);
    std::printf("  sent = answered, 2 rows stored per answer, in every flood: %s\n", verdict(allAnswered));
    std::printf("  50 ms timer on the GUI thread, p99 lateness over every round: page in front %.1f ms (limit < 100: "
                "%s), headless %.1f ms; ratio %.2f (limit <= 1.50: %s)\n",
                windowP99, verdict(windowP99 < 100), headlessP99, floodRatio, verdict(floodRatio <= 1.5));
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(
        argc, argv,
        [](const BenchOptions &options) {
            g_benchDir = options.benchDir;
            if (options.values.contains(QStringLiteral("--seconds")))
                g_floodSeconds = options.values.value(QStringLiteral("--seconds")).toDouble();
            if (options.values.contains(QStringLiteral("--front-page")))
                g_frontPage = options.values.value(QStringLiteral("--front-page")).toInt();
            if (options.values.contains(QStringLiteral("--flood-rounds")))
                g_floodRounds = std::max(1, options.values.value(QStringLiteral("--flood-rounds")).toInt());
            g_largeFolder = makeLargeFolder(g_benchDir);
            g_bench = std::make_unique<PageBench>(databaseFile(g_largeFolder));
            g_host = new QWidget;
            g_host->resize(1200, 760);
            g_host->show();
            registerBenchmarks();
        },
        [] {
            printSummary();
            delete g_host;
            g_bench.reset();
        },
        {QStringLiteral("--seconds"), QStringLiteral("--flood-rounds"), QStringLiteral("--front-page")});
}
