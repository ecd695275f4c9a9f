#pragma once
// The database engine's memory, kept for reuse.
//
// The engine as the system ships it is built without its own small-block memory (no lookaside):
// every statement run takes tens of blocks from the C library and gives them back when it ends
// (the values of its registers, its cursors, the copies of a savepoint's pages). A received report
// runs some fifteen statements, and those blocks cost a tenth of the report's processor time in
// the C library's allocator. These methods keep freed small blocks in lists per size and per
// thread and hand them out again; larger blocks and anything beyond a small budget per thread go
// to the C library as before. A thread's lists return to the C library when it ends.
//
// Installed by setUpStorageEngine() (storage_engine_setup.h), before the engine starts. Builds with
// the address sanitizer leave the engine on the C library, so that it sees every block.

#include <sqlite3.h>

namespace rm {

// The methods (for sqlite3_config(SQLITE_CONFIG_MALLOC, ...)), for installing and for tests.
const sqlite3_mem_methods &engineMemoryMethods();

// Whether this build installs them (not under the address sanitizer).
bool engineMemoryInstalledByThisBuild();

} // namespace rm
