// Query clicked on a page of the Configure page, in the real main window (offscreen), until the
// last value is painted and the progress window is hidden; held against the same page's query
// through the engine alone (no window: the engine tests' recording window, as command_bench
// does) in the same run. Two pages: "Network parameter" (21 rows, 21 objects) and "Alarm
// parameter" (38 rows; the query asks for the status and the enable object of each, 76 objects).
//
// Both stations live in this process, each with its own data folder, its own UDP link on
// 127.0.0.1 and its own `repeater-sim unit`: the window station is the program's (DesktopStation
// with the page libraries, through the GUI test kit), the engine-only one a CommEngine over the
// station's links (page_bench.h). Each iteration runs the engine-only query and then the window
// query, so both see the same load; the ratio is the median of the window runs over the median
// of the engine-only runs.
//
// One window run: the page's "Query value" cells are marked first (untimed: the database rows
// set to a mark no answer writes, the page re-read and painted); then the clock starts, "Query "
// (cxBtparquery) is clicked, and the run ends when every cell of the page holds a value the unit
// sent, the progress window is hidden, and the view's viewport has received a Paint event after
// the last change of the page's model (an event filter on the viewport counts the Paint events;
// a change is any dataChanged or reset of the model). One engine-only run ends when the engine's
// answer wait ends (after the answer's commit).
// Limit: window median at most 5 times the engine-only median, on each page.
//
// Usage: page_query_bench [--bench-dir DIR] [--runs N (default 200)] [Google Benchmark flags]

#include "bench_support.h"
#include "page_bench.h"

#include "app/windows/log_view.h"
#include "app/windows/main_window.h"
#include "app/windows/progress_window.h"
#include "app/windows/shell_services.h"
#include "config/config_page_impl.h"
#include "config/page_columns.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"
#include "engine/comm_engine.h"
#include "testkit/window_station.h"

#include "config/support/sim_unit.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <ctime>
#include <memory>

namespace {

using namespace rm::bench;

constexpr std::uint32_t Site = 0x00E00001;
const QString SiteName = QStringLiteral("BenchSite0");
const QString NotRead = QStringLiteral("not read");
constexpr int AnswerMs = 10000;

struct PageFigures {
    int rows = 0;
    double engineMedianMs = 0, engineP99Ms = 0;
    double windowMedianMs = 0, windowP99Ms = 0;
    // CPU time of this thread per run (everything of both stations runs on it): what is left of
    // a run once the waits for the disk's syncs and the unit are taken out.
    double engineCpuMs = 0, windowCpuMs = 0;
    bool allValuesShown = true;
};
std::array<PageFigures, rm::ParameterPageCount> g_figures;

// Counts the Paint events of a viewport and the changes of a model, on one sequence, so that
// "painted after the last change" is one comparison.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(rm::ParameterView &view)
    {
        view.viewport()->installEventFilter(this);
        QAbstractItemModel *model = view.model();
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_changed = ++m_sequence; });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_changed = ++m_sequence; });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { m_changed = ++m_sequence; });
    }
    bool paintedSinceLastChange() const { return m_painted > m_changed; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = ++m_sequence;
        return false;
    }

private:
    quint64 m_sequence = 0;
    quint64 m_changed = 0;
    quint64 m_painted = 0;
};

// The station with its main window, logged on, the site opened on the Configure page.
struct WindowSide {
    std::unique_ptr<rm::test::WindowStation> station;
    rm::test::SimUnit unit;
    std::array<std::unique_ptr<PaintWatch>, rm::ParameterPageCount> watches;
    QPushButton *query = nullptr;  // "Query "
    rm::LogView *log = nullptr;

    rm::ConfigPage &page() { return dynamic_cast<rm::ConfigPage &>(station->shell().configPage()); }
};

// The engine over the station's links and a recording window, the same site selected.
struct EngineSide {
    std::unique_ptr<PageBench> bench;
    rm::test::SimUnit unit;
};

std::unique_ptr<WindowSide> g_window;
std::unique_ptr<EngineSide> g_engine;

void setUpWindowSide()
{
    g_window = std::make_unique<WindowSide>();
    WindowSide &w = *g_window;
    const quint16 unitPort = freePort(false);
    rm::test::WindowStationOptions options;
    options.sites = {{SiteName, siteText(Site), QString(), QStringLiteral("127.0.0.1"), QString::number(unitPort), 0}};
    options.link = QStringLiteral("udp");
    w.station = std::make_unique<rm::test::WindowStation>(options);
    if (!w.station->ok())
        die(w.station->error());
    if (!w.station->logOnAs(QStringLiteral("admin"), QStringLiteral("Administrator")))
        die(QStringLiteral("no log-on as admin"));
    if (!w.unit.start(w.station->linkPort(), unitPort, {QStringLiteral("--unit"), siteText(Site) + QStringLiteral(":00")}))
        die(QStringLiteral("repeater-sim unit did not get ready: ") + w.unit.transcript());
    w.station->shell().configPage().openSite();
    // The connect-time query is answered before the first click.
    if (!w.unit.waitForLine(QStringLiteral("command"), 0, AnswerMs) ||
        !waitUntil([&] { return w.station->engine().state().pending == rm::PendingCommand::None; }, AnswerMs))
        die(QStringLiteral("the connect-time query was not answered: ") + w.unit.transcript());
    for (int page = 0; page < rm::ParameterPageCount; ++page)
        w.watches[std::size_t(page)] = std::make_unique<PaintWatch>(w.page().view(page));
    w.query = w.station->find<QPushButton>(QStringLiteral("cxBtparquery"));
    w.log = w.station->find<rm::LogView>(QStringLiteral("Memo1"));
    if (!w.query || !w.log)
        die(QStringLiteral("no cxBtparquery or Memo1 in the main window"));
}

void setUpEngineSide(const QString &benchDir)
{
    g_engine = std::make_unique<EngineSide>();
    EngineSide &e = *g_engine;
    const QString folder = makeDataFolder(benchDir, QStringLiteral("page-query-engine"), Site, 1);
    e.bench = std::make_unique<PageBench>(databaseFile(folder));
    const quint16 linkPort = freePort(false);
    QString why;
    const auto link = rm::ParseLinkChoice(QStringLiteral("udp:%1").arg(linkPort), &why);
    if (!link || !e.bench->links().apply(*link).ok)
        die(QStringLiteral("the engine's link did not start: ") + why);
    const quint16 unitPort = freePort(false);
    if (!e.unit.start(linkPort, unitPort, {QStringLiteral("--unit"), siteText(Site) + QStringLiteral(":00")}))
        die(QStringLiteral("repeater-sim unit did not get ready: ") + e.unit.transcript());
    e.bench->window.selectSite(SiteName, siteText(Site), Site);
    e.bench->engine().setCurrentDeviceAddress(QStringLiteral("127.0.0.1"), QString::number(unitPort));
}

void PageQuery(benchmark::State &state);

void setUp(const BenchOptions &options)
{
    setUpWindowSide();
    setUpEngineSide(options.benchDir);
    // --runs N: runs of each page (default 200; fewer under a profiler).
    const int runs = options.values.value(QStringLiteral("--runs"), QStringLiteral("200")).toInt();
    benchmark::RegisterBenchmark("PageQuery", PageQuery)
        ->ArgName("page")
        ->Arg(1)
        ->Arg(rm::AlarmPage)
        ->Iterations(std::max(1, runs))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// ---- one run of each side ------------------------------------------------------------------

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU time of the last run of each side.
double g_lastCpuMs = 0;

double engineQuery(int page)
{
    PageBench &bench = *g_engine->bench;
    bench.window.page = page;
    bench.window.paramClass = rm::parameterClassOfPage(page);
    bool ended = false;
    const auto connection =
        QObject::connect(&bench.engine(), &rm::CommEngine::answerWaitEnded, [&ended] { ended = true; });
    const double cpuBefore = threadCpuMs();
    const double ms = elapsedMs([&] {
        if (!bench.engine().startCommand(rm::Command::ParameterQuery))
            die(QStringLiteral("the engine sent no query: ") + bench.window.messages.value(0).second);
        if (!waitUntil([&] { return ended; }, AnswerMs))
            die(QStringLiteral("no answer to the engine's query: ") + g_engine->unit.transcript());
    });
    g_lastCpuMs = threadCpuMs() - cpuBefore;
    QObject::disconnect(connection);
    bench.window.log.clear();
    bench.window.events.clear();
    bench.window.pageRefreshes.clear();
    return ms;
}

bool everyValueRead(const rm::ParameterPageModel &model)
{
    const int column = model.columnOf(rm::ParamField::QueryValue);
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, column)).toString() == NotRead)
            return false;
    }
    return true;
}

// Untimed: the page's cells marked, the page re-read and painted.
void markPageUnread(int page)
{
    WindowSide &w = *g_window;
    (void)w.station->database().exec(
        QStringLiteral("update Tab_DevParam set QueryValue=? where DevName=? and ParamClass=?"),
        {NotRead, SiteName, rm::parameterClassOfPage(page)});
    w.page().model(page).reload();
    if (!waitUntil([&] { return w.watches[std::size_t(page)]->paintedSinceLastChange(); }, AnswerMs))
        die(QStringLiteral("the page was not painted"));
}

// The timed part of a window run (kept out of line so that a profiler can collect it alone).
[[gnu::noinline]] void clickQueryUntilPainted(int page)
{
    WindowSide &w = *g_window;
    rm::ParameterPageModel &model = w.page().model(page);
    PaintWatch &watch = *w.watches[std::size_t(page)];
    QWidget &progress = w.station->window().progressWindow();
    w.query->click();
    if (!waitUntil([&] { return !progress.isVisible() && everyValueRead(model) && watch.paintedSinceLastChange(); },
                   AnswerMs))
        die(QStringLiteral("the page did not show the answer: ") + w.unit.transcript());
}

// Untimed: what the window does later with an answer (the log's lines are added at most 50 ms
// after they come) is done before the next engine-only run, so that it never lands in one.
void settleWindow()
{
    g_window->log->lines();
    QCoreApplication::processEvents();
}

double windowQuery(int page)
{
    markPageUnread(page);
    const double cpuBefore = threadCpuMs();
    const double ms = elapsedMs([&] { clickQueryUntilPainted(page); });
    g_lastCpuMs = threadCpuMs() - cpuBefore;
    settleWindow();
    return ms;
}

// ---- benchmarks ------------------------------------------------------------------------------

void PageQuery(benchmark::State &state)
{
    const int page = int(state.range(0));
    WindowSide &w = *g_window;
    w.page().widget().grid->setCurrentIndex(page);
    w.station->find<QPushButton>(QStringLiteral("cxButton6"))->click(); // "Select all"
    rm::Database &engineDatabase = g_engine->bench->database();
    (void)engineDatabase.exec(QStringLiteral("update Tab_DevParam set SelectFlag=(ParamClass=?), QueryValue=? "
                                             "where DevName=?"),
                              {rm::parameterClassOfPage(page), NotRead, SiteName});

    std::vector<double> engine, engineCpu, windowCpu;
    const std::vector<double> window = timedIterations(state, [&] {
        engine.push_back(engineQuery(page));
        engineCpu.push_back(g_lastCpuMs);
        const double ms = windowQuery(page);
        windowCpu.push_back(g_lastCpuMs);
        return ms;
    });

    PageFigures &f = g_figures[std::size_t(page)];
    rm::ParameterPageModel &model = w.page().model(page);
    f.rows = model.rowCount();
    // Every row of the page holds what the unit sent, in the window and in the engine's database.
    f.allValuesShown = everyValueRead(model) &&
                       scalarInt(engineDatabase, QStringLiteral("select count(*) from Tab_DevParam where DevName=? "
                                                                "and ParamClass=? and QueryValue<>?"),
                                 {SiteName, rm::parameterClassOfPage(page), NotRead}) == f.rows;
    f.engineMedianMs = percentileOf(engine, 50);
    f.engineP99Ms = percentileOf(engine, 99);
    f.windowMedianMs = percentileOf(window, 50);
    f.windowP99Ms = percentileOf(window, 99);
    f.engineCpuMs = percentileOf(engineCpu, 50);
    f.windowCpuMs = percentileOf(windowCpu, 50);
    state.counters["rows"] = f.rows;
    state.counters["engine_median_ms"] = f.engineMedianMs;
    state.counters["window_median_ms"] = f.windowMedianMs;
    state.counters["ratio"] = f.windowMedianMs / f.engineMedianMs;
    state.counters["engine_cpu_ms"] = f.engineCpuMs;
    state.counters["window_cpu_ms"] = f.windowCpuMs;
}


void printSummary()
{
    std::printf("\npage query summary (load average %.2f at the end)\n", loadAverage());
    for (const int page : {1, rm::AlarmPage}) {
        const PageFigures &f = g_figures[std::size_t(page)];
        if (f.rows == 0)
            continue;
        const double ratio = f.windowMedianMs / f.engineMedianMs;
        std::printf("  \"%s\", %d rows (%d objects): engine-only query median %.3f ms (p99 %.3f); clicked to painted median "
                    "%.3f ms (p99 %.3f); ratio %.2f, limit 5 (%s)\n",
                    qPrintable(rm::parameterPage(page).tabCaption), f.rows, page == rm::AlarmPage ? 2 * f.rows : f.rows, f.engineMedianMs, f.engineP99Ms,
                    f.windowMedianMs, f.windowP99Ms, ratio, verdict(ratio <= 5 && f.allValuesShown));
        std::printf("    CPU time per run (medians): engine-only %.3f ms, window %.3f ms\n", f.engineCpuMs, f.windowCpuMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform cannot raise the progress window; it says so at every show.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.startsWith(QLatin1String("This plugin does not support raise()")))
            previous(type, context, text);
    });
    return runBenchmarks<QApplication>(argc, argv, setUp, [] {
        printSummary();
        g_engine.reset();
        g_window.reset();
    }, {QStringLiteral("--runs")});
}
