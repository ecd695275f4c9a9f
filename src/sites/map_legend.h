#pragma once
// The legend strip above the site map (RzPanel1, 36 pixels high): "Icons:" and the three lamps
// with their captions, in the colours the map's dots use.
//
// Thread: GUI thread only.

class QWidget;

namespace rm {

QWidget *createMapLegend(QWidget *parent);

} // namespace rm
