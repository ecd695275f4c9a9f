#pragma once
// The one place where the program puts the page libraries into the main window, before its
// first show.
//
// Thread: GUI thread only.

namespace rm {

class ShellServices;

void installWindowPages(ShellServices &shell);

} // namespace rm
