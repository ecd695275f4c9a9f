// make-demo-sites: a dozen demonstration sites in a station's database, made as the site editor
// and the remote-unit initialisation make them (createSite, createOpticalUnits), each at its own
// loopback address 127.0.0.10 + i, port 5000, so that one simulated unit per site can report
// from that address.
//
//   make-demo-sites --data-dir DIR [--count N]
//
// Prints one line per site: "site NUMBER ADDRESS:PORT optical=P1,P2,P3,P4 NAME", which the demo
// script reads to start the simulators. Exit status 0, or 2 with a message on standard error.

#include "store/database.h"
#include "store/store_keys.h"
#include "store/transaction.h"
#include "store/unit_creation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <array>
#include <cstdio>

namespace {

using namespace rm;

struct DemoSite
{
    const char *name;
    const char *type;
    std::array<int, 4> optical; // remote units on optical ports 1..4
};

const DemoSite Sites[] = {
    {"North Ridge", "Band selective repeater", {0, 0, 0, 0}},
    {"Harbour", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Old Mill", "Fiber optic local unit", {2, 0, 1, 0}},
    {"Station Road", "Band selective repeater", {0, 0, 0, 0}},
    {"Hilltop", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Riverside", "Fiber optic local unit", {1, 1, 0, 0}},
    {"Quarry", "Band selective repeater", {0, 0, 0, 0}},
    {"Airfield", "Band selective repeater", {0, 0, 0, 0}},
    {"Lighthouse", "Fiber optic local unit", {3, 0, 0, 0}},
    {"Market Square", "Channel selective repeater ", {0, 0, 0, 0}},
    {"Forest Gate", "Band selective repeater", {0, 0, 0, 0}},
    {"Dam", "Band selective repeater", {0, 0, 0, 0}},
};
constexpr int SiteCount = sizeof Sites / sizeof Sites[0];
constexpr quint32 FirstSiteNumber = 0x00A00001;

int fail(const QString &text)
{
    std::fprintf(stderr, "make-demo-sites: %s\n", qPrintable(text));
    return 2;
}

std::optional<DbError> makeSite(Database &database, int index, const QString &buildTime, QTextStream &out)
{
    const DemoSite &demo = Sites[index % SiteCount];
    UnitRecord site;
    site.devName = QString::fromLatin1(demo.name);
    if (index >= SiteCount)
        site.devName += QStringLiteral(" %1").arg(index / SiteCount + 1);
    site.devNum = siteNumberText(FirstSiteNumber + static_cast<quint32>(index));
    site.devType = QString::fromLatin1(demo.type);
    site.area = QStringLiteral("Demo");
    site.buildTime = buildTime;
    site.ipAddress = QStringLiteral("127.0.0.%1").arg(10 + index);
    site.ipPort = QStringLiteral("5000");
    // Five sites a row, every other row and column, so the map shows them apart.
    site.col = (index % 5) * 2;
    site.row = (index / 5) * 2;

    Transaction scope(database);
    if (!scope.isActive())
        return scope.beginError();
    if (auto made = createSite(database, site); !made)
        return made.error();
    for (int port = 1; port <= OpticalPortCount; ++port) {
        if (auto made = createOpticalUnits(database, site.devNum, site.devName, port, demo.optical[port - 1]); !made)
            return made.error();
    }
    auto counted = database.exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=?, Op2SubDevNum=?, "
                                                "Op3SubDevNum=?, Op4SubDevNum=? where DevNum=?"),
                                 {demo.optical[0], demo.optical[1], demo.optical[2], demo.optical[3], site.devNum});
    if (!counted)
        return counted.error();
    if (auto error = scope.commit())
        return error;
    out << QStringLiteral("site %1 %2:%3 optical=%4,%5,%6,%7 %8")
               .arg(site.devNum, site.ipAddress, site.ipPort)
               .arg(demo.optical[0])
               .arg(demo.optical[1])
               .arg(demo.optical[2])
               .arg(demo.optical[3])
               .arg(site.devName)
        << Qt::endl;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fills a station's database with demonstration sites."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("data-dir"), QStringLiteral("The station's data folder (holding Data/)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("count"), QStringLiteral("How many sites (1..50, default 12)."),
                      QStringLiteral("N"), QStringLiteral("12")});
    parser.process(app);

    if (!parser.isSet(QStringLiteral("data-dir")))
        return fail(QStringLiteral("give --data-dir DIR"));
    bool ok = false;
    const int count = parser.value(QStringLiteral("count")).toInt(&ok);
    if (!ok || count < 1 || count > 50)
        return fail(QStringLiteral("--count takes 1..50"));

    const QString path = QDir(parser.value(QStringLiteral("data-dir"))).filePath(QStringLiteral("Data/DataB_Monitor.db"));
    auto opened = Database::open(path);
    if (!opened)
        return fail(opened.error().text);
    Database &database = *opened.value();

    QTextStream out(stdout);
    const QString buildTime = storedDateTimeText(QDateTime::currentDateTime());
    for (int i = 0; i < count; ++i) {
        if (auto error = makeSite(database, i, buildTime, out))
            return fail(error->text);
    }
    return 0;
}
