#pragma once
// A read-only connection to the station's database file, opened beside the running station (or
// after it ended) to check what it stored. The station commits the writes of a frame before it
// answers the frame, so once the field side has seen the answer the rows are there.

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace rm::test {

class ReadOnlyDb
{
public:
    explicit ReadOnlyDb(const QString &path);
    ~ReadOnlyDb();
    ReadOnlyDb(const ReadOnlyDb &) = delete;
    ReadOnlyDb &operator=(const ReadOnlyDb &) = delete;

    // Every row of `sql`, columns by name; empty with error() set when the statement failed.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &bindings = {});
    // The first column of the first row as text ("" when there is none).
    QString text(const QString &sql, const QVariantList &bindings = {});
    const QString &error() const { return m_error; }

private:
    QString m_connectionName;
    QString m_error;
};

} // namespace rm::test
