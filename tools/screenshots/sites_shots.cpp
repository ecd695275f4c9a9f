// Pictures of the site map page: the demonstration sites with units reporting (green), one in
// alarm (red), two never heard (grey) and one selected; the site information box while a new
// site is being created.

#include "shot_registry.h"

#include "../demo-sites/demo_sites.h"

#include "app/windows/main_window.h"
#include "app/windows/shell_services.h"
#include "sites/site_map_grid.h"
#include "store/database.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

using rm::shots::ShotContext;

namespace {

// The demonstration sites only (no others).
rm::test::WindowStationOptions demoOptions()
{
    // Starts from the shared defaults and empties their site list, so the only sites present are
    // the ones makeDemoSites builds.
    rm::test::WindowStationOptions options = rm::shots::defaultOptions();
    options.sites.clear();
    return options;
}

bool makeDemoSites(rm::test::WindowStation &station)
{
    const QString buildTime = QStringLiteral("2026-12-01 09:30:00");
    for (int i = 0; i < rm::demo::SiteCount; ++i) {
        // A true result from makeDemoSite counts as failure here: setup stops at that site and the
        // shot builder gets false.
        if (rm::demo::makeDemoSite(station.database(), i, buildTime))
            return false;
    }
    // Loads the first site only after all sites exist, so the page opens on stored data.
    station.shell().sitesPage().loadFirstSite();
    return true;
}

int scalar(rm::Database &database, const QString &sql)
{
    auto rows = database.exec(sql);
    // Gives the first column of the first row, or -1 when the query yields nothing; -1 never
    // equals a count, so a settle condition built on it stays false.
    return rows && !rows->isEmpty() ? rows->at(0).value(0).toInt() : -1;
}

void selectCell(rm::test::WindowStation &station, int column, int row)
{
    // setCurrentCell takes row before column, so the arguments are swapped here; if the grid is
    // not found, nothing is selected.
    if (auto *grid = station.find<rm::SiteMapGrid>(QStringLiteral("RzStringGrid1")))
        grid->setCurrentCell(row, column);
}

QWidget *demoMap(ShotContext &context)
{
    auto &station = context.station;
    if (!makeDemoSites(station))
        return nullptr;
    // One simulator for the units that report: every site but Station Road (3) and Airfield (7),
    // which stay grey; Harbour (1) raises an alarm.
    QStringList arguments{QStringLiteral("unit"), QStringLiteral("--station"),
                          QStringLiteral("127.0.0.1:%1").arg(station.linkPort()), QStringLiteral("--udp")};
    // Simulator units are numbered by their position in this list, not by site index; sites 0 to 2
    // come before the skipped 3, so site 1 is unit 1 and site 8 is unit 6.
    QList<int> reporting;
    for (int i = 0; i < rm::demo::SiteCount; ++i) {
        if (i == 3 || i == 7)
            continue;
        reporting.append(i);
        // Each unit is named by its site number plus ":00", the same SubDevNum the settle query
        // counts.
        arguments << QStringLiteral("--unit")
                  << rm::siteNumberText(rm::demo::FirstSiteNumber + static_cast<quint32>(i)) + QStringLiteral(":00");
    }
    if (!rm::shots::startSimulator(arguments))
        return nullptr;
    rm::shots::pause(300);
    for (int unit = 0; unit < reporting.size(); ++unit)
        rm::shots::simulatorInput(QStringLiteral("unit %1 report 3").arg(unit));
    rm::shots::simulatorInput(QStringLiteral("unit 1 alarm 0301=1"));
    // The condition holds once every listed unit shows Connected and exactly one row is in Alarm.
    rm::shots::settle([&station, &reporting] {
        rm::Database &db = station.database();
        return scalar(db, QStringLiteral("select count(*) from Tab_DevInfo where SubDevNum='00' and "
                                         "ConnectStatus='Connected'")) == reporting.size()
               && scalar(db, QStringLiteral("select count(*) from Tab_DevInfo where AlarmStatus='Alarm'")) == 1;
    });
    selectCell(station, 0, 2); // Riverside
    rm::shots::pause(600);     // the map's coalesced refresh
    return &station.window();
}

QWidget *creatingSite(ShotContext &context)
{
    auto &station = context.station;
    if (!makeDemoSites(station))
        return nullptr;
    // A cell is selected before the new-site button is clicked.
    selectCell(station, 1, 1);
    if (auto *newButton = station.find<QPushButton>(QStringLiteral("cxButton3")))
        newButton->click();
    // Missing edits are skipped silently, so a renamed field leaves that box empty.
    const auto type = [&station](const char *name, const char *text) {
        if (auto *edit = station.find<QLineEdit>(QString::fromLatin1(name)))
            edit->setText(QString::fromUtf8(text));
    };
    type("cxTextEdit1", "West Gate");
    type("cxTextEdit2", "00A0000D");
    type("cxTextEdit8", "+8613800000013");
    type("cxTextEdit10", "127.0.0.22");
    type("cxTextEdit11", "5000");
    type("cxTextEdit3", "Demo");
    return &station.window();
}

} // namespace

// Registers each picture by name with its options and builder; a builder returning nullptr means
// no picture.
RM_SCREENSHOT("sites-demo-map", demoOptions, demoMap);
RM_SCREENSHOT("sites-creating", demoOptions, creatingSite);
