#pragma once
// What running a statement gives back: the rows it read (or the number of rows it changed), or
// the error with the database engine's own text.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <variant>

namespace rm {

// A failed statement. `text` is the engine's and driver's own message ("no such table: X",
// "UNIQUE constraint failed: ..."), meant to be shown as it is.
struct DbError
{
    QString statement; // the SQL text that failed; empty when opening failed
    QString text;
    QString nativeCode; // the engine's result code as text, when it gave one
};

// Whether the error is the disk's rather than the statement's: the file could not be written,
// synced or opened, or the disk is full. Such an error passes when the disk recovers; the same
// statement then succeeds.
bool isStorageFailure(const DbError &error);

// The value of an operation on the database, or its error. Reading value() of an error (or
// error() of a value) is a programming fault.
template <typename T> class [[nodiscard]] DbResult
{
public:
    DbResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    DbResult(DbError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    const DbError &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, DbError> m_state;
};

// One row of a result. Columns are found by name without regard to letter case, as the engine
// itself resolves them; positions count from 0 in the order of the select.
class Row
{
public:
    Row() = default;
    Row(QStringList columns, QVariantList values);

    int size() const { return static_cast<int>(m_values.size()); }
    const QStringList &columns() const { return m_columns; }
    const QVariantList &values() const { return m_values; }

    // -1 when the row has no such column.
    int indexOf(QStringView column) const;

    // An invalid QVariant outside the row or for an unknown column.
    QVariant value(int index) const;
    QVariant value(QStringView column) const;

    // Convenience readers: NULL and unknown columns give "", 0 and false.
    QString text(QStringView column) const;
    qint64 integer(QStringView column) const;
    bool flag(QStringView column) const;

private:
    QStringList m_columns;
    QVariantList m_values;
};

// Everything a statement gave: the rows of a select, in the order the engine returned them, and
// for writes the number of rows changed and the last inserted row id.
struct Rows
{
    QStringList columns;
    QList<Row> rows;
    int rowsAffected = 0;
    QVariant lastInsertId;

    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return static_cast<int>(rows.size()); }
    const Row &at(int index) const { return rows.at(index); }
    QList<Row>::const_iterator begin() const { return rows.cbegin(); }
    QList<Row>::const_iterator end() const { return rows.cend(); }
};

// What a write gives its caller: the number of rows it changed, or its error.
inline DbResult<int> rowsChanged(DbResult<Rows> result)
{
    if (!result)
        return result.error();
    return result->rowsAffected;
}

// What a look-up of one row gives its caller: the first row read (none when nothing matched), or
// the error.
inline DbResult<std::optional<Row>> firstRow(DbResult<Rows> result)
{
    if (!result)
        return result.error();
    if (result->isEmpty())
        return std::optional<Row>();
    return std::optional<Row>(result->at(0));
}

} // namespace rm
