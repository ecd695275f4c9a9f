#pragma once
// Page 0 of the main window: the site map and the site editor.
// The program installs it into the main window (see app/install_window_pages.h).
//
// Thread: GUI thread only.

#include "app/windows/page_hooks.h"

#include <memory>

namespace rm {

class ShellServices;

std::unique_ptr<SitesPageHooks> createSitesPage(ShellServices &shell);

} // namespace rm
