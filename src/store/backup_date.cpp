/*
 * Stores and reads the date of the last backup as one INI key through QSettings. The write is
 * synced at once so that a failure can be reported; reading needs no check, because a missing or
 * malformed value simply gives an invalid date.
 */
#include "store/backup_date.h"

#include <QDir>
#include <QSettings>

namespace rm {

namespace {

const QString BackupDateKey = QStringLiteral("SystemConfig/backupDate");

} // namespace

std::optional<QString> recordBackupDate(const QString &configPath, const QDate &date)
{
    QSettings settings(configPath, QSettings::IniFormat);
    settings.setValue(BackupDateKey, date.toString(Qt::ISODate));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("%1 cannot be written.").arg(QDir::toNativeSeparators(configPath));
    return std::nullopt;
}

QDate recordedBackupDate(const QString &configPath)
{
    const QSettings settings(configPath, QSettings::IniFormat);
    // A missing key reads as empty text, which parses to an invalid QDate.
    return QDate::fromString(settings.value(BackupDateKey).toString(), Qt::ISODate);
}

} // namespace rm
