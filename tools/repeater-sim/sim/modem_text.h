#pragma once
// Small text helpers of the modem's command interpreter: argument splitting, the service centre
// time stamp, printable forms for event lines.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace rm::sim::modemtext {

// "yy/MM/dd,hh:mm:ss+zz", zz the offset from UTC in quarter hours.
QByteArray serviceCentreTimestamp(const QDateTime &when);
// Control and non-ASCII bytes as '.', for one-line events.
QString printable(QByteArrayView bytes);
// Splits at `separator` outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray &text, char separator);
// The text without its surrounding double quotes (and blanks).
QByteArray unquote(QByteArray text);
std::optional<int> intArg(const QByteArray &text);
// A telephone number as it may reach the store: an optional '+' and 1 to 20 digits.
bool validNumber(const QByteArray &number);

} // namespace rm::sim::modemtext
