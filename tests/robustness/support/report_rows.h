#pragma once
// Reading what a station stored, from the test's side: a connection of its own to the station's
// database file (write-ahead log: it reads committed rows while the station runs).

#include <QString>
#include <QStringList>

#include <cstdint>

namespace rm::test {

class ReportRows {
public:
    explicit ReportRows(const QString &databasePath);
    ~ReportRows();
    ReportRows(const ReportRows &) = delete;
    ReportRows &operator=(const ReportRows &) = delete;

    bool ok() const { return m_ok; }
    // Rows of AutoReportLog for the site (8 hex digits), -1 on an error.
    int count(std::uint32_t site);
    // "ReportItem|AlarmStatus" of the site's last `n` rows, oldest first.
    QStringList last(std::uint32_t site, int n);
    // PRAGMA integrity_check, joined ("ok" when sound).
    QString integrity();

private:
    QString m_name;
    bool m_ok = false;
};

QString siteText(std::uint32_t site);

} // namespace rm::test
