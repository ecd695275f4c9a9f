#pragma once
// The filter of the report query dialog (TFquery) and the condition it puts on the report list.
//
// The column comes from a fixed list and every value is bound, never pasted into the text:
//   ReportItem <> 'Alarm Report' and F = ? collate nocase        ("=", letter case ignored)
//   ReportItem <> 'Alarm Report' and F like ? escape '\'         ("Include": % and _ match
//                                                                  themselves)
//   ... F >= ? / F <= ? / F >= ? and F <= ?                       (">", "<", "Between", ends
//                                                                  included; times as ISO text)

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace rm {

// The items of RzComboBox3, in order.
enum class QueryField { SiteName, SiteNumber, ReportClass, Status, ReportTime };
inline constexpr int QueryFieldCount = 5;

// The comparisons of ComboBox3.
enum class Comparison { Equal, Include, NotBefore, NotAfter, Between };

QLatin1StringView queryFieldCaption(QueryField field); // "Site Name", ...
QLatin1StringView queryFieldColumn(QueryField field);  // DevName, ...
QLatin1StringView comparisonText(Comparison comparison); // "=", "Include", ">", "<", "Between"
// The comparisons offered for a field, first one selected when the field is chosen.
QList<Comparison> comparisonsFor(QueryField field);

struct ReportFilter
{
    QueryField field = QueryField::SiteName;
    Comparison comparison = Comparison::Equal;
    QString value;  // "=" and "Include"
    QDateTime from; // ">" and "Between"
    QDateTime to;   // "<" and "Between"
};

// A condition on AutoReportLog rows: SQL text for a where clause (empty: every row) and the
// values of its placeholders, in order.
struct ReportCondition
{
    QString sql;
    QVariantList bindings;

    bool isEmpty() const { return sql.isEmpty(); }
    // " where <sql>" or "", to follow "from AutoReportLog".
    QString whereClause() const;
    // The condition and `extra`, joined by "and" (either may be empty), with both bindings.
    ReportCondition and_(const QString &extra, const QVariantList &extraBindings) const;
};

// No filter: the full list.
ReportCondition reportCondition(const std::optional<ReportFilter> &filter);

// How date-times are stored and bound: 'yyyy-MM-dd HH:mm:ss'.
inline constexpr QLatin1StringView StoredTimeFormat("yyyy-MM-dd HH:mm:ss");

} // namespace rm
