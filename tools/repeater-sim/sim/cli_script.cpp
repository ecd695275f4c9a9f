/*
 * Hooks a ScriptRunner to the event loop that the unit and modem programs share. Runner events and
 * lines from standard input pass through it. A "quit" command or a quit signal prints a quit line
 * and exits the loop with 0, and an optional timer reruns one fixed command. The lambdas hold
 * `loop` by reference, so the loop must outlive these connections.
 */
#include "sim/cli_script.h"

#include "sim/cli_common.h"
#include "sim/command_line_language.h"
#include "sim/input_lines.h"
#include "sim/line_output.h"
#include "sim/script_runner.h"

#include <QTimer>

namespace rm::sim {

bool wireScriptRunner(ScriptRunner *runner, QEventLoop &loop, QObject &scope, const QCommandLineParser &parser)
{
    QObject::connect(runner, &ScriptRunner::eventLine, &scope, &printLine);
    QObject::connect(runner, &ScriptRunner::quitRequested, &loop, [&loop] {
        printLine(QStringLiteral("quit"));
        loop.exit(0);
    });
    auto *input = new InputLines(0, &scope);
    QObject::connect(input, &InputLines::line, runner, &ScriptRunner::runLine);
    auto *quitSignals = new QuitSignals(&scope);
    QObject::connect(quitSignals, &QuitSignals::quitRequested, &loop, [&loop](int number) {
        printLine(QStringLiteral("quit signal=%1").arg(number));
        loop.exit(0);
    });
    if (parser.isSet(QStringLiteral("report-every"))) {
        // --report-every takes 1..86400000 ms. The command is parsed once and a copy of it is run
        // again on every timeout, so both options must be valid or nothing is scheduled.
        const auto every = parseInt(parser.value(QStringLiteral("report-every")), 1, 86400000);
        const ParsedLine scheduled = parseScriptLine(parser.value(QStringLiteral("report-command")));
        if (!every || !scheduled.command)
            return false;
        auto *timer = new QTimer(&scope);
        const ScriptCommand command = *scheduled.command;
        QObject::connect(timer, &QTimer::timeout, runner, [runner, command] { runner->run(command); });
        timer->start(*every);
    }
    return true;
}

} // namespace rm::sim
