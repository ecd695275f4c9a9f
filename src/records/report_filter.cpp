/*
 * Turns a ReportFilter from the query dialog into a ReportCondition: SQL text that names a column
 * from a fixed table, plus the values for its placeholders. It also gives the captions, column
 * names and comparison texts the dialog shows. reportCondition takes the column from
 * queryFieldColumn and the SQL and bindings from the comparison. and_ lets callers add clauses
 * while keeping the bindings in placeholder order.
 */
#include "records/report_filter.h"

#include "store/bound_text.h"

namespace rm {

namespace {

// Escapes the LIKE wildcards (and the escape character itself) so a value matches as typed.
QString likeLiteral(const QString &value)
{
    // Backslash is the escape named in the SQL. Each \, % and _ gets one in front, and the value
    // is wrapped in % so it matches anywhere: 50%_off becomes %50\%\_off%.
    QString escaped;
    escaped.reserve(value.size() + 2);
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString storedTime(const QDateTime &time)
{
    // Times are bound as text in the stored format, so >= and <= compare strings; for this
    // fixed-width form that gives the same order as the times.
    return time.toString(StoredTimeFormat);
}

} // namespace

QLatin1StringView queryFieldCaption(QueryField field)
{
    switch (field) {
    case QueryField::SiteName: return QLatin1StringView("Site Name");
    case QueryField::SiteNumber: return QLatin1StringView("Site Number");
    case QueryField::ReportClass: return QLatin1StringView("Report Class");
    case QueryField::Status: return QLatin1StringView("Status");
    case QueryField::ReportTime: return QLatin1StringView("Report Time");
    }
    // Reached only for a value outside the enum; the caller then gets an empty view.
    return {};
}

QLatin1StringView queryFieldColumn(QueryField field)
{
    switch (field) {
    case QueryField::SiteName: return QLatin1StringView("DevName");
    case QueryField::SiteNumber: return QLatin1StringView("DevNum");
    case QueryField::ReportClass: return QLatin1StringView("ReportItem");
    case QueryField::Status: return QLatin1StringView("AlarmStatus");
    case QueryField::ReportTime: return QLatin1StringView("ReportTime");
    }
    return {};
}

QLatin1StringView comparisonText(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Equal: return QLatin1StringView("=");
    case Comparison::Include: return QLatin1StringView("Include");
    case Comparison::NotBefore: return QLatin1StringView(">");
    case Comparison::NotAfter: return QLatin1StringView("<");
    case Comparison::Between: return QLatin1StringView("Between");
    }
    return {};
}

QList<Comparison> comparisonsFor(QueryField field)
{
    // A time gets ordering comparisons; text fields get equality and substring match, with Equal
    // first.
    if (field == QueryField::ReportTime)
        return {Comparison::NotBefore, Comparison::NotAfter, Comparison::Between};
    return {Comparison::Equal, Comparison::Include};
}

QString ReportCondition::whereClause() const
{
    // Begins with a space so it can be appended straight after the table name.
    return sql.isEmpty() ? QString() : QStringLiteral(" where ") + sql;
}

ReportCondition ReportCondition::and_(const QString &extra, const QVariantList &extraBindings) const
{
    ReportCondition joined;
    // Joining with an empty side adds no dangling "and"; bindings are concatenated in placeholder
    // order, this condition's first.
    if (sql.isEmpty())
        joined.sql = extra;
    else if (extra.isEmpty())
        joined.sql = sql;
    else
        joined.sql = sql + QStringLiteral(" and ") + extra;
    joined.bindings = bindings + extraBindings;
    return joined;
}

ReportCondition reportCondition(const std::optional<ReportFilter> &filter)
{
    // No filter gives an empty condition, so every row is listed, Alarm Report rows included.
    if (!filter)
        return {};
    const QString column = queryFieldColumn(filter->field);
    // Every filter also hides rows whose ReportItem is Alarm Report; the fixed text goes into the
    // SQL, the operator's value never does.
    ReportCondition condition{QStringLiteral("ReportItem <> 'Alarm Report' and "), {}};
    switch (filter->comparison) {
    case Comparison::Equal:
        // collate nocase makes the match ignore letter case.
        condition.sql += column + QStringLiteral(" = ? collate nocase");
        condition.bindings << boundText(filter->value);
        break;
    case Comparison::Include:
        condition.sql += column + QStringLiteral(" like ? escape '\\'");
        condition.bindings << likeLiteral(filter->value);
        break;
    case Comparison::NotBefore:
        condition.sql += column + QStringLiteral(" >= ?");
        // NotBefore uses only from and NotAfter only to; the other time is ignored. Between
        // includes both ends.
        condition.bindings << storedTime(filter->from);
        break;
    case Comparison::NotAfter:
        condition.sql += column + QStringLiteral(" <= ?");
        condition.bindings << storedTime(filter->to);
        break;
    case Comparison::Between:
        condition.sql += column + QStringLiteral(" >= ? and ") + column + QStringLiteral(" <= ?");
        condition.bindings << storedTime(filter->from) << storedTime(filter->to);
        break;
    }
    return condition;
}

} // namespace rm
