/*
 * Builds each page from the shell and installs it there: sites, configuration, then records.
 */
#include "app/install_window_pages.h"

#include "app/windows/shell_services.h"
#include "config/config_page.h"
#include "records/records_page.h"
#include "sites/sites_page.h"

namespace rm {

void installWindowPages(ShellServices &shell)
{
    shell.installSitesPage(createSitesPage(shell));
    shell.installConfigPage(createConfigPage(shell));
    shell.installRecordsPage(createRecordsPage(shell));
}

} // namespace rm
