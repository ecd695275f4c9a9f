#pragma once
// What `unit` and `modem` share once their units exist: the script runner's output, commands
// from standard input, SIGINT/SIGTERM and the --report-every schedule, all ending `loop`.

#include <QCommandLineParser>
#include <QEventLoop>
#include <QObject>

namespace rm::sim {

class ScriptRunner;

// Connects `runner` to standard input, the quit signals and the schedule; the objects made here
// are owned by `scope`. False when --report-every or --report-command is bad (nothing scheduled).
bool wireScriptRunner(ScriptRunner *runner, QEventLoop &loop, QObject &scope, const QCommandLineParser &parser);

} // namespace rm::sim
