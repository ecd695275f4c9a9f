#pragma once
// Where the station keeps its data: the folder holding Data/DataB_Monitor.db, Data/Config.ini
// and BackUp/. Chosen once at start:
//   1. the folder given with --data-dir, as it is (never created or filled);
//   2. else the folder of the executable when it holds Data/ (a build tree, a portable copy);
//   3. else $XDG_DATA_HOME/repeater-monitor ($XDG_DATA_HOME defaults to ~/.local/share), made on
//      first use with Data/ and BackUp/ and a copy of the shipped database.
// The shipped database lies in Data/ beside the executable in a build tree, or in
// <prefix>/share/repeater-monitor/ when installed under <prefix>/bin.

#include <QString>

namespace rm {

inline constexpr char DataFolderName[] = "Data";
inline constexpr char BackupFolderName[] = "BackUp";
inline constexpr char DatabaseFileName[] = "DataB_Monitor.db";
inline constexpr char ConfigFileName[] = "Config.ini";
inline constexpr char UserDataFolderName[] = "repeater-monitor";

// Everything the choice depends on, passed in so that it can be tested with explicit paths.
struct DataFolderInputs
{
    QString dataDirOption;   // the --data-dir value; empty when not given
    QString executableDir;   // the folder of the running program
    QString xdgDataHome;     // $XDG_DATA_HOME; empty when unset
    QString homeDir;         // the user's home folder
    QString shippedDatabase; // the database a new folder is filled with
};

// The inputs of the running process: QCoreApplication's executable folder, the environment and
// shippedDatabasePath(). Needs a QCoreApplication.
DataFolderInputs dataFolderInputs(const QString &dataDirOption);

// The shipped database for a program in `executableDir`: Data/DataB_Monitor.db beside it if that
// exists, else ../share/repeater-monitor/DataB_Monitor.db (which may not exist either).
QString shippedDatabasePath(const QString &executableDir);

struct DataFolder
{
    QString root;         // absolute; empty when `error` is set
    bool created = false; // made and filled with the shipped database just now
    QString error;        // why no data folder could be had, fit to be shown

    bool ok() const { return error.isEmpty(); }
    QString databasePath() const; // root/Data/DataB_Monitor.db
    QString configPath() const;   // root/Data/Config.ini
    QString backupFolder() const; // root/BackUp
};

// The data folder whose database is `databasePath` (root/Data/DataB_Monitor.db): what the
// windows, given only the open database, use to find Config.ini and BackUp/.
DataFolder dataFolderOfDatabase(const QString &databasePath);

// Applies the rule above. Filling a new folder copies the shipped database to a temporary file
// and renames it into place, so an interrupted first start never leaves a partial database.
DataFolder resolveDataFolder(const DataFolderInputs &inputs);

} // namespace rm
