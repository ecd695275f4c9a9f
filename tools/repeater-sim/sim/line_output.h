#pragma once
// Standard output of the command-line programs: one event per line, flushed at once so that a
// process reading the pipe (a test, a script) sees each line when it happens.

#include <QString>

namespace rm::sim {

void printLine(const QString &line);
void printError(const QString &line);

} // namespace rm::sim
