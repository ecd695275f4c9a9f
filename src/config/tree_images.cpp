/*
 * Draws the device tree's icons with QPainter onto transparent pictures 16 units square, backed by
 * 32 x 32 pixels: two labelled switch discs, a lamp with a radial gradient and a gear with a hole.
 * makeTreePicture picks the drawing by enumerator and falls back to a blank canvas.
 */
#include "config/tree_images.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>


namespace rm {

namespace {

constexpr int Size = 16;
// Drawn at twice the size for a smooth edge on screens with a device pixel ratio of 2.
constexpr qreal Ratio = 2.0;

QPixmap canvas()
{
    // 32 x 32 pixels; with the device pixel ratio set, painters draw in 16 x 16 logical
    // coordinates.
    QPixmap pixmap(int(Size * Ratio), int(Size * Ratio));
    pixmap.setDevicePixelRatio(Ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap switchPicture(const QColor &fill, const char *label)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1.0));
    p.setBrush(fill);
    // The half-unit inset keeps the one-unit outline inside the canvas.
    p.drawEllipse(QRectF(0.5, 0.5, Size - 1, Size - 1));
    QFont font(QStringLiteral("Sans"));
    // The second letter tells the labels apart: "ON" gets 7 pixels, the wider "OFF" 6.
    font.setPixelSize(label[1] == 'N' ? 7 : 6);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, Size, Size), Qt::AlignCenter, QString::fromLatin1(label));
    return pixmap;
}

QPixmap lampPicture()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient is centred up and left of the disc's centre (8, 8), so that side is lit.
    QRadialGradient glow(QPointF(6, 6), 9);
    glow.setColorAt(0, QColor(255, 150, 150));
    glow.setColorAt(1, QColor(210, 0, 0));
    p.setPen(QPen(QColor(120, 0, 0), 1.0));
    p.setBrush(glow);
    p.drawEllipse(QRectF(1.5, 1.5, Size - 3, Size - 3));
    return pixmap;
}

QPixmap gearPicture()
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(Size / 2.0, Size / 2.0);
    QPainterPath gear;
    constexpr int Teeth = 8;
    // Sixteen arcs alternate between radius 7.5 for a tooth and 5.5 for a gap, each spanning pi/8
    // around i * pi/8; i = 0, for example, runs from -11.25 to 11.25 degrees.
    for (int i = 0; i < Teeth * 2; ++i) {
        const qreal radius = i % 2 == 0 ? 7.5 : 5.5;
        const qreal angle = (i - 0.5) * M_PI / Teeth;
        const qreal angle2 = (i + 0.5) * M_PI / Teeth;
        const QPointF a = centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        const QPointF b = centre + QPointF(radius * qCos(angle2), radius * qSin(angle2));
        if (i == 0)
            gear.moveTo(a);
        else
            gear.lineTo(a);
        gear.lineTo(b);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, 2.2, 2.2);
    // Odd-even filling leaves the inner circle as a hole through the gear.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(QColor(20, 50, 140), 0.8));
    p.setBrush(QColor(50, 100, 220));
    p.drawPath(gear);
    return pixmap;
}

} // namespace

QPixmap makeTreePicture(TreePicture picture)
{
    switch (picture) {
    case TreePicture::SwitchOff: return switchPicture(QColor(150, 150, 150), "OFF");
    case TreePicture::SwitchOn: return switchPicture(QColor(0, 166, 0), "ON");
    case TreePicture::AlarmLamp: return lampPicture();
    case TreePicture::Gear: return gearPicture();
    }
    // Reached only for a value outside the four enumerators: a blank transparent picture.
    return canvas();
}

} // namespace rm
