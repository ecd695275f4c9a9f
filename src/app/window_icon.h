#pragma once
// The station's icon (data/icons: our own drawing, in the PNG sizes rendered from its SVG), built
// into the program as a Qt resource. main() makes it the icon of every window; the desktop entry
// shows the same drawing from the installed icon theme.
// Thread: GUI thread, after the QApplication exists.

#include <QIcon>

namespace rm {

QIcon stationIcon();

} // namespace rm
