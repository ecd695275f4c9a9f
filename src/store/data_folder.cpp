/*
 * Decides where the station's data lives and fills a new data folder. resolveDataFolder works only
 * from a DataFolderInputs snapshot, which dataFolderInputs gathers from the running process. It
 * tries the --data-dir value, then the executable's folder, then the XDG location, and only the
 * XDG case creates folders and installs the shipped database through installDatabase. The
 * DataFolder it returns holds either an absolute root, from which the path helpers derive every
 * file, or an error with an empty root.
 */
#include "store/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdio>

namespace rm {

namespace {

QString joined(const QString &folder, const char *name)
{
    return QDir(folder).filePath(QString::fromLatin1(name));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Copies `shipped` to `database` through a temporary file renamed into place; an error text on
// failure, with no partial file left.
QString installDatabase(const QString &shipped, const QString &database)
{
    if (!QFileInfo(shipped).isFile())
        return QStringLiteral("The shipped database %1 was not found.").arg(shown(shipped));
    // The temporary file sits beside the target, so the rename stays in one folder. A stale one
    // left by an interrupted start is removed first, because QFile::copy does not overwrite.
    const QString partial = database + QStringLiteral(".part");
    QFile::remove(partial);
    QFile source(shipped);
    if (!source.copy(partial)) {
        QFile::remove(partial);
        return QStringLiteral("The shipped database %1 cannot be copied to %2: %3")
            .arg(shown(shipped), shown(partial), source.errorString());
    }
    // An installed copy may be read-only; the user's copy must be writable by the user only.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The rename makes the complete copy appear at once; on failure only the partial file is
    // removed and the database path stays empty.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(database).constData()) != 0) {
        QFile::remove(partial);
        return QStringLiteral("The database %1 cannot be created.").arg(shown(database));
    }
    // An empty text means success.
    return {};
}

} // namespace

QString DataFolder::databasePath() const
{
    return joined(joined(root, DataFolderName), DatabaseFileName);
}

QString DataFolder::configPath() const
{
    return joined(joined(root, DataFolderName), ConfigFileName);
}

QString DataFolder::backupFolder() const
{
    return joined(root, BackupFolderName);
}

DataFolder dataFolderOfDatabase(const QString &databasePath)
{
    DataFolder folder;
    // The root is the parent of the database's folder: /r/Data/DataB_Monitor.db gives /r/Data/..,
    // which cleans to /r.
    folder.root = QDir::cleanPath(QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("..")));
    return folder;
}

QString shippedDatabasePath(const QString &executableDir)
{
    const QString beside = joined(joined(executableDir, DataFolderName), DatabaseFileName);
    if (QFileInfo(beside).isFile())
        return beside;
    // For /opt/rm/bin this gives /opt/rm/share/repeater-monitor/DataB_Monitor.db, unchecked for
    // existence.
    return QDir::cleanPath(QDir(executableDir).filePath(QStringLiteral("../share/repeater-monitor/")) +
                           QLatin1Char('/') + QString::fromLatin1(DatabaseFileName));
}

DataFolderInputs dataFolderInputs(const QString &dataDirOption)
{
    DataFolderInputs inputs;
    inputs.dataDirOption = dataDirOption;
    inputs.executableDir = QCoreApplication::applicationDirPath();
    inputs.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    inputs.homeDir = QDir::homePath();
    inputs.shippedDatabase = shippedDatabasePath(inputs.executableDir);
    return inputs;
}

DataFolder resolveDataFolder(const DataFolderInputs &inputs)
{
    DataFolder folder;

    // An explicit folder is only checked to be a directory: nothing is created in it and no
    // database is installed.
    if (!inputs.dataDirOption.isEmpty()) {
        const QFileInfo given(inputs.dataDirOption);
        if (!given.isDir()) {
            folder.error =
                QStringLiteral("The data folder %1 does not exist.").arg(shown(inputs.dataDirOption));
            return folder;
        }
        folder.root = given.absoluteFilePath();
        return folder;
    }

    // Used only when it already holds Data/; an empty executableDir skips this step.
    if (!inputs.executableDir.isEmpty() && QFileInfo(joined(inputs.executableDir, DataFolderName)).isDir()) {
        folder.root = QFileInfo(inputs.executableDir).absoluteFilePath();
        return folder;
    }

    // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
    QString base = inputs.xdgDataHome;
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        if (inputs.homeDir.isEmpty()) {
            folder.error = QStringLiteral("No data folder: neither $XDG_DATA_HOME nor a home folder is set.");
            return folder;
        }
        // With home /home/u and no usable XDG_DATA_HOME, the root becomes
        // /home/u/.local/share/repeater-monitor.
        base = QDir(inputs.homeDir).filePath(QStringLiteral(".local/share"));
    }
    const QString root = QDir::cleanPath(joined(base, UserDataFolderName));
    folder.root = root;

    QDir dir;
    // mkpath also succeeds for folders that already exist, so later starts pass here too.
    if (!dir.mkpath(joined(root, DataFolderName)) || !dir.mkpath(joined(root, BackupFolderName))) {
        folder.error = QStringLiteral("The data folder %1 cannot be created.").arg(shown(root));
        // On error the root is cleared, keeping an empty root and a false ok() together.
        folder.root.clear();
        return folder;
    }
    // The database is installed only when missing, so an existing user database is not
    // overwritten; created marks this first fill.
    if (!QFileInfo::exists(folder.databasePath())) {
        const QString failure = installDatabase(inputs.shippedDatabase, folder.databasePath());
        if (!failure.isEmpty()) {
            folder.error = failure;
            folder.root.clear();
            return folder;
        }
        folder.created = true;
    }
    return folder;
}

} // namespace rm
