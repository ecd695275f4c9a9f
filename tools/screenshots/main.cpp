// screenshots: saves a picture of every registered window (shot_registry.h) into a folder.
//
//   screenshots OUTPUT_DIR [NAME ...]     only the named pictures when names are given
//   screenshots --list
//
// Run under a display (scripts/screenshots.sh uses xvfb-run); offscreen works too.

#include "shot_registry.h"
#include "app/windows/main_window.h"
#include "testkit/gui_app.h"
#include "testkit/wait_until.h"

#include <QDir>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace rm::shots {

namespace {
// The simulator process of the current shot. startSimulator replaces it, and main ends it after
// every shot.
std::unique_ptr<QProcess> g_simulator;

// Asks the process to terminate and kills it if it has not finished within 3 s, then waits up to 3
// s more before the object is destroyed.
void endSimulator()
{
    if (!g_simulator)
        return;
    g_simulator->terminate();
    if (!g_simulator->waitForFinished(3000))
        g_simulator->kill();
    g_simulator->waitForFinished(3000);
    g_simulator.reset();
}
} // namespace

// A function-local static, so the list exists before any RM_SCREENSHOT static in another file
// appends to it, whatever the initialisation order.
QList<Shot> &registeredShots()
{
    static QList<Shot> shots;
    return shots;
}

rm::test::WindowStationOptions defaultOptions()
{
    rm::test::WindowStationOptions options;
    options.link = QStringLiteral("udp");
    options.sites = {
        {QStringLiteral("North Tower"), QStringLiteral("12345678"), QStringLiteral("13800000001"),
         QStringLiteral("127.0.0.1"), QStringLiteral("5000"), 2, QStringLiteral("Fiber optic local unit"),
         QStringLiteral("North district"), QStringLiteral("Tower 3, roof")},
        {QStringLiteral("River Bridge"), QStringLiteral("1234567A"), QStringLiteral("13800000002"),
         QStringLiteral("127.0.0.1"), QStringLiteral("5001"), 0, QStringLiteral("Band selective repeater"),
         QStringLiteral("River district"), QStringLiteral("North pier")},
        {QStringLiteral("Hill Station"), QStringLiteral("1234567B"), QStringLiteral("13800000003"),
         QStringLiteral("127.0.0.1"), QStringLiteral("5002"), 1, QStringLiteral("Fiber optic local unit"),
         QStringLiteral("Hill district"), QStringLiteral("Summit mast")},
    };
    return options;
}

bool settle(const std::function<bool()> &condition, int ms)
{
    return rm::test::waitUntil(condition, ms);
}

// Waits for elapsed time rather than for a state. The extra 1 s on the waitUntil limit keeps the
// timeout from ending the wait before ms has passed.
void pause(int ms)
{
    QElapsedTimer clock;
    clock.start();
    rm::test::waitUntil([&clock, ms] { return clock.elapsed() >= ms; }, ms + 1000);
}

bool startSimulator(const QStringList &arguments)
{
    // Any earlier simulator is ended first, so at most one runs at a time.
    endSimulator();
    g_simulator = std::make_unique<QProcess>();
    // The simulator's error output goes to this tool's standard error; its standard output stays
    // with the process object.
    g_simulator->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_simulator->start(QStringLiteral(RM_BIN_DIR "/repeater-sim"), arguments);
    // False if the program did not start within 10 s.
    return g_simulator->waitForStarted(10000);
}

void simulatorInput(const QString &line)
{
    // With no simulator running, the line is dropped.
    if (g_simulator)
        g_simulator->write((line + QLatin1Char('\n')).toUtf8());
}

// A caption such as the progress window's shows in the picture.
QPixmap framed(QWidget *widget)
{
    const QPixmap client = widget->grab();
    // Child widgets, frameless windows and main windows are returned as grabbed. Only other
    // top-level windows get the drawn frame.
    if (!widget->isWindow() || (widget->windowFlags() & Qt::FramelessWindowHint) ||
        widget->inherits("QMainWindow"))
        return client;
    // A 26-pixel title bar and a 1-pixel border: a 400x300 client gives a 402x327 picture.
    const int bar = 26;
    QPixmap picture(client.width() + 2, client.height() + bar + 1);
    picture.fill(QColor(90, 90, 90));
    QPainter painter(&picture);
    painter.fillRect(QRect(1, 1, client.width(), bar - 1), QColor(222, 226, 232));
    painter.setPen(Qt::black);
    QFont font = widget->font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(10, 1, client.width() - 20, bar - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     widget->windowTitle());
    painter.drawPixmap(1, bar, client);
    return picture;
}

} // namespace rm::shots

int main(int argc, char *argv[])
{
    QApplication &app = rm::test::ensureGuiApp();
    // The application object is made with arguments of its own (gui_app.h): read ours here.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    auto &shots = rm::shots::registeredShots();
    // Sorted by name so that --list and the run order do not depend on the order in which the
    // static registrations ran.
    std::sort(shots.begin(), shots.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    // --list is recognised only as the first argument.
    if (arguments.value(0) == QLatin1String("--list")) {
        for (const auto &shot : shots)
            std::printf("%s\n", qPrintable(shot.name));
        return 0;
    }
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_DIR [NAME ...] | --list\n");
        return 2;
    }
    const QDir out(arguments.at(0));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(out.path()));
        return 2;
    }
    // Any further arguments limit the run to those names. A name with no registered shot is
    // ignored without a message.
    const QStringList only = arguments.mid(1);
    int failures = 0;
    for (const auto &shot : shots) {
        if (!only.isEmpty() && !only.contains(shot.name))
            continue;
        // A new station for each shot, built from the shot's own options when it has them, so no
        // state carries over from one picture to the next.
        rm::test::WindowStation station(shot.options ? shot.options() : rm::shots::defaultOptions());
        if (!station.ok()) {
            std::fprintf(stderr, "screenshots: %s: %s\n", qPrintable(shot.name), qPrintable(station.error()));
            ++failures;
            continue;
        }
        station.logOnAs(QStringLiteral("admin"), QStringLiteral("Administrator"));
        // Maximised, as at start (the virtual display has no window manager to do it).
        if (QScreen *screen = QGuiApplication::primaryScreen())
            station.window().setGeometry(screen->availableGeometry());
        rm::shots::pause(200);
        rm::shots::ShotContext context{station, {}};
        // A shot either returns a widget, which is grabbed here after a further pause, or fills
        // context.picture itself and returns nullptr. With neither, the shot counts as failed
        // below.
        QWidget *widget = shot.take(context);
        if (widget) {
            rm::shots::pause(300);
            context.picture = rm::shots::framed(widget);
        }
        // The simulator is ended before the picture is saved and before the next station is made.
        rm::shots::endSimulator();
        const QString file = out.filePath(shot.name + QStringLiteral(".png"));
        if (context.picture.isNull() || !context.picture.save(file)) {
            std::fprintf(stderr, "screenshots: %s: no picture\n", qPrintable(shot.name));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
    }
    (void)app;
    // The exit code is 1 if any shot failed; usage and folder errors returned 2 earlier.
    return failures == 0 ? 0 : 1;
}
