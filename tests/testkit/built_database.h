#pragma once
// The database the build made (the rm_database target: <bin>/Data/DataB_Monitor.db), which every
// test that needs a station database works on a copy of. Header only: any test program can use it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace rm::test {

inline QString builtDatabasePath()
{
    return QStringLiteral(RM_BIN_DIR "/Data/DataB_Monitor.db");
}

// Copies the built database to `target` (its folder made, a file there replaced), readable and
// writable by the owner only, as the station keeps it. ASSERT_TRUE(copyBuiltDatabase(path)), or
// the failure's message() where no assertion can be made.
inline ::testing::AssertionResult copyBuiltDatabase(const QString &target)
{
    const QString source = builtDatabasePath();
    if (!QFileInfo::exists(source))
        return ::testing::AssertionFailure()
               << source.toStdString() << " is missing: build the rm_database target first";
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return ::testing::AssertionFailure()
               << "cannot copy " << source.toStdString() << " to " << target.toStdString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ::testing::AssertionSuccess();
}

} // namespace rm::test
