#include "app/station_program.h"

#include "app/command_line.h"
#include "app/console_line.h"
#include "app/desktop_station.h"
#include "app/headless_station.h"
#include "app/termination_signals.h"

#include <QApplication>

#include <cstdio>

namespace rm {

namespace {

int runHeadless(const CommandLine &options, TerminationSignals &termination)
{
    HeadlessStation station;
    if (!station.start(options))
        return StartFailureExitCode;

    // The signal may arrive while a link or the engine runs a local event loop (the wait for the
    // modem's prompt, a PumpWait): exit() ends every loop of the thread, and the station is torn
    // down only after exec() has returned, when none of its operations is on the stack any more.
    int received = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &termination,
                     [&received](int signalNumber) {
                         if (received != 0)
                             return;
                         received = signalNumber;
                         QCoreApplication::exit(0);
                     });
    const int status = QCoreApplication::exec();
    station.stop();
    if (received != 0) {
        printStationError(stderr, TerminationSignals::signalName(received) +
                                      QStringLiteral(" received: links and database closed"));
    }
    return status;
}

int runWindowed(const CommandLine &options, TerminationSignals &termination)
{
    DesktopStation station;
    // As headless: a signal ends every event loop (a modal dialog's too) and the station is torn
    // down once none of its operations is on the stack; from then on no box or dialog shows.
    int received = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &station,
                     [&received, &station](int signalNumber) {
                         if (received != 0)
                             return;
                         received = signalNumber;
                         station.requestTermination();
                     });
    QObject::connect(&station, &DesktopStation::finished, &station, [] { QCoreApplication::exit(0); });

    if (!station.start(options))
        return StartFailureExitCode;
    station.show();
    int status = 0;
    // Nobody uses the station before a log-on: leaving the login dialog at start ends it.
    if (received == 0 && station.logOnAtStart() && received == 0)
        status = QCoreApplication::exec();
    station.stop();
    if (received != 0) {
        printStationError(stderr, TerminationSignals::signalName(received) +
                                      QStringLiteral(" received: links and database closed"));
    }
    return status;
}

} // namespace

bool stationNeedsWindow(const QStringList &arguments)
{
    const CommandLineResult parsed = ParseCommandLine(arguments);
    return parsed.options && !parsed.options->help && !parsed.options->version && !parsed.options->headless;
}

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

QString noDisplayText()
{
    return QStringLiteral("no display: set DISPLAY or WAYLAND_DISPLAY, or run with --headless --link LINK");
}

int runStationProgram(const QStringList &arguments)
{
    const CommandLineResult parsed = ParseCommandLine(arguments);
    if (!parsed.options) {
        printStationError(stderr, parsed.error);
        printStationError(stderr, QStringLiteral("try 'repeater-monitor --help'"));
        return StartFailureExitCode;
    }
    const CommandLine &options = *parsed.options;
    if (options.help) {
        const QByteArray usage = CommandLineUsage().toUtf8();
        std::fwrite(usage.constData(), 1, static_cast<std::size_t>(usage.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", ProgramVersionLine().toUtf8().constData());
        std::fflush(stdout);
        return 0;
    }
    if (!options.headless && !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        printStationError(stderr, noDisplayText());
        return StartFailureExitCode;
    }

    // Installed before anything opens, so that a signal during the start is not lost: it is
    // handled as soon as an event loop runs.
    TerminationSignals termination;
    if (!termination.ok()) {
        printStationError(stderr, termination.error());
        return StartFailureExitCode;
    }
    return options.headless ? runHeadless(options, termination) : runWindowed(options, termination);
}

} // namespace rm
