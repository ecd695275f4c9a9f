/*
 * Prepares each test's database. SetUp makes sure a Qt core application exists, copies the built
 * database into the test's own temporary folder, and opens that copy, stopping the test if any
 * step fails. TearDown closes the database by releasing the connection.
 */
#include "store_fixture.h"

#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rm::test {

void StoreTest::SetUp()
{
    ensureCoreApp();
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(copyBuiltDatabase(databasePath()));
    auto opened = Database::open(databasePath());
    ASSERT_TRUE(opened.ok()) << opened.error().text.toStdString();
    m_database = std::move(opened).value();
}

void StoreTest::TearDown()
{
    m_database.reset();
}

QString StoreTest::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
}

QVariant StoreTest::scalar(const QString &sql, const QVariantList &bindings)
{
    auto rows = m_database->exec(sql, bindings);
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": "
                           << (rows ? std::string() : rows.error().text.toStdString());
    // A failed query or an empty result gives an invalid QVariant; the failure has already been
    // recorded above.
    if (!rows || rows->isEmpty())
        return {};
    return rows->at(0).value(0);
}

} // namespace rm::test
