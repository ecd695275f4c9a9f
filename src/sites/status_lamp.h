#pragma once
// The status lamps of the site map: a filled circle with a black outline, red in alarm, green
// when normal, grey when the network link has lost the site, or the outline alone.
//
// Thread: GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QRect>

#include <optional>

class QPainter;

namespace rm {

// Draws the lamp inside `rect` (its outline included); no fill when `fill` is empty.
void drawStatusLamp(QPainter &painter, const QRect &rect, const std::optional<QColor> &fill);

// A 16 x 16 picture of the lamp on a transparent ground, for the legend.
QPixmap statusLampPixmap(const std::optional<QColor> &fill);

} // namespace rm
