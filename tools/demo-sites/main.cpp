// make-demo-sites: a dozen demonstration sites in a station's database, made as the site editor
// and the remote-unit initialisation make them (createSite, createOpticalUnits), each at its own
// loopback address 127.0.0.10 + i, port 5000, so that one simulated unit per site can report
// from that address.
//
//   make-demo-sites --data-dir DIR [--count N]
//
// Prints one line per site: "site NUMBER ADDRESS:PORT optical=P1,P2,P3,P4 NAME", which the demo
// script reads to start the simulators. Exit status 0, or 2 with a message on standard error.

#include "demo_sites.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace rm;

int fail(const QString &text)
{
    std::fprintf(stderr, "make-demo-sites: %s\n", qPrintable(text));
    return 2;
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
        if (auto error = demo::makeDemoSite(database, i, buildTime))
            return fail(error->text);
        const UnitRecord site = demo::demoSiteRecord(i, buildTime);
        const auto &optical = demo::demoSite(i).optical;
        out << QStringLiteral("site %1 %2:%3 optical=%4,%5,%6,%7 %8")
                   .arg(site.devNum, site.ipAddress, site.ipPort)
                   .arg(optical[0])
                   .arg(optical[1])
                   .arg(optical[2])
                   .arg(optical[3])
                   .arg(site.devName)
            << Qt::endl;
    }
    return 0;
}
