// repeater-monitor: the monitoring station. See station_program.h and --help.

#include "app/station_program.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("repeater-monitor"));
    return rm::runStationProgram(QCoreApplication::arguments().mid(1));
}
