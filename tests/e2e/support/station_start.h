#pragma once
// Starting the headless station under test and waiting until its link is up.

#include "line_process.h"
#include "station_data.h"

#include <QString>

namespace rm::test {

// Starts `station` on `data` with `link` ("udp:PORT", "tcp:PORT", "gprs:PORT",
// "serial:DEVICE") and waits until the link is up: the server started, or the serial port
// opened. False with `why` (the station's transcript included) otherwise.
bool startStation(LineProcess &station, const StationData &data, const QString &link, int divisor,
                  QString *why);

} // namespace rm::test
