// A command end to end: the station's engine (in this process, over a UDP socket of its own)
// queries every row of the "network Parameter" page of a main unit from a `repeater-sim unit`
// process, from the send until the last value is stored (the answer wait ends after the commit);
// then a set of three of those rows. The floor it is held against is measured in the same run:
// a UDP round trip to a plain echo and one durable commit of the station's database settings.
// Limit: command time within 3 ms plus one durable commit of the UDP round trip.
//
// Usage: command_bench [--bench-dir DIR] [Google Benchmark flags]

#include "bench_support.h"

#include "engine/comm_engine.h"
#include "engine/link_port.h"

#include "engine/support/recording_window.h"

#include <QNetworkDatagram>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace rm::bench;

constexpr std::uint32_t Site = 0x00B00001;
const QString SiteName = QStringLiteral("BenchSite0");
const QString NetworkClass = QStringLiteral("network Parameter");
constexpr int NetworkPage = 1;
// Rows the set changes: harmless ones (the unit's address rows would move the site elsewhere).
const QStringList SetCodes{QStringLiteral("0134"), QStringLiteral("0111"), QStringLiteral("0112")};

// The network link of the station reduced to what the engine asks of it: a UDP socket bound to
// 127.0.0.1 that sends the engine's frames and hands every flagged datagram to the engine.
class UdpLinkPort : public rm::LinkPort {
public:
    UdpLinkPort()
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
    }
    void attach(rm::CommEngine &engine)
    {
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, &engine] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                const QByteArray data = datagram.data();
                m_peerIp = datagram.senderAddress().toString();
                m_peerPort = quint16(datagram.senderPort());
                if (data.size() >= 2 && data.front() == '\x7E' && data.back() == '\x7E')
                    engine.onNetworkFrame(data, m_peerIp, m_peerPort);
            }
        });
    }
    quint16 port() const { return m_socket.localPort(); }

    bool serialIsOpen() const override { return false; }
    qsizetype writeSerial(QByteArrayView) override { return 0; }
    bool sendSmsMessage(const QString &, QByteArrayView) override { return false; }
    bool smsAwaitingOk() const override { return false; }
    void setLastSmsPart(bool) override {}
    bool sendModemDeleteRead() override { return false; }
    rm::NetProtocol netProtocol() const override { return rm::NetProtocol::Udp; }
    bool gprsStyle() const override { return false; }
    bool netConnected() const override { return true; }
    bool sendNetwork(QByteArrayView wire, const QString &ip, quint16 port) override
    {
        m_socket.writeDatagram(wire.toByteArray(), QHostAddress(ip), port);
        return true;
    }
    QString lastUdpPeerIp() const override { return m_peerIp; }
    quint16 lastUdpPeerPort() const override { return m_peerPort; }
    bool peerRegistered(const QString &) const override { return true; }
    void releasePeer(const QString &) override {}

private:
    QUdpSocket m_socket;
    QString m_peerIp;
    quint16 m_peerPort = 0;
};

struct Setup {
    QString folder;
    std::unique_ptr<rm::Database> database;
    rm::test::RecordingWindow window;
    UdpLinkPort links;
    std::unique_ptr<rm::CommEngine> engine;
    QProcess unit;
    int pageRows = 0;
};
std::unique_ptr<Setup> g_setup;

struct Figures {
    RoundTrips udp;
    double commitMs = 0;
    double queryMedianMs = 0, queryP99Ms = 0, setMedianMs = 0, setP99Ms = 0;
    int queryRows = 0, storedValues = 0;
};
Figures g_figures;

int scalar(const QString &sql, const QVariantList &bindings = {})
{
    return scalarInt(*g_setup->database, sql, bindings);
}

void setUp(const BenchOptions &options)
{
    g_setup = std::make_unique<Setup>();
    Setup &s = *g_setup;
    s.folder = makeDataFolder(options.benchDir, QStringLiteral("command"), Site, 1);
    s.database = openDatabase(databaseFile(s.folder));
    g_figures.commitMs = durableCommitMs(*s.database, 200);

    const QString unitPort = QString::number(freePort(false));
    s.unit.start(siblingProgram("repeater-sim"),
                 {QStringLiteral("unit"), QStringLiteral("--udp"), QStringLiteral("--station"),
                  QStringLiteral("127.0.0.1:%1").arg(s.links.port()), QStringLiteral("--local-port"), unitPort,
                  QStringLiteral("--unit"), siteText(Site) + QStringLiteral(":00")});
    // The unit prints a line per frame: read as it comes (and dropped once it is ready), so that
    // a full pipe never stalls it.
    auto unitOut = std::make_shared<QByteArray>();
    QObject::connect(&s.unit, &QProcess::readyReadStandardOutput, &s.unit, [&s, unitOut] {
        const QByteArray more = s.unit.readAllStandardOutput();
        if (!unitOut->contains("ready"))
            *unitOut += more;
    });
    if (!waitUntil([&] { return unitOut->contains("ready") || s.unit.state() == QProcess::NotRunning; }, 20000) ||
        !unitOut->contains("ready"))
        die(QStringLiteral("repeater-sim unit did not get ready: ") + QString::fromUtf8(s.unit.readAllStandardError()));

    s.window.selectSite(SiteName, siteText(Site), Site);
    s.window.page = NetworkPage;
    s.window.paramClass = NetworkClass;
    s.engine = std::make_unique<rm::CommEngine>(*s.database, s.links, s.window);
    s.links.attach(*s.engine);
    s.engine->setCurrentDeviceAddress(QStringLiteral("127.0.0.1"), unitPort);
    s.pageRows = scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and ParamClass=?"),
                        {SiteName, NetworkClass});
}

// Runs one command through the engine and waits for the end of its answer wait; milliseconds.
double runCommand(rm::Command command)
{
    Setup &s = *g_setup;
    bool ended = false;
    const auto connection = QObject::connect(s.engine.get(), &rm::CommEngine::answerWaitEnded, [&] { ended = true; });
    QElapsedTimer clock;
    clock.start();
    if (!s.engine->startCommand(command))
        die(QStringLiteral("the engine sent no command: ") + s.window.messages.value(0).second);
    if (!waitUntil([&] { return ended; }, 10000))
        die(QStringLiteral("no answer from repeater-sim unit"));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    s.window.log.clear();
    s.window.events.clear();
    return ms;
}

void selectRows(const QStringList &codes)
{
    Setup &s = *g_setup;
    (void)s.database->exec(QStringLiteral("update Tab_DevParam set SelectFlag=0 where DevName=?"), {SiteName});
    if (codes.isEmpty()) {
        (void)s.database->exec(QStringLiteral("update Tab_DevParam set SelectFlag=1 where DevName=? and ParamClass=?"),
                               {SiteName, NetworkClass});
        return;
    }
    for (const QString &code : codes)
        (void)s.database->exec(QStringLiteral("update Tab_DevParam set SelectFlag=1 where DevName=? and ParamCode=?"),
                               {SiteName, code});
}

void UdpRoundTrip(benchmark::State &state)
{
    g_figures.udp = udpRoundTripIterations(state, 5000);
    state.counters["durable_commit_ms"] = g_figures.commitMs;
}

void NetworkPageQuery(benchmark::State &state)
{
    selectRows({});
    // A mark no answer writes: afterwards every row of the page must hold what the unit sent
    // (an empty telephone number included).
    (void)g_setup->database->exec(QStringLiteral("update Tab_DevParam set QueryValue='not read' where DevName=?"),
                                  {SiteName});
    const std::vector<double> samples = timedIterations(state, [] { return runCommand(rm::Command::ParameterQuery); });
    g_figures.queryMedianMs = percentileOf(samples, 50);
    g_figures.queryP99Ms = percentileOf(samples, 99);
    g_figures.queryRows = g_setup->pageRows;
    g_figures.storedValues = scalar(QStringLiteral("select count(*) from Tab_DevParam where DevName=? and "
                                                   "ParamClass=? and QueryValue<>'not read'"),
                                    {SiteName, NetworkClass});
    state.counters["rows"] = g_figures.queryRows;
    state.counters["values_stored"] = g_figures.storedValues;
    state.counters["median_ms"] = g_figures.queryMedianMs;
    state.counters["p99_ms"] = g_figures.queryP99Ms;
}

void NetworkPageSet(benchmark::State &state)
{
    selectRows(SetCodes);
    const QStringList values{QStringLiteral("60"), QStringLiteral("13800000001"), QStringLiteral("13800000002")};
    for (int k = 0; k < SetCodes.size(); ++k)
        (void)g_setup->database->exec(QStringLiteral("update Tab_DevParam set SetValue=? where DevName=? and ParamCode=?"),
                                      {values[k], SiteName, SetCodes[k]});
    const std::vector<double> samples = timedIterations(state, [] { return runCommand(rm::Command::ParameterSet); });
    g_figures.setMedianMs = percentileOf(samples, 50);
    g_figures.setP99Ms = percentileOf(samples, 99);
    state.counters["median_ms"] = g_figures.setMedianMs;
    state.counters["p99_ms"] = g_figures.setP99Ms;
}

BENCHMARK(UdpRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NetworkPageQuery)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NetworkPageSet)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const Figures &f = g_figures;
    const double limit = f.udp.medianMs + f.commitMs + 3.0;
    std::printf("\ncommand summary (load average %.2f at the end)\n", loadAverage());
    std::printf("  UDP round trip median %.3f ms, durable commit median %.3f ms: limit %.3f ms\n", f.udp.medianMs,
                f.commitMs, limit);
    std::printf("  query of %d rows (%d values stored): median %.3f ms, p99 %.3f ms; median / limit = %.2f (%s)\n",
                f.queryRows, f.storedValues, f.queryMedianMs, f.queryP99Ms, f.queryMedianMs / limit,
                verdict(f.queryMedianMs <= limit && f.storedValues == f.queryRows));
    std::printf("  set of %lld rows: median %.3f ms, p99 %.3f ms; median / limit = %.2f (%s)\n",
                static_cast<long long>(SetCodes.size()), f.setMedianMs, f.setP99Ms, f.setMedianMs / limit,
                verdict(f.setMedianMs <= limit));
}

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, setUp, [] {
        printSummary();
        g_setup->unit.terminate();
        g_setup->unit.waitForFinished(10000);
        g_setup.reset();
    });
}
