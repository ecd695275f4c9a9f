// The data folder rule, on explicit paths: the --data-dir folder, the executable's folder when it
// holds Data/, else the user's XDG data folder, made and filled from the shipped database once.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/data_folder.h"

#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace rm {
namespace {

class DataFolderTest : public ::testing::Test
{
protected:
    // Builds the bin, home, xdg and given folders and puts a shipped database in
    // share/repeater-monitor, beside bin, where shippedDatabasePath looks when bin holds no Data/.
    void SetUp() override
    {
        test::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(path("bin"));
        QDir().mkpath(path("home"));
        QDir().mkpath(path("xdg"));
        QDir().mkpath(path("given"));
        ASSERT_TRUE(test::copyBuiltDatabase(path("share/repeater-monitor/DataB_Monitor.db")));
    }
    // cleanPath keeps expected paths in a normal form, so string comparisons with the returned
    // paths do not depend on dot segments or doubled separators.
    QString path(const char *relative) const
    {
        return QDir::cleanPath(m_dir.filePath(QString::fromUtf8(relative)));
    }

    // No --data-dir and an absolute xdgDataHome: left unchanged, the rule reaches the XDG folder,
    // as in the third case.
    DataFolderInputs inputs() const
    {
        DataFolderInputs in;
        in.executableDir = path("bin");
        in.homeDir = path("home");
        in.xdgDataHome = path("xdg");
        in.shippedDatabase = shippedDatabasePath(in.executableDir);
        return in;
    }

    QTemporaryDir m_dir;
};

TEST_F(DataFolderTest, shippedDatabaseIsBesideTheProgramOrInTheInstalledShareFolder)
{
    EXPECT_EQ(shippedDatabasePath(path("bin")), path("share/repeater-monitor/DataB_Monitor.db"));
    ASSERT_TRUE(test::copyBuiltDatabase(path("bin/Data/DataB_Monitor.db")));
    // Once bin/Data/DataB_Monitor.db exists it is preferred over the share folder.
    EXPECT_EQ(shippedDatabasePath(path("bin")), path("bin/Data/DataB_Monitor.db"));
}

TEST_F(DataFolderTest, theRuleChoosesTheFirstFolderThatApplies)
{
    struct Case
    {
        const char *what;
        std::function<void(DataFolderInputs &)> arrange;
        const char *expectedRoot;
        bool created;
    };
    const Case cases[] = {
        {"--data-dir wins",
         [&](DataFolderInputs &in) {
             in.dataDirOption = path("given");
             // bin/Data is made too, so the case shows the option wins over the program's folder.
             QDir().mkpath(path("bin/Data"));
         },
         "given", false},
        {"the program's folder when it holds Data/",
         [&](DataFolderInputs &in) {
             QDir().mkpath(path("bin/Data"));
             (void)in;
         },
         "bin", false},
        {"XDG_DATA_HOME", [](DataFolderInputs &) {}, "xdg/repeater-monitor", true},
        {"~/.local/share without XDG_DATA_HOME", [](DataFolderInputs &in) { in.xdgDataHome.clear(); },
         "home/.local/share/repeater-monitor", true},
        {"a relative XDG_DATA_HOME is ignored",
         [](DataFolderInputs &in) { in.xdgDataHome = QStringLiteral("rel"); },
         "home/.local/share/repeater-monitor", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The folders are shared by all cases, so what earlier cases made is removed first; a
        // bin/Data left behind would make every later case pick bin.
        QDir(path("bin/Data")).removeRecursively();
        QDir(path("xdg/repeater-monitor")).removeRecursively();
        QDir(path("home/.local")).removeRecursively();

        DataFolderInputs in = inputs();
        c.arrange(in);
        const DataFolder folder = resolveDataFolder(in);
        ASSERT_TRUE(folder.ok()) << folder.error.toStdString();
        EXPECT_EQ(folder.root, path(c.expectedRoot));
        EXPECT_EQ(folder.created, c.created);
        // A newly made folder gets a BackUp folder and a byte-for-byte, owner-writable copy of the
        // shipped database, with no .part file left over from the copy.
        if (c.created) {
            EXPECT_TRUE(QFileInfo(folder.backupFolder()).isDir());
            QFile shipped(path("share/repeater-monitor/DataB_Monitor.db"));
            QFile copy(folder.databasePath());
            ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), shipped.readAll());
            EXPECT_TRUE(copy.permissions().testFlag(QFileDevice::WriteOwner));
            EXPECT_FALSE(QFileInfo::exists(folder.databasePath() + QStringLiteral(".part")));
        }
    }
}

TEST_F(DataFolderTest, anExistingUserFolderKeepsItsDatabase)
{
    // The first call makes the folder; the appended bytes mark that copy, so a second copy from
    // the shipped database would show up as a difference.
    const DataFolder first = resolveDataFolder(inputs());
    ASSERT_TRUE(first.ok() && first.created);
    {
        QFile file(first.databasePath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("user data");
    }
    const QByteArray mine = [&] {
        QFile file(first.databasePath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    const DataFolder second = resolveDataFolder(inputs());
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.created);
    QFile file(second.databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), mine);
}

TEST_F(DataFolderTest, failuresAreClearAndLeaveNoDatabase)
{
    // A --data-dir that does not exist is an error naming the path, and nothing is created for it.
    DataFolderInputs missingOption = inputs();
    missingOption.dataDirOption = path("no/such/folder");
    const DataFolder noOption = resolveDataFolder(missingOption);
    EXPECT_FALSE(noOption.ok());
    EXPECT_TRUE(noOption.error.contains(path("no/such/folder"))) << noOption.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("no")));

    // With no shipped database there is nothing to fill a new folder with: the error names the
    // missing file and no database is placed in the XDG folder.
    DataFolderInputs noShipped = inputs();
    noShipped.shippedDatabase = path("nowhere/DataB_Monitor.db");
    const DataFolder unshipped = resolveDataFolder(noShipped);
    EXPECT_FALSE(unshipped.ok());
    EXPECT_TRUE(unshipped.error.contains(path("nowhere/DataB_Monitor.db"))) << unshipped.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("xdg/repeater-monitor/Data/DataB_Monitor.db")));
}

TEST_F(DataFolderTest, pathsInsideTheFolder)
{
    // The paths come from root alone; no file needs to exist.
    DataFolder folder;
    folder.root = QStringLiteral("/srv/station");
    EXPECT_EQ(folder.databasePath(), QStringLiteral("/srv/station/Data/DataB_Monitor.db"));
    EXPECT_EQ(folder.configPath(), QStringLiteral("/srv/station/Data/Config.ini"));
    EXPECT_EQ(folder.backupFolder(), QStringLiteral("/srv/station/BackUp"));
}

} // namespace
} // namespace rm
