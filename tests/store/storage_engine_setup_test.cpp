// The engine's process-wide settings, made as main() makes them: before any database is opened.
// A savepoint's copies of the pages it changes then stay in memory up to 1 MiB, where the
// engine's default sends everything beyond 64 KiB to a temporary file.

#include "support/store_fixture.h"

#include "store/storage_engine_setup.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace rm::test {
namespace {

// Before main(), as the station does at its start: no database is open yet.
const bool g_engineSetUp = setUpStorageEngine();

// Open files of this process that are the engine's temporary files (unlinked, named etilqs_*).
int temporaryFilesOpen()
{
    int found = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(descriptors.filePath(entry)).contains(QLatin1String("etilqs_")))
            ++found;
    }
    return found;
}

using StorageEngineSetupTest = StoreTest;

TEST_F(StorageEngineSetupTest, savepointCopiesStayInMemory)
{
    ASSERT_TRUE(g_engineSetUp);
    EXPECT_FALSE(setUpStorageEngine()) << "once the engine runs, its settings stay";

    // Some 400 KiB of pages that exist before the transaction, then all of them changed inside a
    // savepoint of a transaction, as a frame's writes are inside its batch.
    ASSERT_TRUE(db().exec(QStringLiteral("create table Filler (x blob)")).ok());
    {
        Transaction fill(db());
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(db().exec(QStringLiteral("insert into Filler values (randomblob(4000))")).ok());
        ASSERT_FALSE(fill.commit());
    }
    Transaction batch(db());
    Transaction frame(db());
    ASSERT_TRUE(frame.isActive());
    auto changed = db().exec(QStringLiteral("update Filler set x = zeroblob(4000)"));
    ASSERT_TRUE(changed.ok()) << changed.error().text.toStdString();
    EXPECT_EQ(changed->rowsAffected, 100);
    EXPECT_EQ(temporaryFilesOpen(), 0);
    frame.rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Filler where x = zeroblob(4000)")).toInt(), 0);
}

} // namespace
} // namespace rm::test
