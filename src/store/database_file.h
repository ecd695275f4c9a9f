#pragma once
// Checks that a file is a database of this station before anything opens it: the station never
// creates a database, and must not take some other file for one (a missing file, a file of
// another program, a database of another schema version).

#include <QString>

#include <optional>

namespace rm {

// Reads the first 100 bytes of `path` (the SQLite header) and nothing else. std::nullopt when the
// file exists, is readable and is an SQLite database with our application id and schema
// version; otherwise a one-line reason naming the file, fit to be shown to the user.
std::optional<QString> checkDatabaseFile(const QString &path);

} // namespace rm
