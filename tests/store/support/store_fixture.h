#pragma once
// Tests of the store run on a real database: a copy of the shipped database that the build made
// in bin/Data, in a temporary folder of the test's own.

#include "store/database.h"
#include "testkit/built_database.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace rm::test {

// A fresh copy of the built database, opened, for each test.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Database &db() { return *m_database; }
    QString databasePath() const;
    QString folder() const { return m_dir.path(); }

    // Reads one value with a statement that must succeed.
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});

    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
};

} // namespace rm::test
