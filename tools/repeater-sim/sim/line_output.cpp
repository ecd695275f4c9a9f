/*
 * Writes a string as UTF-8 plus a newline to stdout or stderr and flushes at once, so a reading
 * pipe sees each line immediately.
 */
#include "sim/line_output.h"

#include <cstdio>

namespace rm::sim {

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace rm::sim
