/*
 * Makes a SitesPage on the shell, returned as caller-owned page hooks.
 */
#include "sites/sites_page.h"

#include "sites/site_map_page.h"

namespace rm {

std::unique_ptr<SitesPageHooks> createSitesPage(ShellServices &shell)
{
    return std::make_unique<SitesPage>(shell);
}

} // namespace rm
