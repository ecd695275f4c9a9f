#include "records/backup_file_name.h"

#include <QDir>

namespace rm {

QString backupFileFilter()
{
    return QStringLiteral(".bak (*.bak)");
}

QString withBackupSuffix(const QString &chosenPath)
{
    const QLatin1StringView suffix(BackupSuffix);
    if (chosenPath.right(int(suffix.size())).toUpper() == suffix.toString().toUpper())
        return chosenPath;
    return chosenPath + suffix;
}

bool folderHoldsBackups(const QString &folder)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*") + QLatin1StringView(BackupSuffix)});
    dir.setFilter(QDir::Files | QDir::Hidden);
    // Name filters of QDir ignore letter case (as the file dialog's filter does).
    return !dir.entryList().isEmpty();
}

} // namespace rm
