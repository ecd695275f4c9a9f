#pragma once
// The local time zone, read once. Every report is stamped with the local time (its row, its log
// lines); with no TZ in the environment the C library looks at /etc/localtime again for every
// conversion (a file-system call each, several per report). Naming that same file in TZ makes the
// library read it once and keep it.
//
// The price: a change of the system's time zone while the station runs takes effect at its next
// start. A TZ the user set is left as it is.
//
// Call at the start of main(), before any thread runs (it changes the environment).

namespace rm {

void pinLocalTimeZone();

} // namespace rm
