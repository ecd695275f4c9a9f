#pragma once
// "Help": the HTML manual, help/index.html beside the program (in a build tree or a portable
// copy) or share/repeater-monitor/help/index.html under the installation prefix, opened with the
// desktop's handler for local files. A missing manual is a warning that names where it was
// looked for.

#include <QString>

namespace rm {

class ShellServices;

// The manual for a program in `executableDir`: the first of the two places that holds it, or
// the first place when neither does.
QString helpManualPath(const QString &executableDir);

// Opens the manual at `path`, or warns.
void openHelpManualAt(ShellServices &shell, const QString &path);

} // namespace rm
