#pragma once
// The names of backup files: always ending in ".bak", whatever the operator typed, and found
// in the backup folder by that ending.

#include <QString>

namespace rm {

inline constexpr char BackupSuffix[] = ".bak";

// The one filter of the backup and recovery file dialogs: shown as ".bak", matching "*.bak".
QString backupFileFilter();

// The chosen path with ".bak" added unless its last four characters already read ".bak" in any
// letter case ("daily" -> "daily.bak", "daily.BAK" stays).
QString withBackupSuffix(const QString &chosenPath);

// Whether `folder` holds at least one file whose name ends in ".bak" (any letter case).
bool folderHoldsBackups(const QString &folder);

} // namespace rm
