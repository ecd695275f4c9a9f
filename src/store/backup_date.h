#pragma once
// Config.ini in the data folder: section SystemConfig, key backupDate, the date of the last
// successful backup as an ISO date (yyyy-MM-dd), so it reads the same in every locale.

#include <QDate>
#include <QString>

#include <optional>

namespace rm {

// Writes `date` into the settings file at `configPath` (created when missing; other keys kept).
// The reason when the file cannot be written.
std::optional<QString> recordBackupDate(const QString &configPath, const QDate &date);

// The recorded date; invalid when none is recorded.
QDate recordedBackupDate(const QString &configPath);

} // namespace rm
