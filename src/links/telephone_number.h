#pragma once
// The check every telephone number passes before it reaches an AT command: an optional "+"
// followed by digits, at least one digit, at most 20 characters in all. Anything else (quotes,
// carriage returns, letters, blanks) could end the command early or start another one on the
// modem, so it is refused.

#include <QString>

namespace rm {

inline constexpr int MaxTelephoneNumberChars = 20;

bool IsValidTelephoneNumber(const QString &number);

// The number as it may be shown in a message or a log line: control characters written as
// \r, \n, \t or \xNN, so that a refused number cannot break the line it is shown in.
QString PrintableTelephoneNumber(const QString &number);

} // namespace rm
