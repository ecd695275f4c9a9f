// The Debian package as an operator gets it: built by scripts/package.sh (the CTest fixture
// package_build), its contents and fields, lintian's verdict, and the package unpacked into a
// throwaway root, whose programs run a station that answers a simulated unit and whose service
// unit systemd accepts.

#include "e2e/support/free_port.h"
#include "e2e/support/line_process.h"
#include "testkit/qt_app.h"
#include "testkit/tool_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

// The folder comes from a compile-time definition, so the test looks where the build put the
// package.
const QString PackageDir = QStringLiteral(RM_PACKAGE_BUILD_DIR);

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text; callers treat empty as missing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The package scripts/package.sh made, or empty.
QString packagePath()
{
    const QStringList found = QDir(PackageDir).entryList({QStringLiteral("repeater-monitor_*.deb")}, QDir::Files);
    // Exactly one match is required; none or several give an empty path, and SetUp turns that into
    // a skip.
    return found.size() == 1 ? QDir(PackageDir).filePath(found.first()) : QString();
}

class Package : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        dpkgDeb = findTool("dpkg-deb");
        if (dpkgDeb.isEmpty())
            GTEST_SKIP() << "dpkg-deb is not installed (Debian package dpkg): no package to check";
        deb = packagePath();
        if (deb.isEmpty())
            GTEST_SKIP() << "no package in " << PackageDir.toStdString()
                         << " (package_build was skipped: see its reason)";
    }

    QString field(const QString &name)
    {
        const ToolRun run = runTool(dpkgDeb, {QStringLiteral("--field"), deb, name});
        // A failed dpkg-deb run gives an empty string, so a comparison fails instead of the test
        // stopping.
        return run.ok() ? run.out.trimmed() : QString();
    }

    // Unpacks the package into `root` (dpkg -x), as it would lie under /.
    void unpack(const QTemporaryDir &root)
    {
        // An ASSERT here only leaves this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(root.isValid());
        const ToolRun run = runTool(dpkgDeb, {QStringLiteral("-x"), deb, root.path()});
        ASSERT_TRUE(run.ok()) << run.transcript();
    }

    QString dpkgDeb;
    QString deb;
};

TEST_F(Package, holdsTheProgramsDataEntryPagesAndService)
{
    const ToolRun run = runTool(dpkgDeb, {QStringLiteral("--contents"), deb});
    ASSERT_TRUE(run.ok()) << run.transcript();
    QStringList paths;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // "-rwxr-xr-x root/root 12345 2026-01-01 00:00 ./usr/bin/repeater-monitor"
        const qsizetype dot = line.indexOf(QStringLiteral(" ./"));
        // The path starts after the space and the dot: for " ./usr/bin/repeater-sim", mid(dot + 2)
        // gives "/usr/bin/repeater-sim". Lines without " ./" add nothing.
        if (dot >= 0)
            paths.append(line.mid(dot + 2));
    }
    // Each path is its own expectation, so one run reports every missing file together with the
    // full listing.
    for (const char *expected :
         {"/usr/bin/repeater-monitor", "/usr/bin/repeater-sim", "/usr/share/repeater-monitor/DataB_Monitor.db",
          "/usr/share/applications/repeater-monitor.desktop",
          "/usr/share/icons/hicolor/scalable/apps/repeater-monitor.svg",
          "/usr/share/icons/hicolor/48x48/apps/repeater-monitor.png",
          "/usr/share/icons/hicolor/256x256/apps/repeater-monitor.png",
          "/usr/share/man/man1/repeater-monitor.1.gz", "/usr/share/man/man1/repeater-sim.1.gz",
          "/lib/systemd/system/repeater-monitor.service", "/etc/default/repeater-monitor",
          "/usr/lib/repeater-monitor/prepare-data-dir", "/usr/share/doc/repeater-monitor/copyright",
          "/usr/share/doc/repeater-monitor/changelog.gz"}) {
        EXPECT_TRUE(paths.contains(QString::fromLatin1(expected))) << expected << "\n" << run.out.toStdString();
    }
    // The service's data folder is made by the package's scripts, never shipped: removing the
    // package must leave the database alone.
    for (const QString &path : paths)
        EXPECT_FALSE(path.startsWith(QStringLiteral("/var/"))) << path.toStdString();
    // The help page is only expected when the source tree has one to ship.
    if (QDir(QStringLiteral(RM_SOURCE_DIR "/docs/help")).exists(QStringLiteral("index.html"))) {
        EXPECT_TRUE(paths.contains(QStringLiteral("/usr/share/repeater-monitor/help/index.html")));
    }
}

TEST_F(Package, dependsOnTheLinkedLibrariesAndTheSqlDriver)
{
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("repeater-monitor"));
    // Each library is matched with its opening bracket, so only entries that carry a version
    // constraint count.
    const QString depends = field(QStringLiteral("Depends"));
    // From dpkg-shlibdeps, not a hand list: the Qt libraries the programs link.
    for (const char *library : {"libqt6core6 (", "libqt6network6 (", "libqt6serialport6 (", "libqt6sql6 (", "libc6 ("})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(library))) << library << ": " << depends.toStdString();
    // Loaded at run time, so no linker sees it; and the service's user is made with adduser.
    EXPECT_TRUE(depends.contains(QStringLiteral("libqt6sql6-sqlite"))) << depends.toStdString();
    EXPECT_TRUE(depends.contains(QStringLiteral("adduser"))) << depends.toStdString();
    // With a member name, --info prints that control file; exactly one conffile is expected.
    const QString conffiles = runTool(dpkgDeb, {QStringLiteral("--info"), deb, QStringLiteral("conffiles")}).out;
    EXPECT_EQ(conffiles.trimmed(), QStringLiteral("/etc/default/repeater-monitor"));
}

TEST_F(Package, lintianReportsNoError)
{
    const QString lintian = findTool("lintian");
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (Debian package lintian)";
    // lintian is given an explicit wait limit here, unlike the other tool runs.
    const ToolRun run = runTool(lintian, {QStringLiteral("--no-cfg"), deb}, 600000);
    // Only completion is required at this point; the E: lines are gathered first so that a failing
    // exit code is reported next to them.
    ASSERT_TRUE(run.finished) << run.transcript();
    QStringList errors;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only error tags fail the test; warnings and other tags pass.
        if (line.startsWith(QStringLiteral("E:")))
            errors.append(line);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString() << "\n" << run.transcript();
    EXPECT_EQ(run.exitCode, 0) << run.transcript();
}

TEST_F(Package, unpackedStationAnswersASimulatedUnit)
{
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(unpack(root));
    const QString usr = root.filePath(QStringLiteral("usr"));
    const QString station = usr + QStringLiteral("/bin/repeater-monitor");
    const QString sim = usr + QStringLiteral("/bin/repeater-sim");

    const QString version = field(QStringLiteral("Version"));
    for (const QString &program : {station, sim}) {
        const ToolRun run = runTool(program, {QStringLiteral("--version")});
        ASSERT_TRUE(run.ok()) << run.transcript();
        // Each program must print its own file name, a space and the package's Version field.
        EXPECT_EQ(run.out.trimmed(), QFileInfo(program).fileName() + QLatin1Char(' ') + version);
    }

    // The service's preparation fills an empty data folder from the shipped database.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString prepare = usr + QStringLiteral("/lib/repeater-monitor/prepare-data-dir");
    // The preparation script runs on an empty temporary folder, as on the first start of the
    // service.
    const ToolRun prepared = runTool(prepare, {data.path()});
    ASSERT_TRUE(prepared.ok()) << prepared.transcript();
    const QString database = data.filePath(QStringLiteral("Data/DataB_Monitor.db"));
    ASSERT_TRUE(QFileInfo(database).isFile()) << prepared.transcript();
    // The group and other read bits must both be clear, so only the owner can read the copied
    // database.
    EXPECT_EQ(QFileInfo(database).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("BackUp"))).isDir());

    const quint16 port = freePort();
    // freePort reports failure as 0.
    ASSERT_NE(port, 0);
    LineProcess monitor(QStringLiteral("unpacked station"));
    // The station runs without a window on the prepared folder and listens for UDP on the free
    // port.
    monitor.start(station, {QStringLiteral("--headless"), QStringLiteral("--data-dir"), data.path(),
                            QStringLiteral("--link"), QStringLiteral("udp:%1").arg(port)});
    ASSERT_TRUE(monitor.waitStarted());
    // A negative index means the line did not arrive in time.
    ASSERT_GE(monitor.waitForLine(Channel::Out, QStringLiteral("[status] Server Start-up")), 0)
        << monitor.transcript().toStdString();

    LineProcess unit(QStringLiteral("unpacked repeater-sim unit"));
    // The simulated unit reaches the station over loopback on the same port and makes a single
    // try.
    unit.start(sim, {QStringLiteral("unit"), QStringLiteral("--udp"), QStringLiteral("--station"),
                     QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--unit"),
                     QStringLiteral("12345678:00"), QStringLiteral("--tries"), QStringLiteral("1")});
    ASSERT_TRUE(unit.waitStarted());
    ASSERT_GE(unit.waitForLine(Channel::Out, QStringLiteral("ready ")), 0) << unit.transcript().toStdString();
    unit.writeLine(QStringLiteral("alarm 0301=1"));
    QRegularExpressionMatch match;
    // The first capture is the single digit after "ok=", which must then be 1.
    ASSERT_GE(unit.waitForMatch(Channel::Out, QRegularExpression(QStringLiteral("^autoresponse .* ok=(\\d)")), 0,
                                DefaultWaitMs, &match),
              0)
        << unit.transcript().toStdString() << "\n" << monitor.transcript().toStdString();
    EXPECT_EQ(match.captured(1), QStringLiteral("1")) << unit.transcript().toStdString();
    // The station's own output must show that it answered too, not only the unit.
    EXPECT_GE(monitor.findLine(Channel::Out, QStringLiteral(" Alarm autoResponse:")), 0)
        << monitor.transcript().toStdString();

    // Stopped as systemd stops it.
    monitor.sendSignal(SIGTERM);
    ASSERT_TRUE(monitor.waitForFinished());
    EXPECT_EQ(monitor.exitCode(), 0) << monitor.transcript().toStdString();

    // Preparing again, as every start of the service does, leaves the station's database alone.
    QFile marker(database);
    // Bytes appended to the database make the file unlike the shipped copy, so a preparation that
    // replaced it would change its contents.
    ASSERT_TRUE(marker.open(QIODevice::Append));
    marker.write("kept");
    marker.close();
    const QByteArray before = readText(database).toUtf8();
    const ToolRun again = runTool(prepare, {data.path()});
    ASSERT_TRUE(again.ok()) << again.transcript();
    // The same bytes after a second run show the existing database was kept.
    EXPECT_EQ(readText(database).toUtf8(), before);
}

TEST_F(Package, serviceUnitKeepsItsPromisesAndSystemdAcceptsIt)
{
    QTemporaryDir root;
    ASSERT_NO_FATAL_FAILURE(unpack(root));
    QString unit = readText(root.filePath(QStringLiteral("lib/systemd/system/repeater-monitor.service")));
    // Empty text means the unit file is missing from the package or could not be read.
    ASSERT_FALSE(unit.isEmpty());

    // What the service promises: its link from the settings file, its own user with the serial
    // devices' group, its data folder, restarts, and hardening that keeps /dev open (a device list
    // would lock out the serial and modem links).
    const auto setting = [&unit](const QString &line) {
        // Each setting must be a whole line; escaping keeps characters such as the dollar and
        // braces in ${LINK} literal.
        return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(line) + QStringLiteral("$"),
                                  QRegularExpression::MultilineOption)
            .match(unit)
            .hasMatch();
    };
    for (const char *line :
         {"ExecStart=/usr/bin/repeater-monitor --headless --link ${LINK} --data-dir /var/lib/repeater-monitor",
          "EnvironmentFile=-/etc/default/repeater-monitor", "User=repeater-monitor", "SupplementaryGroups=dialout",
          "Restart=on-failure", "KillSignal=SIGTERM", "StateDirectory=repeater-monitor", "StateDirectoryMode=0750",
          "NoNewPrivileges=yes", "ProtectSystem=strict", "PrivateTmp=yes", "WantedBy=multi-user.target"})
        EXPECT_TRUE(setting(QString::fromLatin1(line))) << line;
    // Each key is searched for right after a newline, so it counts only at the start of a line.
    for (const char *closer : {"PrivateDevices=", "DevicePolicy=", "DeviceAllow=", "ProtectClock="})
        EXPECT_FALSE(unit.contains(QLatin1Char('\n') + QString::fromLatin1(closer))) << closer;
    const QString defaults = readText(root.filePath(QStringLiteral("etc/default/repeater-monitor")));
    // The newlines on both sides make the default link a whole line of the settings file.
    EXPECT_TRUE(defaults.contains(QStringLiteral("\nLINK=udp:9000\n"))) << defaults.toStdString();

    // The first capture is the Exec key and the second its first token, the program path.
    const QRegularExpression exec(QStringLiteral(R"(^(Exec\w*)=(\S+))"), QRegularExpression::MultilineOption);
    int programs = 0;
    // The counter steps with each match, so it ends as the number of Exec lines.
    for (auto it = exec.globalMatch(unit); it.hasNext(); ++programs) {
        const QString program = it.next().captured(2);
        // The program paths are absolute, so they are joined to the unpacked root by plain
        // concatenation.
        EXPECT_TRUE(QFileInfo(root.path() + program).isExecutable()) << program.toStdString();
    }
    // Exactly two Exec lines are expected, and both programs must be present and executable.
    EXPECT_EQ(programs, 2);

    const QString analyze = findTool("systemd-analyze");
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd): the unit is not verified";
    // The unit as the package has it, its programs taken from the unpacked root (verify checks
    // that they exist), and its manual page from there too.
    unit.replace(QStringLiteral("=/usr/"), QStringLiteral("=") + root.path() + QStringLiteral("/usr/"));
    QTemporaryDir units;
    const QString copy = units.filePath(QStringLiteral("repeater-monitor.service"));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(unit.toUtf8());
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MANPATH"), root.filePath(QStringLiteral("usr/share/man")));
    // The copy lives in its own temporary folder, and the changed environment only adds MANPATH.
    const ToolRun run = runTool(analyze, {QStringLiteral("verify"), copy}, 120000, environment);
    EXPECT_TRUE(run.ok()) << run.transcript();
    // The check passes only if verify prints nothing at all, warnings included.
    EXPECT_TRUE((run.out + run.err).trimmed().isEmpty()) << run.transcript();
}

} // namespace
} // namespace rm::test
