#pragma once
// A data folder of the station in a temporary directory: Data/DataB_Monitor.db copied from the
// shipped database of the build (RM_BIN_DIR/Data) and an empty BackUp/. Sites are added through
// the store, as the site editor adds them (main unit, remote units, parameter rows), before the
// station under test opens the file. Removed with the object.

#include <QString>
#include <QTemporaryDir>

namespace rm::test {

struct SiteSpec
{
    QString name;
    QString devNum;    // 8 hex digits
    QString telephone; // DevTel
    QString ipAddress; // IPAddress
    QString ipPort;    // IPPort
    int farNum = 0;
    QString deviceType{}; // DevType, one of the site editor's list
    QString area{};       // Area ("Regional")
    QString location{};   // Location ("Position")
};

class StationData
{
public:
    StationData();

    // Empty when the folder is ready; otherwise why not.
    const QString &error() const { return m_error; }
    QString root() const { return m_dir.path(); }
    QString databasePath() const;

    // Adds the site's units and parameter rows; false (with error()) when the store refused.
    bool addSite(const SiteSpec &site);

private:
    QTemporaryDir m_dir;
    QString m_error;
};

} // namespace rm::test
