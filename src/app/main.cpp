// repeater-monitor: the monitoring station. See station_program.h and --help.

#include "app/headless_station.h"
#include "app/station_program.h"
#include "app/window_icon.h"
#include "engine/local_time_zone.h"
#include "store/storage_engine_setup.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char *argv[])
{
    rm::pinLocalTimeZone();
    rm::setUpStorageEngine();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // The window needs a display; the headless station and --help need none.
    std::unique_ptr<QCoreApplication> app;
    if (rm::stationNeedsWindow(arguments)) {
        if (!rm::displayAvailable()) {
            rm::printStationError(stderr, rm::noDisplayText());
            return rm::StartFailureExitCode;
        }
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setWindowIcon(rm::stationIcon());
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("repeater-monitor"));
    // Qt's own options (-platform, -style ...) are taken out by the application object.
    return rm::runStationProgram(QCoreApplication::arguments().mid(1));
}
