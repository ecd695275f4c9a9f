#include "sites/sites_page.h"

namespace rm {

std::unique_ptr<SitesPageHooks> createSitesPage(ShellServices &shell)
{
    (void)shell;
    return std::make_unique<SitesPageHooks>();
}

} // namespace rm
