// Compaction at start: the file is rewritten in place through DataB_Monitor.db1 with all its
// rows, and any failure leaves the database exactly as it was and says why.

#include "support/qstring_print.h"
#include "support/store_fixture.h"

#include "store/compaction.h"
#include "store/database.h"
#include "store/station_database.h"
#include "store/transaction.h"

#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace rm {
namespace {

// An unreadable file gives an empty array, so a missing file and an empty one compare equal.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper; the failure is still recorded, but
// the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CompactionTest : public ::testing::Test
{
protected:
    // Each test works on its own copy of the built database at Data/DataB_Monitor.db under a fresh
    // temporary folder.
    void SetUp() override
    {
        test::ensureCoreApp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::copyBuiltDatabase(path()));
    }
    QString path() const { return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db")); }
    // The database path with "1" appended, DataB_Monitor.db1, the name compaction writes through.
    QString leftover() const { return path() + QStringLiteral("1"); }

    // Adds report rows, then deletes most of them, so that the file holds free pages.
    void fillAndThin(Database &database, int rows)
    {
        // All the inserts and the delete commit as one transaction; commit returns nullopt when
        // there is no error.
        Transaction scope(database);
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(database
                            .exec(QStringLiteral("insert into AutoReportLog (DevName, AlarmItem, ReportTime) "
                                                 "values (?, ?, '2024-05-01 08:00:00')"),
                                  {QStringLiteral("site %1").arg(i), QString(200, u'x')})
                            .ok());
        }
        // Only reports whose ReportId is a multiple of ten stay: of 2000 rows, 200 remain, the
        // count the test checks after compaction.
        ASSERT_TRUE(database.exec(QStringLiteral("delete from AutoReportLog where ReportId % 10 <> 0")).ok());
        ASSERT_EQ(scope.commit(), std::nullopt);
    }

    QTemporaryDir m_dir;
};

// The connection is opened in an inner scope so it is closed before compaction, which refuses a
// database still open; the stale leftover shows compaction removes it instead of failing on it.
TEST_F(CompactionTest, compactsInPlaceKeepingEveryRowAndRemovingTheLeftover)
{
    {
        auto database = Database::open(path());
        ASSERT_TRUE(database.ok());
        fillAndThin(*database.value(), 2000);
    }
    writeFile(leftover(), "half-written copy of an interrupted compaction");
    const qint64 before = QFileInfo(path()).size();

    EXPECT_EQ(compactDatabase(path()), std::nullopt);

    EXPECT_FALSE(QFileInfo::exists(leftover()));
    // A smaller file shows the free pages left by the deletions were dropped.
    EXPECT_LT(QFileInfo(path()).size(), before);
    auto database = Database::open(path());
    ASSERT_TRUE(database.ok()) << database.error().text.toStdString();
    // Other tables are counted too, against the built database's rows, and ReportId 10 is still
    // "site 9" (the tenth insert, i = 9), so rows keep their ids through the rewrite.
    auto counts = database.value()->exec(QStringLiteral(
        "select (select count(*) from AutoReportLog), (select count(*) from Tab_NearAllParam), "
        "(select count(*) from Tab_FarAllParam), (select count(*) from Tab_User), "
        "(select min(DevName) from AutoReportLog where ReportId = 10)"));
    ASSERT_TRUE(counts.ok());
    EXPECT_EQ(counts->at(0).values(), (QVariantList{200, 113, 57, 1, QStringLiteral("site 9")}));
}

TEST_F(CompactionTest, theCompactedFileKeepsTheDatabasesPermissions)
{
    // The file holds password hashes: a private database must stay private after the rewrite.
    for (const QFileDevice::Permissions permissions :
         {QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner),
          QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)}) {
        ASSERT_TRUE(QFile::setPermissions(path(), permissions));
        EXPECT_EQ(compactDatabase(path()), std::nullopt);
        // QFile::permissions also reports the ReadUser and WriteUser bits for the current user,
        // which were not part of the set value, so they are masked off before comparing.
        EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), permissions);
    }
}

// openStationDatabase compacts before opening; an empty compactionWarning means compaction
// succeeded, and the stale leftover is removed on the way.
TEST_F(CompactionTest, startUpCompactsThenOpens)
{
    writeFile(leftover(), "leftover");
    OpenedDatabase opened = openStationDatabase(path());
    ASSERT_NE(opened.database, nullptr) << opened.error.toStdString();
    EXPECT_TRUE(opened.compactionWarning.isEmpty()) << opened.compactionWarning.toStdString();
    EXPECT_FALSE(QFileInfo::exists(leftover()));
}

// Each failure: a warning with the reason, the database file byte for byte as it was, and no
// .db1 of the failed attempt.
TEST_F(CompactionTest, aFailedCompactionLeavesTheFileUntouchedAndWarns)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        const char *reason;   // part of the warning
        bool leftoverRemains; // the obstacle itself is not ours to remove
    };
    const Case cases[] = {
        {"not a database",
         [&] {
             // Starts with the 16-byte SQLite magic string and then 4000 filler bytes, so the file
             // looks like SQLite by its first bytes but is not a usable database.
             writeFile(path(), QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4000, 'z'));
         },
         "not a database", false},
        {"leftover that cannot be deleted",
         [&] {
             // A folder with a file in it, under the leftover's name, cannot be deleted as a file;
             // compaction must give up and leave it in place.
             QDir().mkpath(leftover());
             writeFile(leftover() + QStringLiteral("/keep"), "x");
         },
         "cannot be deleted", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy and no leftover, whether the previous case left a
        // file or a folder.
        QDir(leftover()).removeRecursively();
        QFile::remove(leftover());
        ASSERT_TRUE(test::copyBuiltDatabase(path()));
        c.arrange();
        const QByteArray before = contentOf(path());

        const auto warning = compactDatabase(path());
        ASSERT_TRUE(warning.has_value());
        EXPECT_TRUE(warning->contains(QLatin1StringView(c.reason))) << warning->toStdString();
        // The warning names the database by its native path.
        EXPECT_TRUE(warning->contains(QDir::toNativeSeparators(path()))) << warning->toStdString();
        EXPECT_EQ(contentOf(path()), before);
        EXPECT_EQ(QFileInfo::exists(leftover()), c.leftoverRemains);
    }
}

// Even after a failed compaction, openStationDatabase opens the uncompacted file and it stays
// readable: the built database holds one user.
TEST_F(CompactionTest, startUpGoesOnWithTheUncompactedFileAfterAWarning)
{
    QDir().mkpath(leftover());
    writeFile(leftover() + QStringLiteral("/keep"), "x");

    OpenedDatabase opened = openStationDatabase(path());
    EXPECT_FALSE(opened.compactionWarning.isEmpty());
    ASSERT_NE(opened.database, nullptr) << opened.error.toStdString();
    auto users = opened.database->exec(QStringLiteral("select count(*) from Tab_User"));
    ASSERT_TRUE(users.ok());
    EXPECT_EQ(users->at(0).value(0).toInt(), 1);
}

// A database another connection has open is not replaced: that connection's writes would go to
// the old file and be lost.
TEST_F(CompactionTest, aDatabaseInUseIsNotReplaced)
{
    // This connection stays open during compactDatabase, which must notice it and refuse.
    auto database = Database::open(path());
    ASSERT_TRUE(database.ok());
    ASSERT_TRUE(database.value()
                    ->exec(QStringLiteral("insert into Tab_User (UserName, PopeName, UserPsw) "
                                          "values ('op', 'Operator', 'x')"))
                    .ok());
    const auto warning = compactDatabase(path());
    ASSERT_TRUE(warning.has_value());
    EXPECT_TRUE(warning->contains(QLatin1StringView("in use"))) << warning->toStdString();
    // After the refusal no .db1 is left behind.
    EXPECT_FALSE(QFileInfo::exists(leftover()));

    // The open connection still writes to the one file there is.
    ASSERT_TRUE(database.value()
                    ->exec(QStringLiteral("insert into Tab_User (UserName, PopeName, UserPsw) "
                                          "values ('op2', 'Operator', 'x')"))
                    .ok());
    // The connection is closed before reopening; three users means the built one plus both
    // inserts, so both writes reached the same file.
    database.value().reset();
    auto reopened = Database::open(path());
    ASSERT_TRUE(reopened.ok());
    auto users = reopened.value()->exec(QStringLiteral("select count(*) from Tab_User"));
    ASSERT_TRUE(users.ok());
    EXPECT_EQ(users->at(0).value(0).toInt(), 3);
}

} // namespace
} // namespace rm
