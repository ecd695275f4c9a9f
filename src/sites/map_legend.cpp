/*
 * Builds the legend strip as a fixed-height frame holding one horizontal row: an "Icons:" label
 * and three lamp-and-caption pairs. A stretch at the end keeps them packed to the left.
 */
#include "sites/map_legend.h"

#include "sites/site_map_state.h"
#include "sites/status_lamp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace rm {

QWidget *createMapLegend(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("RzPanel1"));
    panel->setFixedHeight(36);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Icons:"), panel));

    // Each lamp is a label showing the lamp pixmap in the given colour, set 10 pixels after the
    // previous item and followed by its caption.
    const auto addLamp = [&](const QColor &colour, const QString &text) {
        auto *lamp = new QLabel(panel);
        lamp->setPixmap(statusLampPixmap(colour));
        layout->addSpacing(10);
        layout->addWidget(lamp);
        layout->addWidget(new QLabel(text, panel));
    };
    addLamp(AlarmDotColour, QStringLiteral("Alarm"));
    addLamp(NormalDotColour, QStringLiteral("Normal"));
    // The grey of a site the network link has lost: the button shadow colour, as on the map.
    addLamp(panel->palette().color(QPalette::Dark), QStringLiteral("Ethernet disconnect"));
    // The stretch takes up all the spare width, so the items keep their size when the strip
    // widens.
    layout->addStretch(1);
    return panel;
}

} // namespace rm
