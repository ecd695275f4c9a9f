#pragma once
// Page 2 of the main window: the received reports; the maintenance commands of the menus.
// The program installs it into the main window (see app/install_window_pages.h).
//
// Thread: GUI thread only.

#include "app/windows/page_hooks.h"

#include <memory>

namespace rm {

class ShellServices;

std::unique_ptr<RecordsPageHooks> createRecordsPage(ShellServices &shell);

} // namespace rm
