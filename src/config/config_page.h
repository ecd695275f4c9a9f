#pragma once
// Page 1 of the main window: the device tree, the parameter pages and the command panels.
// The program installs it into the main window (see app/install_window_pages.h).
//
// Thread: GUI thread only.

#include "app/windows/page_hooks.h"

#include <memory>

namespace rm {

class ShellServices;

std::unique_ptr<ConfigPageHooks> createConfigPage(ShellServices &shell);

} // namespace rm
