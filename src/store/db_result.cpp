#include "store/db_result.h"

namespace rm {

Row::Row(QStringList columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

int Row::indexOf(QStringView column) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (QStringView(m_columns.at(i)).compare(column, Qt::CaseInsensitive) == 0)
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
