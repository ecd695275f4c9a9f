/*
 * Builds the station icon from embedded PNG resources, one file for each size from 16 to 256
 * pixels.
 */
#include "app/window_icon.h"

#include <QSize>

namespace rm {

QIcon stationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/repeater-monitor-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace rm
