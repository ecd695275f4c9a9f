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

    QObject::connect(&termination, &TerminationSignals::terminationRequested, &termination,
                     [&station](int signalNumber) {
                         if (!station.running())
                             return;
                         station.stop();
                         printStationError(stderr, TerminationSignals::signalName(signalNumber) +
                                                       QStringLiteral(" received: links and database closed"));
                         QCoreApplication::exit(0);
                     });
    return QCoreApplication::exec();
}

} // namespace rm
