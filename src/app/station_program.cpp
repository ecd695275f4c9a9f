#include "app/station_program.h"

#include "app/command_line.h"
#include "app/console_line.h"
#include "app/headless_station.h"
#include "app/termination_signals.h"

#include <QCoreApplication>

#include <cstdio>

namespace rm {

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
    if (!options.headless) {
        printStationError(stderr, QStringLiteral("the station's window is not available yet; "
                                                 "run it with --headless --link LINK (see --help)"));
        return StartFailureExitCode;
    }

    // Installed before anything opens, so that a signal during the start is not lost: it is
    // handled as soon as the event loop runs.
    TerminationSignals termination;
    if (!termination.ok()) {
        printStationError(stderr, termination.error());
        return StartFailureExitCode;
    }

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

} // namespace rm
