#pragma once
// Compaction of the database file at every start, before the connection opens: the file is
// rewritten without free pages into `path` + "1" (DataB_Monitor.db1) with VACUUM INTO, which
// then replaces the database in one rename. A leftover .db1 of an interrupted compaction is
// deleted first.
//
// Nothing of the database is at risk: until the rename the original file is untouched, and the
// rename replaces it atomically with a complete, synced copy.

#include <QString>

#include <optional>

namespace rm {

// std::nullopt when the file was compacted. Otherwise a warning for the user carrying the
// engine's (or the file system's) own text; the database file is then as it was, no .db1 of
// this attempt remains, and the start goes on with the uncompacted file.
std::optional<QString> compactDatabase(const QString &path);

} // namespace rm
