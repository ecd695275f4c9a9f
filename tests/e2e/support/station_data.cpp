/*
 * Builds a throwaway data folder for the station: the constructor makes Data/ and BackUp/ under a
 * temporary directory and copies the built database to databasePath(), and addSite() writes a site
 * into that file through the store before the station opens it. Failures land in m_error instead
 * of throwing.
 */
#include "station_data.h"

#include "store/database.h"
#include "store/unit_creation.h"
#include "testkit/built_database.h"
#include "testkit/qt_app.h"

#include <QDir>
#include <QFile>

namespace rm::test {

StationData::StationData()
{
    ensureCoreApp();
    // Each step returns at its first failure, so error() names only the first problem and later
    // steps never run.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory: ") + m_dir.errorString();
        return;
    }
    const QDir root(m_dir.path());
    if (!root.mkpath(QStringLiteral("Data")) || !root.mkpath(QStringLiteral("BackUp"))) {
        m_error = QStringLiteral("cannot make Data/ and BackUp/ in ") + m_dir.path();
        return;
    }
    if (const auto copied = copyBuiltDatabase(databasePath()); !copied) {
        m_error = QString::fromStdString(copied.message());
        return;
    }
}

QString StationData::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Data/DataB_Monitor.db"));
}

bool StationData::addSite(const SiteSpec &site)
{
    // Opened again on each call, so sites can be added one after another.
    auto opened = Database::open(databasePath());
    if (!opened) {
        m_error = opened.error().text;
        return false;
    }
    UnitRecord record;
    record.devName = site.name;
    record.devNum = site.devNum;
    record.devTel = site.telephone;
    record.ipAddress = site.ipAddress;
    record.ipPort = site.ipPort;
    record.farNum = site.farNum;
    record.devType = site.deviceType;
    record.area = site.area;
    record.location = site.location;
    const auto created = createSite(*opened.value(), record);
    if (!created) {
        m_error = created.error().text;
        return false;
    }
    return true;
}

} // namespace rm::test
