// The windows' icon is the drawing the package installs for the desktop: every size of
// data/icons is built into the program.

#include "app/window_icon.h"

#include "testkit/gui_app.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace rm {
namespace {

TEST(WindowIcon, holdsEverySizeOfTheInstalledDrawing)
{
    test::ensureGuiApp();
    const QIcon icon = stationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage installed =
            QImage(QStringLiteral(RM_SOURCE_DIR "/data/icons/repeater-monitor-%1.png").arg(size))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(installed.isNull()) << size;
        EXPECT_EQ(installed.size(), QSize(size, size)) << size;
        EXPECT_EQ(shown, installed) << size;
    }
}

} // namespace
} // namespace rm
