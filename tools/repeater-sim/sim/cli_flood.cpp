// repeater-sim flood: a load of alarm reports from many units.

#include "sim/byte_channel.h"
#include "sim/cli.h"
#include "sim/cli_common.h"
#include "sim/flood.h"
#include "sim/input_lines.h"
#include "sim/line_output.h"

#include <QCommandLineParser>
#include <QEventLoop>

namespace rm::sim {

int runFloodCommand(const QStringList &arguments)
{
    // The fallback name is used only when the argument list is empty.
    const QString program = arguments.value(0, QStringLiteral("repeater-sim flood"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Many units sending alarm reports (two alarm objects each) to a station. Without --rate each\n"
        "unit waits for the answer to its report (or --timeout-ms) before the next; with --rate the\n"
        "reports leave at that total rate. Sends for --duration or --count (at least one), waits for the\n"
        "last answers, then prints one line:\n"
        "flood sent=N answered=N lost=N bad=N elapsed_s=X answers_per_s=X median_ms=X p99_ms=X\n"
        "(answered: good answers; bad: answers that failed a check; times from send to answer)."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("station"), QStringLiteral("The station's address."), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("udp"), QStringLiteral("UDP (the default).")});
    parser.addOption({QStringLiteral("tcp"), QStringLiteral("TCP, one connection per unit.")});
    parser.addOption({QStringLiteral("units"), QStringLiteral("Number of units (default 100)."), QStringLiteral("N"),
                      QStringLiteral("100")});
    parser.addOption({QStringLiteral("first-site"), QStringLiteral("Site number of the first unit, in hex (default 1)."),
                      QStringLiteral("HEX"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("rate"), QStringLiteral("Reports per second in all, e.g. 500/s."), QStringLiteral("N/s")});
    parser.addOption({QStringLiteral("duration"), QStringLiteral("Send for this many seconds."), QStringLiteral("S")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("Send this many reports in all."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("timeout-ms"), QStringLiteral("An answer later than this is lost (default 2000)."),
                      QStringLiteral("MS"), QStringLiteral("2000")});
    // A value here is the exit code: 0 after --help, 2 after a parse error.
    if (const auto done = parseSubcommand(parser, arguments, help, program))
        return *done;

    FloodOptions options;
    // An absent --station gives an empty value, which parseHostPort refuses, so a missing option
    // and a malformed one get the same message.
    if (!parseHostPort(parser.value(QStringLiteral("station")), &options.station, &options.stationPort))
        return usageError(program, QStringLiteral("give --station HOST:PORT"));
    // --udp is never read; UDP is whatever is used when --tcp is absent, and giving both means
    // TCP.
    options.tcp = parser.isSet(QStringLiteral("tcp"));
    const auto units = parseInt(parser.value(QStringLiteral("units")), 1, 10000);
    const auto firstSite = parseHexNumber(parser.value(QStringLiteral("first-site")), 0xFFFFFFFFu);
    const auto timeout = parseInt(parser.value(QStringLiteral("timeout-ms")), 1, 600000);
    if (!units || !firstSite || !timeout)
        return usageError(program, QStringLiteral("bad --units (1..10000), --first-site or --timeout-ms"));
    options.units = *units;
    options.firstSite = *firstSite;
    options.timeoutMs = *timeout;
    if (parser.isSet(QStringLiteral("rate"))) {
        QString rate = parser.value(QStringLiteral("rate"));
        // "500/s" and "500" are both accepted; an absent --rate leaves options.rate at its
        // default.
        if (rate.endsWith(QStringLiteral("/s")))
            rate.chop(2);
        bool ok = false;
        options.rate = rate.toDouble(&ok);
        if (!ok || options.rate <= 0 || options.rate > 1e6)
            return usageError(program, QStringLiteral("bad --rate (N/s, N > 0)"));
    }
    if (parser.isSet(QStringLiteral("duration"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("duration")).toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 86400)
            return usageError(program, QStringLiteral("bad --duration (seconds)"));
        // The product is truncated: --duration 0.0005 gives 0 ms, which the check below then
        // treats as no duration at all.
        options.durationMs = static_cast<int>(seconds * 1000);
    }
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        options.count = parser.value(QStringLiteral("count")).toLongLong(&ok);
        // --count has a lower bound but no upper one.
        if (!ok || options.count <= 0)
            return usageError(program, QStringLiteral("bad --count"));
    }
    // Both may be given; with neither, the run would have no end.
    if (options.durationMs <= 0 && options.count <= 0)
        return usageError(program, QStringLiteral("give --duration or --count"));

    QEventLoop loop;
    // scope is declared after loop, so it is destroyed first, taking the run, its connections and
    // the handler that holds a reference to loop with it.
    QObject scope;
    auto *run = new FloodRun(options, &scope);
    QObject::connect(run, &FloodRun::eventLine, &scope, &printLine);
    // The one-line summary is printed before the loop ends, and this handler is what gives the
    // exit status 0.
    QObject::connect(run, &FloodRun::finished, &loop, [&](const FloodStats &stats) {
        printLine(FloodRun::summaryLine(stats));
        loop.exit(0);
    });
    auto *quitSignals = new QuitSignals(&scope);
    // Quit signals ask the run to stop.
    QObject::connect(quitSignals, &QuitSignals::quitRequested, run, &FloodRun::stop);
    run->start();
    return loop.exec();
}

} // namespace rm::sim
