#include "store/db_result.h"

namespace rm {

bool isStorageFailure(const DbError &error)
{
    // The engine's result codes (extended codes keep the primary one in their low byte).
    constexpr int IoError = 10;  // SQLITE_IOERR: a read, write or sync failed
    constexpr int Full = 13;     // SQLITE_FULL: no space left
    constexpr int CantOpen = 14; // SQLITE_CANTOPEN: the log or a temporary file
    bool ok = false;
    const int code = error.nativeCode.toInt(&ok);
    if (!ok)
        return false;
    const int primary = code & 0xFF;
    return primary == IoError || primary == Full || primary == CantOpen;
}

Row::Row(QStringList columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

int Row::indexOf(QStringView column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        // Names of another length are passed over before the slower comparison that ignores case.
        const QString &name = m_columns.at(i);
        if (name.size() == column.size() && QStringView(name).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Row::value(int index) const
{
    if (index < 0 || index >= m_values.size())
        return {};
    return m_values.at(index);
}

QVariant Row::value(QStringView column) const
{
    return value(indexOf(column));
}

QString Row::text(QStringView column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 Row::integer(QStringView column) const
{
    return value(column).toLongLong();
}

bool Row::flag(QStringView column) const
{
    return value(column).toBool();
}

} // namespace rm
