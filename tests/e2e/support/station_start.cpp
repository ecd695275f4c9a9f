/*
 * Launches the headless station with headlessArguments() and waits for the line that shows its
 * link is up, writing the reason and the station's transcript to `why` on failure.
 */
#include "station_start.h"

#include "programs.h"

namespace rm::test {

bool startStation(LineProcess &station, const StationData &data, const QString &link, int divisor,
                  QString *why)
{
    using Channel = LineProcess::Channel;
    station.start(stationProgram(), headlessArguments(data.root(), link, divisor));
    if (!station.waitStarted()) {
        *why = QStringLiteral("the station did not start: ") + station.process().errorString();
        return false;
    }
    bool up = false;
    // A serial link reports success on stderr; every other link reports the server start on
    // stdout.
    if (link.startsWith(QLatin1String("serial:"))) {
        up = station.waitForLine(Channel::Err, QStringLiteral("[information] Set successfully!")) >= 0;
    } else {
        up = station.waitForLine(Channel::Out, QStringLiteral("[status] Server Start-up")) >= 0;
    }
    if (!up) {
        *why = QStringLiteral("the link %1 did not come up\n").arg(link) + station.transcript();
        return false;
    }
    return true;
}

} // namespace rm::test
