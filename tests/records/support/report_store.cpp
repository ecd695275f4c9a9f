/*
 * Builds and seeds the records tests' database. SetUp ensures one QApplication exists, copies the
 * built database into the temporary folder and opens it. insertSequence makes rows that insertRows
 * writes through that connection in one transaction. reader() lazily opens a second connection,
 * which TearDown closes and unregisters before the main one is dropped.
 */
#include "report_store.h"

#include "store/file_connection.h"
#include "store/transaction.h"
#include "testkit/built_database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rm::test {

namespace {

QApplication &ensureApp()
{
    // Reuses an application made elsewhere, since a process holds only one.
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    // Kept static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "rm-records-test";
    static char *argv[] = {name, nullptr};
    // Never destroyed: Qt SQL's own statics go first at exit, and the application's end would
    // reach into them.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

} // namespace

QList<qint64> insertRows(Database &database, const QList<SeedRow> &rows)
{
    QList<qint64> ids;
    Transaction transaction(database);
    for (const SeedRow &row : rows) {
        auto done = database.exec(
            QStringLiteral("insert into AutoReportLog (DevName, DevNum, SubDevNum, ReportItem, "
                           "AlarmItem, AlarmStatus, ReportTime, selectFlag) values "
                           "(?, ?, ?, ?, ?, ?, ?, ?)"),
            {row.devName, row.devNum, row.subDevNum, row.reportItem, row.alarmItem,
             row.alarmStatus, row.reportTime, row.selectFlag});
        // A failed insert is reported but does not stop the loop, and its id is left out, so the
        // list can be shorter than `rows`.
        EXPECT_TRUE(done.ok()) << (done ? "" : done.error().text.toStdString());
        if (done)
            ids.append(done->lastInsertId.toLongLong());
    }
    // An empty optional from commit means it succeeded.
    EXPECT_FALSE(transaction.commit().has_value());
    return ids;
}

QList<qint64> insertSequence(Database &database, int count, const QDateTime &first, int sites)
{
    QList<SeedRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        SeedRow row;
        row.devName = QStringLiteral("Site %1").arg(i % sites);
        // The index modulo `sites` as eight upper-case hex digits: i=12, sites=10 gives
        // "00000002".
        row.devNum = QStringLiteral("%1").arg(i % sites, 8, 16, QLatin1Char('0')).toUpper();
        row.alarmStatus = i % 2 ? QStringLiteral("Normal") : QStringLiteral("Alarm");
        row.alarmItem = QStringLiteral("Item %1").arg(i);
        // One second per row: i=3 from 2024-05-01 00:00 gives "2024-05-01 00:00:03".
        row.reportTime = first.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        rows.append(row);
    }
    return insertRows(database, rows);
}

void ReportStoreTest::SetUp()
{
    ensureApp();
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(copyBuiltDatabase(databasePath()));
    auto opened = Database::open(databasePath());
    ASSERT_TRUE(opened.ok()) << opened.error().text.toStdString();
    m_database = std::move(opened).value();
}

void ReportStoreTest::TearDown()
{
    if (m_reader.isValid()) {
        const QString name = m_reader.connectionName();
        m_reader.close();
        // The handle is dropped before removeDatabase so that no copy still uses the named
        // connection.
        m_reader = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    m_database.reset();
}

QString ReportStoreTest::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
}

QSqlDatabase &ReportStoreTest::reader()
{
    if (!m_reader.isValid()) {
        m_reader = addFileConnection(QStringLiteral("test-reader"), databasePath(), 2000);
        EXPECT_TRUE(m_reader.open());
    }
    return m_reader;
}

QVariant ReportStoreTest::scalar(const QString &sql, const QVariantList &bindings)
{
    auto rows = m_database->exec(sql, bindings);
    EXPECT_TRUE(rows.ok()) << sql.toStdString() << ": "
                           << (rows ? std::string() : rows.error().text.toStdString());
    // A failed query or an empty result gives an invalid QVariant.
    if (!rows || rows->isEmpty())
        return {};
    return rows->at(0).value(0);
}

} // namespace rm::test
