#pragma once
// One line of the headless station's output. Texts reach the console from the field (a modem's
// answer, a refused telephone number) as well as from the station; a carriage return, a line
// feed or an escape sequence in them must neither break the one-line-per-event rule nor drive
// the terminal. So control characters are written visibly: \r, \n, \t, and \xNN for the rest
// (DEL and the C1 controls included); everything else, Chinese texts included, is kept as it is.

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace rm {

QString printableConsoleText(const QString &text);

// Writes `line` (made printable) and a line feed to `stream` in UTF-8 and flushes it, so that a
// reader of the pipe sees each event when it happens.
void writeConsoleLine(std::FILE *stream, const QString &line);
// The same line appended to `out`, for a writer that gathers lines and writes them together.
void appendConsoleLine(QByteArray &out, const QString &line);

} // namespace rm
