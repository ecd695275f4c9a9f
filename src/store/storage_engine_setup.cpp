#include "store/storage_engine_setup.h"

#include "store/engine_memory.h"

#include <sqlite3.h>

namespace rm {

namespace {

constexpr int SavepointMemoryBytes = 1024 * 1024;

} // namespace

bool setUpStorageEngine()
{
    // Both fail (SQLITE_MISUSE, nothing changed) once the engine has started.
    const bool spill = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, SavepointMemoryBytes) == SQLITE_OK;
    const bool statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    const bool memory = !engineMemoryInstalledByThisBuild() ||
                        sqlite3_config(SQLITE_CONFIG_MALLOC, &engineMemoryMethods()) == SQLITE_OK;
    return spill && statistics && memory;
}

} // namespace rm
