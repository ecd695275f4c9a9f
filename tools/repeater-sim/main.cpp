// repeater-sim: the field side of the repeater monitoring station (units, modem, load, frames).

#include "sim/cli.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("repeater-sim"));
    return rm::sim::runRepeaterSim(QCoreApplication::arguments());
}
