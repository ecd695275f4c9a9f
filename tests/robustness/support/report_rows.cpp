#include "report_rows.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace rm::test {

QString siteText(std::uint32_t site)
{
    // For example, 0x00A1B2C3 gives "00A1B2C3" and 0xC00001 gives "00C00001".
    return QStringLiteral("%1").arg(site, 8, 16, QLatin1Char('0')).toUpper();
}

ReportRows::ReportRows(const QString &databasePath)
{
    // Atomic, so objects built on different threads still get distinct connection names.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("rm-robustness-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(databasePath);
    m_ok = db.open();
}

ReportRows::~ReportRows()
{
    // The false argument fetches the connection without reopening it; closing comes before
    // removal.
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

int ReportRows::count(std::uint32_t site)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("select count(*) from AutoReportLog where DevNum=?"));
    query.addBindValue(siteText(site));
    // -1 tells a failed query apart from a site with no rows.
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

QStringList ReportRows::last(std::uint32_t site, int n)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.prepare(QStringLiteral("select ReportItem, AlarmStatus from AutoReportLog where DevNum=? "
                                 "order by ReportId desc limit ?"));
    query.addBindValue(siteText(site));
    query.addBindValue(n);
    QStringList rows;
    if (!query.exec())
        return rows;
    // The query returns the newest first; prepending puts the last n back in oldest-first order,
    // each as "ReportItem|AlarmStatus".
    while (query.next())
        rows.prepend(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString());
    return rows;
}

QString ReportRows::integrity()
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    // A sound file yields the single line "ok"; otherwise the problem lines are joined with
    // newlines.
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
        return QStringLiteral("integrity_check failed to run");
    QStringList lines;
    while (query.next())
        lines << query.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace rm::test
