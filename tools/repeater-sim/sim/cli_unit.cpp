// repeater-sim unit: monitoring units talking to a station over UDP, TCP or a serial line.

#include "sim/cli.h"
#include "sim/cli_common.h"
#include "sim/cli_script.h"
#include "sim/frame_forms.h"
#include "sim/line_output.h"
#include "sim/script_runner.h"
#include "sim/unit_endpoint.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QMap>
#include <QTimer>

#include <memory>

namespace rm::sim {

namespace {

// Set as the application description, so --help prints it above the options. The event words it
// lists are the first words of the output lines, such as the ready line printed below.
const char *const UnitDescription =
    "Simulated monitoring units. Each unit answers the station's queries (command 2) and sets\n"
    "(command 3) of every code of its template (main unit: device 00, remote unit: any other\n"
    "device number) with values of the right width, applies sets, answers 0BA0 with the optical\n"
    "port counts, sends reports and checks the station's automatic answers.\n"
    "Units of one site share one socket; on --serial all units share the line.\n"
    "Numbers as the station shows them: site 8 hex digits, device 2 hex digits (11 = port 1,\n"
    "remote 1), object codes 4 hex digits.\n"
    "\n"
    "Output: one event per line, \"<event> key=value ...\" (a value never holds a blank, except\n"
    "text=..., which always comes last): ready, rx, tx, command, answer, set, silent, report,\n"
    "autoresponse (ok=1, or ok=0 reason=crc,packet,flag,objects), report-unanswered, ignored,\n"
    "input-error, connected, disconnected, quit.\n";

// Adds remote units 16p + k for the optical counts of every main unit that lacks them.
void addRemoteUnits(QList<UnitIdentity> &identities, const OpticalCounts &counts)
{
    // Loops over a copy, so appending to `identities` cannot disturb the loop. The units appended
    // here are never visited again.
    const QList<UnitIdentity> given = identities;
    for (const UnitIdentity &unit : given) {
        // Only main units (device 00) get remote units.
        if (unit.deviceNumber != 0)
            continue;
        for (int port = 1; port <= 4; ++port) {
            for (int k = 1; k <= counts[static_cast<std::size_t>(port - 1)]; ++k) {
                // Port p and remote k give device 16p + k. For example, port 1 with k 1 gives
                // 0x11, and port 2 with k 3 gives 0x23. With counts of at most 15 the largest
                // device is 0x4F, and since k starts at 1, device 16p itself is never added.
                const auto device = static_cast<std::uint8_t>(16 * port + k);
                // Searches the growing list, so a device given on the command line, or one already
                // added for another main unit of the same site, is not added twice.
                const bool present = std::any_of(identities.cbegin(), identities.cend(), [&](const UnitIdentity &u) {
                    return u.siteNumber == unit.siteNumber && u.deviceNumber == device;
                });
                if (!present)
                    identities.append({unit.siteNumber, device, QString()});
            }
        }
    }
}

} // namespace

int runUnitCommand(const QStringList &arguments)
{
    // Prefixes every usage error; the fallback covers an empty argument list.
    const QString program = arguments.value(0, QStringLiteral("repeater-sim unit"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(UnitDescription));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("station"), QStringLiteral("The station's address (UDP or TCP)."),
                      QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("udp"), QStringLiteral("Talk UDP to the station (the default).")});
    parser.addOption({QStringLiteral("tcp"), QStringLiteral("Talk TCP to the station (reconnects when dropped).")});
    parser.addOption({QStringLiteral("serial"), QStringLiteral("Talk on a serial device instead, e.g. /dev/pts/3."),
                      QStringLiteral("DEVICE")});
    parser.addOption({QStringLiteral("local-port"), QStringLiteral("UDP port to send from (default: any)."),
                      QStringLiteral("PORT"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("local-address"),
                      QStringLiteral("Address to send from (UDP) or connect from (TCP), e.g. 127.0.0.10."),
                      QStringLiteral("ADDR")});
    parser.addOption({QStringLiteral("reconnect-ms"), QStringLiteral("TCP: wait before connecting again (default 1000)."),
                      QStringLiteral("MS"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("unit"), QStringLiteral("A unit (repeatable), e.g. 12345678:00:13800000001."),
                      QStringLiteral("SITE:DEV[:TEL]")});
    parser.addOption({QStringLiteral("site"), QStringLiteral("Site number of the units given by --dev."),
                      QStringLiteral("HEX")});
    parser.addOption({QStringLiteral("dev"), QStringLiteral("Device number of a unit of --site (repeatable; default 00)."),
                      QStringLiteral("HEX")});
    parser.addOption({QStringLiteral("tel"), QStringLiteral("Telephone number of the --site units."),
                      QStringLiteral("NUMBER")});
    addUnitBehaviourOptions(parser);
    parser.addOption({QStringLiteral("bad-crc"), QStringLiteral("Misbehave: every frame with a wrong CRC.")});
    parser.addOption({QStringLiteral("silent"), QStringLiteral("Misbehave: never answer commands.")});
    parser.addOption({QStringLiteral("error-flag"), QStringLiteral("Misbehave: answers carry response flag N."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("split-bytes"),
                      QStringLiteral("Misbehave: write every frame in pieces of N bytes, --split-gap apart."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("split-gap"), QStringLiteral("Pause between the pieces (default 50)."),
                      QStringLiteral("MS"), QStringLiteral("50")});
    parser.addOption({QStringLiteral("slow-bytes"), QStringLiteral("Misbehave: write one byte every MS milliseconds."),
                      QStringLiteral("MS")});

    // An engaged result, after help is shown or parsing fails, is the exit code to return at once.
    if (const auto done = parseSubcommand(parser, arguments, help, program, scriptLanguageHelp()))
        return *done;
    if (!parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    // Units.
    QList<UnitIdentity> identities;
    // Units from --unit come first in `identities`, then those of --site, then the added remote
    // units. The `units` list handed to the script runner keeps this order.
    for (const QString &spec : parser.values(QStringLiteral("unit"))) {
        const auto identity = parseUnitSpec(spec, false);
        if (!identity)
            return usageError(program, QStringLiteral("bad --unit '%1' (SITE:DEV[:TEL], hex numbers)").arg(spec));
        identities.append(*identity);
    }
    if (parser.isSet(QStringLiteral("site"))) {
        // Takes up to 8 hex digits (0..0xFFFFFFFF).
        const auto site = parseHexNumber(parser.value(QStringLiteral("site")), 0xFFFFFFFFu);
        if (!site)
            return usageError(program, QStringLiteral("bad --site (up to 8 hex digits)"));
        QStringList devices = parser.values(QStringLiteral("dev"));
        // Without --dev, the site gets a single main unit, 00.
        if (devices.isEmpty())
            devices.append(QStringLiteral("00"));
        for (const QString &dev : devices) {
            // Builds the same SITE:DEV[:TEL] text that --unit takes, so both forms pass the same
            // checks. For example, --dev 11 with --tel 555 appends ":11:555" to the site text.
            const auto identity = parseUnitSpec(siteText(*site) + QLatin1Char(':') + dev
                                                    + (parser.isSet(QStringLiteral("tel")) ? QLatin1Char(':') + parser.value(QStringLiteral("tel")) : QString()),
                                                false);
            if (!identity)
                return usageError(program, QStringLiteral("bad --dev '%1' or --tel").arg(dev));
            identities.append(*identity);
        }
    }
    // Either form, or both, must yield at least one unit.
    if (identities.isEmpty())
        return usageError(program, QStringLiteral("no unit: give --unit SITE:DEV or --site"));
    // All zero unless --optical-ports is given; main units are still given these counts below.
    OpticalCounts counts{};
    if (parser.isSet(QStringLiteral("optical-ports"))) {
        const auto parsed = parseOpticalCounts(parser.value(QStringLiteral("optical-ports")));
        if (!parsed)
            return usageError(program, QStringLiteral("bad --optical-ports (four counts 0..15, e.g. 2,0,1,0)"));
        counts = *parsed;
        // Remote units are added only when --optical-ports is given.
        addRemoteUnits(identities, counts);
    }
    // Every SimUnit below is built with this address.
    const auto ip = parseIpv4(parser.value(QStringLiteral("ip")));
    if (!ip)
        return usageError(program, QStringLiteral("bad --ip"));

    // Behaviour.
    ResendPolicy resend;
    QString error;
    // On failure, `error` holds the message that is shown.
    if (!readResendPolicy(parser, &resend, &error))
        return usageError(program, error);
    // One set of faults is copied into every unit at start.
    FrameFaults faults;
    faults.badCrc = parser.isSet(QStringLiteral("bad-crc"));
    faults.silent = parser.isSet(QStringLiteral("silent"));
    if (parser.isSet(QStringLiteral("error-flag"))) {
        const auto flag = parseInt(parser.value(QStringLiteral("error-flag")), 0, 255);
        if (!flag)
            return usageError(program, QStringLiteral("--error-flag takes 0..255"));
        faults.errorFlag = static_cast<std::uint8_t>(*flag);
    }
    Pacing pacing;
    // --split-gap is read only together with --split-bytes; its default of 50 applies when it is
    // not given.
    if (parser.isSet(QStringLiteral("split-bytes"))) {
        const auto n = parseInt(parser.value(QStringLiteral("split-bytes")), 1, 1024);
        const auto gap = parseInt(parser.value(QStringLiteral("split-gap")), 0, 60000);
        if (!n || !gap)
            return usageError(program, QStringLiteral("--split-bytes takes 1..1024, --split-gap 0..60000"));
        pacing.splitBytes = *n;
        pacing.splitGapMs = *gap;
    }
    // Both pacing kinds can be set at once; they are stored side by side in `pacing`.
    if (parser.isSet(QStringLiteral("slow-bytes"))) {
        const auto ms = parseInt(parser.value(QStringLiteral("slow-bytes")), 1, 60000);
        if (!ms)
            return usageError(program, QStringLiteral("--slow-bytes takes 1..60000"));
        pacing.slowBytesMs = *ms;
    }

    // Medium.
    const bool serial = parser.isSet(QStringLiteral("serial"));
    const bool tcp = parser.isSet(QStringLiteral("tcp"));
    if (tcp && parser.isSet(QStringLiteral("udp")))
        return usageError(program, QStringLiteral("--udp and --tcp exclude each other"));
    QHostAddress station;
    quint16 stationPort = 0;
    if (!serial && !parseHostPort(parser.value(QStringLiteral("station")), &station, &stationPort))
        return usageError(program, QStringLiteral("give --station HOST:PORT (or --serial DEVICE)"));
    // Checked even with --serial, where they go unused; the defaults 0 (any port) and 1000 both
    // pass.
    const auto localPort = parseInt(parser.value(QStringLiteral("local-port")), 0, 65535);
    const auto reconnectMs = parseInt(parser.value(QStringLiteral("reconnect-ms")), 10, 3600000);
    if (!localPort || !reconnectMs)
        return usageError(program, QStringLiteral("bad --local-port or --reconnect-ms"));
    QHostAddress localAddress;
    if (parser.isSet(QStringLiteral("local-address"))) {
        const auto parsed = parseIpv4(parser.value(QStringLiteral("local-address")));
        // Refused with --serial, since a serial line has no address.
        if (!parsed || serial)
            return usageError(program, QStringLiteral("bad --local-address (a dotted IPv4 address, network only)"));
        localAddress = QHostAddress(*parsed);
    }

    QEventLoop loop;
    int exitCode = 0;
    // Declared after `loop`, so it is destroyed first. That deletes the endpoints, the runner and
    // the objects wireScriptRunner makes while the loop still exists.
    QObject scope;   // owns everything below; destroyed before the function returns
    // `endpoints` keeps creation order for opening, `endpointOfSite` finds a site's endpoint, and
    // `units` is handed to the ScriptRunner in identity order.
    QList<UnitEndpoint *> endpoints;
    QMap<std::uint32_t, UnitEndpoint *> endpointOfSite;
    QList<SimUnit *> units;
    for (const UnitIdentity &identity : std::as_const(identities)) {
        // With --serial every unit shares the first endpoint, whatever its site. Otherwise there
        // is one endpoint per site: for example, 12345678:00 and 12345678:11 share one socket,
        // while 87654321:00 gets its own.
        UnitEndpoint *endpoint = serial && !endpoints.isEmpty() ? endpoints.first() : endpointOfSite.value(identity.siteNumber);
        if (!endpoint) {
            ByteChannel *channel = nullptr;
            // The medium is chosen in the order serial, then TCP, then UDP.
            if (serial)
                channel = new SerialChannel(parser.value(QStringLiteral("serial")));
            else if (tcp) {
                auto *tcpChannel = new TcpChannel(station, stationPort, *reconnectMs);
                tcpChannel->setLocalAddress(localAddress);
                channel = tcpChannel;
            } else {
                auto *udpChannel = new UdpChannel(station, stationPort, static_cast<quint16>(*localPort));
                udpChannel->setLocalAddress(localAddress);
                channel = udpChannel;
            }
            // Every channel gets the same pacing.
            channel->setPacing(pacing);
            endpoint = new UnitEndpoint(channel, &scope);
            endpoints.append(endpoint);
            endpointOfSite.insert(identity.siteNumber, endpoint);
            // Events from every endpoint are printed as they come.
            QObject::connect(endpoint, &UnitEndpoint::eventLine, &scope, &printLine);
        }
        auto *unit = new SimUnit(identity, *ip);
        unit->setFaults(faults);
        unit->setResendPolicy(resend);
        // Only main units are given the optical counts.
        if (identity.deviceNumber == 0)
            unit->setOpticalCounts(counts);
        endpoint->addUnit(unit);
        units.append(unit);
    }

    auto *runner = new ScriptRunner(units, nullptr, &scope);
    // Checked after all units exist; on failure, `scope` still deletes everything made so far.
    if (!wireScriptRunner(runner, loop, scope, parser))
        return usageError(program, QStringLiteral("bad --report-every or --report-command"));

    for (UnitEndpoint *endpoint : std::as_const(endpoints)) {
        // Shared by every copy of the lambda, so each endpoint prints its ready line only on its
        // first ready signal and ignores later ones.
        auto announced = std::make_shared<bool>(false);
        QObject::connect(endpoint, &UnitEndpoint::ready, &scope, [endpoint, announced] {
            if (*announced)
                return;
            *announced = true;
            QStringList names;
            // Lists the names in the order the units were added to this endpoint.
            for (const SimUnit *unit : endpoint->units())
                names.append(unit->name());
            printLine(QStringLiteral("ready transport=%1 %2 units=%3")
                          .arg(endpoint->channel()->kind(), endpoint->channel()->describe(), names.join(QLatin1Char(','))));
        });
        // Any endpoint failure ends the loop with 2, writing an error event line and the message
        // through printError. The captured locals all outlive loop.exec().
        QObject::connect(endpoint, &UnitEndpoint::failed, &loop, [&](const QString &text) {
            printLine(QStringLiteral("error text=") + text);
            printError(program + QStringLiteral(": ") + text);
            exitCode = 2;
            loop.exit(2);
        });
    }
    // Opened from the loop, so that a failure reported at once still ends it.
    QTimer::singleShot(0, &scope, [&] {
        // Opens every endpoint, in creation order.
        for (UnitEndpoint *endpoint : std::as_const(endpoints))
            endpoint->open();
    });
    // Returns 0 after a quit command or signal, and 2 after an endpoint failure.
    exitCode = loop.exec();
    return exitCode;
}

} // namespace rm::sim
