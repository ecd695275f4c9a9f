/*
 * Builds the selection the engine reads when a site is chosen, and searches the recorded log.
 */
#include "recording_window.h"

namespace rm::test {

void RecordingWindow::selectSite(const QString &name, const QString &devNum)
{
    site = CurDevInfoRecord{};
    site.DevName = name;
    site.DevNum = devNum;
    site.UnitName = name;
    // The site number is read as hex, so "12345678" becomes 0x12345678. Text that is not hex gives
    // 0.
    siteNumberValue = devNum.toUInt(nullptr, 16);
    deviceNumberValue = 0;
}

bool RecordingWindow::logContains(const QString &needle) const
{
    for (const QString &line : log) {
        if (line.contains(needle))
            return true;
    }
    return false;
}

} // namespace rm::test
