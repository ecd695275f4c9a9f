#include "config/config_page.h"

namespace rm {

std::unique_ptr<ConfigPageHooks> createConfigPage(ShellServices &shell)
{
    (void)shell;
    return std::make_unique<ConfigPageHooks>();
}

} // namespace rm
