#include "records/records_page.h"

namespace rm {

std::unique_ptr<RecordsPageHooks> createRecordsPage(ShellServices &shell)
{
    (void)shell;
    return std::make_unique<RecordsPageHooks>();
}

} // namespace rm
