#pragma once
// The records tests run on a copy of the shipped database (built in bin/Data) in a temporary
// folder, with report rows written straight into AutoReportLog.

#include "store/database.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace rm::test {

struct SeedRow
{
    QString devName = QStringLiteral("Site");
    QString devNum = QStringLiteral("00000001");
    QString subDevNum = QStringLiteral("00");
    QString reportItem = QStringLiteral("Alarm reporting");
    QString alarmItem = QStringLiteral("Power failure");
    QString alarmStatus = QStringLiteral("Alarm");
    QString reportTime = QStringLiteral("2024-05-01 08:00:00");
    int selectFlag = 0;
};

// Inserts the rows in one transaction; gives their ReportIds in order.
QList<qint64> insertRows(Database &database, const QList<SeedRow> &rows);

// `count` rows, one a second from `first` on, names "Site <i % sites>", alternating statuses.
QList<qint64> insertSequence(Database &database, int count,
                             const QDateTime &first = QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                             int sites = 10);

class ReportStoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Database &db() { return *m_database; }
    QString databasePath() const;
    QString folder() const { return m_dir.path(); }
    // A connection of the test's own on this thread (as the reader thread has).
    QSqlDatabase &reader();
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    QSqlDatabase m_reader;
};

} // namespace rm::test
