#include "sites/status_lamp.h"

#include <QPainter>
#include <QPen>

namespace rm {

void drawStatusLamp(QPainter &painter, const QRect &rect, const std::optional<QColor> &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    // The outline's pen is centred on the edge: keep it inside the rectangle.
    painter.drawEllipse(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.restore();
}

QPixmap statusLampPixmap(const std::optional<QColor> &fill)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawStatusLamp(painter, QRect(0, 0, 15, 15), fill);
    return pixmap;
}

} // namespace rm
