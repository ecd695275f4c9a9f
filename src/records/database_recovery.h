#pragma once
// "Database recovery" (Ctrl+R): the database replaced by a backup from the backup folder while
// the station runs.
//
//  1. No "*.bak" in the backup folder: nothing but Load first site.
//  2. The operator picks a backup (open dialog in the backup folder); cancelling ends here.
//  3. A worker copies it beside the database and checks the copy (a database of ours in this
//     schema version, whole by the engine's integrity check); a modal wait shows meanwhile and
//     the station keeps answering. A copy that fails the check: "Database recovery failed: "
//     and why; the database is not touched.
//  4. In one go on the GUI thread (no frame is handled in between): every page closes its own
//     readers, the station's connection closes (so no log is left), the old file is kept as
//     BackUp/before-restore-<yyyyMMdd-HHmmss>.bak, the copy is renamed in and the same Database
//     reopens it (or the old file returns); the pages reopen their readers. Frames that arrived
//     meanwhile wait in the links and are stored in the restored database.
//  5. Every unit "Disconnected", then "Connected" again for the network peers the links track
//     now; "数据库恢复成功!" once the restored database is open.
//  6. Whatever happened: Load first site and the alarm page back to its full list.
//
// Thread: GUI thread; the copy and its check on a worker.

#include <QDateTime>
#include <QString>

#include <optional>

namespace rm {

class ShellServices;

inline const QString RecoveryCaption = QStringLiteral("Database recovery");
inline const QString EmptyFileNameText = QStringLiteral("文件名称不能为空!");
inline const QString RecoverySuccessText = QStringLiteral("数据库恢复成功!");
inline const QString RecoveryFailedPrefix = QStringLiteral("Database recovery failed: ");

// Steps 3 to 5 for the chosen `backupPath`, without the file dialog and Load first site: the
// reason when the database was not replaced (already shown to the operator).
std::optional<QString> restoreDatabaseFrom(ShellServices &shell, const QString &backupPath);

} // namespace rm
