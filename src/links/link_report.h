#pragma once
// What the links report besides bytes: the colour of a send result, the kind of a message box
// and the stamp of a log line. The engine has its own types for the same things; the adapter
// between them maps one to the other, so these names must not collide with the engine's.

#include <QString>
#include <functional>

namespace rm {

// Text colour of the send result pane: Keep leaves the colour as it is.
enum class LinkResultColour { Keep, Lime, Red };

// The box a link message asks for (always one OK button).
enum class LinkMessageKind { Warning, Error, Information };

// Produces the "date time" that starts a stamped log line: the local date in the system's short
// date format, a blank, and the local time in the long time format. The owner may replace it so
// that the links stamp their lines exactly as the engine stamps its own.
using LogStamp = std::function<QString()>;

// The default stamp from the system clock and the system locale.
QString SystemLogStamp();

} // namespace rm
