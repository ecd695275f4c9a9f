#pragma once
// ImageList2: the 16 x 16 pictures of the device tree, drawn once: 0 a grey circular switch
// marked OFF, 1 a green circular switch marked ON, 2 a red circular lamp, 3 a blue gear.

#include <QPixmap>

namespace rm {

enum class TreePicture { SwitchOff = 0, SwitchOn = 1, AlarmLamp = 2, Gear = 3 };

// A new picture; the tree draws its four once and keeps them (pixmaps live no longer than the
// application object).
QPixmap makeTreePicture(TreePicture picture);

} // namespace rm
