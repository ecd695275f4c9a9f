/*
 * Runs a load test: a FloodRun owns FloodUnit objects, each with its own UDP or TCP socket and
 * site number, that send alarm reports and match answers by packet number. Units call back into
 * the run, so counters, latencies and the decision to keep sending live in one place. In closed
 * loop each answer or time-out triggers a unit's next report; in open loop a 5 ms tick sends what
 * the elapsed time owes. After sending ends, the run waits until nothing is outstanding or the
 * drain timer fires, then finish computes the statistics once.
 */
#include "sim/flood.h"

#include "sim/frame_forms.h"
#include "sim/frame_stream.h"
#include "sim/sim_unit.h"

#include "protocol/frame.h"

#include <QHash>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>

namespace rm::sim {

// The by-value copy is sorted, not the caller's list. Nearest rank is ceil(p% of n): with 10
// samples, p 50 gives rank 5 (index 4) and p 99 gives rank 10, the largest.
double percentile(QList<double> samples, double p)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<qsizetype>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<qsizetype>(rank - 1, 0, samples.size() - 1)];
}

// One unit of the flood: its own socket, packet numbers and the reports waiting for answers.
class FloodUnit : public QObject
{
public:
    FloodUnit(FloodRun *run, std::uint32_t site)
        : QObject(run), m_run(run), m_site(site), m_timeout(new QTimer(this))
    {
        m_timeout->setSingleShot(true);
        connect(m_timeout, &QTimer::timeout, this, [this] { closedLoopTimedOut(); });
    }

    // A TCP unit is ready only once connected; a UDP unit is ready as soon as it is bound, so in
    // closed loop its first report leaves inside this call.
    void open()
    {
        const FloodOptions &o = m_run->m_options;
        if (o.tcp) {
            m_tcp = new QTcpSocket(this);
            connect(m_tcp, &QTcpSocket::connected, this, [this] { m_run->unitReady(this); });
            connect(m_tcp, &QTcpSocket::readyRead, this, [this] { bytes(m_tcp->readAll(), false); });
            connect(m_tcp, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
                Q_EMIT m_run->eventLine(QStringLiteral("flood-error site=") + siteText(m_site)
                                        + QStringLiteral(" text=") + m_tcp->errorString());
            });
            m_tcp->connectToHost(o.station, o.stationPort);
            return;
        }
        m_udp = new QUdpSocket(this);
        connect(m_udp, &QUdpSocket::readyRead, this, [this] {
            while (m_udp->hasPendingDatagrams()) {
                // pendingDatagramSize may be negative; clamping to 0 keeps the buffer size valid,
                // and a failed read is dropped.
                QByteArray d(static_cast<qsizetype>(std::max<qint64>(m_udp->pendingDatagramSize(), 0)), '\0');
                const qint64 n = m_udp->readDatagram(d.data(), d.size());
                if (n >= 0) {
                    d.resize(n);
                    bytes(d, true);
                }
            }
        });
        // Port 0 gives each unit its own system-chosen local port; a loopback station keeps the
        // socket on the loopback interface.
        m_udp->bind(o.station.isLoopback() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4), 0);
        m_run->unitReady(this);
    }

    bool connected() const
    {
        return m_udp || (m_tcp && m_tcp->state() == QAbstractSocket::ConnectedState);
    }

    bool waiting() const { return !m_outstanding.isEmpty(); }

    void sendReport()
    {
        // Packet numbers run 1..0xFFFE and wrap, skipping 0 and 0xFFFF.
        do {
            ++m_packet;
        } while (m_packet == 0 || m_packet == 0xFFFF);
        // The objects' values swap with the packet's parity (odd: 1 then 0; even: 0 then 1), and
        // the answer must echo these exact bytes.
        const bool first = (m_packet & 1) != 0;
        const QByteArray objects = reportObjects(1, {{0x0301, static_cast<std::uint8_t>(first ? 1 : 0)},
                                                     {0x0302, static_cast<std::uint8_t>(first ? 0 : 1)}});
        FrameFields fields;
        fields.linkType = CommNetwork;
        fields.siteNumber = m_site;
        fields.deviceNumber = 0;
        fields.packetNumber = m_packet;
        fields.interactionFlag = 0x80;
        fields.commandCode = CmdReport;
        fields.responseFlag = 0xFF;
        const QByteArray wire = binaryWireForm(composeRawFrame(fields, objects));
        // Recorded before writing, keyed by packet number, so bytes() can match the answer and
        // time it.
        m_outstanding.insert(m_packet, {m_run->m_clock.nsecsElapsed(), objects});
        if (m_tcp)
            m_tcp->write(wire);
        else
            m_udp->writeDatagram(wire, m_run->m_options.station, m_run->m_options.stationPort);
        m_run->sent();
        if (m_run->m_options.rate <= 0)
            m_timeout->start(m_run->m_options.timeoutMs);
    }

    // Reports older than the time-out count as lost (open loop, and at the end of a run).
    qint64 expire(qint64 nowNs, bool all)
    {
        qint64 expired = 0;
        // 2000 ms is 2,000,000,000 ns, beyond a 32-bit int, hence the 64-bit product.
        const qint64 limitNs = static_cast<qint64>(m_run->m_options.timeoutMs) * 1000000;
        for (auto it = m_outstanding.begin(); it != m_outstanding.end();) {
            if (all || nowNs - it->sentNs > limitNs) {
                it = m_outstanding.erase(it);
                ++expired;
            } else {
                ++it;
            }
        }
        return expired;
    }

private:
    struct Outstanding {
        qint64 sentNs = 0;
        QByteArray objects;
    };

    void bytes(const QByteArray &data, bool datagram)
    {
        // A datagram holds whole frames, so a leftover partial frame is discarded after each one;
        // a TCP stream keeps it for the next read.
        const QList<ReceivedFrame> frames = m_reader.feed(data);
        if (datagram)
            m_reader.reset();
        for (const ReceivedFrame &frame : frames) {
            const FrameFields f = fieldsOfFrame(frame.decoded);
            const auto it = m_outstanding.find(f.packetNumber);
            // Only this unit's answers count: a station that routes answers by address alone may
            // hand another unit's answer (with a packet number that happens to match) to this one.
            if (f.commandCode != CmdReport || f.siteNumber != m_site || f.deviceNumber != 0
                || it == m_outstanding.end())
                continue;
            // Good needs a matching CRC, response flag 0 and the report's own object bytes;
            // otherwise the answer counts as bad, and either way the report stops waiting.
            const bool good = frame.crcOk && f.responseFlag == 0 && objectListOf(frame.decoded) == it->objects;
            const double ms = static_cast<double>(m_run->m_clock.nsecsElapsed() - it->sentNs) / 1e6;
            m_outstanding.erase(it);
            m_run->answered(ms, good);
            // In closed loop the answer frees the unit: the time-out stops and the next report
            // goes out at once, so checkDrained is reached only after sending ends.
            if (m_run->m_options.rate <= 0) {
                m_timeout->stop();
                if (m_run->maySend()) {
                    sendReport();
                    continue;
                }
            }
            m_run->checkDrained();
        }
    }

    void closedLoopTimedOut()
    {
        // With all set, every waiting report of this unit counts as lost, whatever its age.
        m_run->lost(expire(0, true));
        if (m_run->maySend())
            sendReport();
        else
            m_run->checkDrained();
    }

    FloodRun *m_run;
    std::uint32_t m_site;
    std::uint16_t m_packet = 0;
    QTimer *m_timeout;
    QUdpSocket *m_udp = nullptr;
    QTcpSocket *m_tcp = nullptr;
    FrameStreamReader m_reader;
    QHash<std::uint16_t, Outstanding> m_outstanding;
};

FloodRun::FloodRun(const FloodOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_rateTimer(new QTimer(this)), m_endTimer(new QTimer(this)),
      m_drainTimer(new QTimer(this))
{
    // At least one unit keeps the modulo in tick from dividing by zero; at least 1 ms keeps the
    // time-out positive.
    m_options.units = std::max(options.units, 1);
    m_options.timeoutMs = std::max(options.timeoutMs, 1);
    m_rateTimer->setInterval(5);
    connect(m_rateTimer, &QTimer::timeout, this, &FloodRun::tick);
    m_endTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &FloodRun::endSending);
    m_drainTimer->setSingleShot(true);
    connect(m_drainTimer, &QTimer::timeout, this, &FloodRun::finish);
}

FloodRun::~FloodRun() = default;

void FloodRun::start()
{
    // Clock and sending flag are set before any unit opens, because a UDP unit in closed loop
    // sends from inside open().
    m_clock.start();
    m_sending = true;
    Q_EMIT eventLine(QStringLiteral("flood-start units=%1 transport=%2 station=%3:%4 rate=%5")
                         .arg(m_options.units)
                         .arg(m_options.tcp ? QStringLiteral("tcp") : QStringLiteral("udp"))
                         .arg(m_options.station.toString())
                         .arg(m_options.stationPort)
                         .arg(m_options.rate > 0 ? QString::number(m_options.rate) : QStringLiteral("closed-loop")));
    if (m_options.durationMs > 0)
        m_endTimer->start(m_options.durationMs);
    for (int i = 0; i < m_options.units; ++i)
        m_units.append(new FloodUnit(this, m_options.firstSite + static_cast<std::uint32_t>(i)));
    if (m_options.rate > 0)
        m_rateTimer->start();
    for (FloodUnit *unit : std::as_const(m_units))
        unit->open();
}

bool FloodRun::maySend() const
{
    return m_sending && (m_options.count <= 0 || m_stats.sent < m_options.count);
}

void FloodRun::unitReady(FloodUnit *unit)
{
    if (m_options.rate <= 0 && maySend())
        unit->sendReport();
}

void FloodRun::sent()
{
    ++m_stats.sent;
    if (m_options.count > 0 && m_stats.sent >= m_options.count)
        endSending();
}

void FloodRun::answered(double latencyMs, bool good)
{
    if (good) {
        ++m_stats.answered;
        m_latencies.append(latencyMs);
    } else {
        ++m_stats.bad;
    }
}

void FloodRun::lost(qint64 reports)
{
    m_stats.lost += reports;
}

void FloodRun::tick()
{
    if (!maySend())
        return;
    // A late tick (busy event loop) catches up, but never beyond what the duration allows.
    double seconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    if (m_options.durationMs > 0)
        seconds = std::min(seconds, m_options.durationMs / 1000.0);
    // Reports owed since start, less those already sent: at rate 1000 and 12.3 ms elapsed, due is
    // 12.3, so with 10 sent 2 go out; with a 1000 ms duration, a tick at 1.2 s still owes at most
    // rate times 1 s.
    const double due = seconds * m_options.rate;
    qint64 toSend = static_cast<qint64>(due) - m_stats.sent;
    // A unit that cannot send yet (TCP still connecting) is skipped; a full round without a
    // ready unit leaves the rest for the next tick.
    int skipped = 0;
    // skipped counts consecutive unconnected units, so the loop ends after one full round finds
    // none ready; any send resets it.
    while (toSend > 0 && maySend() && skipped < m_units.size()) {
        FloodUnit *unit = m_units[m_nextUnit];
        m_nextUnit = (m_nextUnit + 1) % static_cast<int>(m_units.size());
        if (!unit->connected()) {
            ++skipped;
            continue;
        }
        skipped = 0;
        unit->sendReport();
        --toSend;
    }
    const qint64 now = m_clock.nsecsElapsed();
    // Open loop has no per-report timer, so aged reports are expired here each tick.
    for (FloodUnit *unit : std::as_const(m_units))
        m_stats.lost += unit->expire(now, false);
}

void FloodRun::endSending()
{
    if (!m_sending)
        return;
    m_sending = false;
    m_endTimer->stop();
    m_rateTimer->stop();
    // The drain timer bounds the wait for last answers to timeoutMs; checkDrained may finish
    // sooner when no unit is waiting.
    m_drainTimer->start(m_options.timeoutMs);
    checkDrained();
}

void FloodRun::checkDrained()
{
    if (m_sending || m_finished)
        return;
    for (FloodUnit *unit : std::as_const(m_units)) {
        if (unit->waiting())
            return;
    }
    // Finish from the event loop, not from inside a unit's read handler.
    QTimer::singleShot(0, this, &FloodRun::finish);
}

void FloodRun::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_drainTimer->stop();
    // Whatever is still waiting at the end, including after stop(), counts as lost.
    for (FloodUnit *unit : std::as_const(m_units))
        m_stats.lost += unit->expire(0, true);
    m_stats.elapsedSeconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    // Zero elapsed time gives 0 rather than a division by zero.
    m_stats.answersPerSecond = m_stats.elapsedSeconds > 0 ? static_cast<double>(m_stats.answered) / m_stats.elapsedSeconds : 0;
    m_stats.medianMs = percentile(m_latencies, 50);
    m_stats.p99Ms = percentile(m_latencies, 99);
    Q_EMIT finished(m_stats);
}

QString FloodRun::summaryLine(const FloodStats &s)
{
    return QStringLiteral("flood sent=%1 answered=%2 lost=%3 bad=%4 elapsed_s=%5 answers_per_s=%6 median_ms=%7 p99_ms=%8")
        .arg(s.sent)
        .arg(s.answered)
        .arg(s.lost)
        .arg(s.bad)
        .arg(s.elapsedSeconds, 0, 'f', 3)
        .arg(s.answersPerSecond, 0, 'f', 1)
        .arg(s.medianMs, 0, 'f', 3)
        .arg(s.p99Ms, 0, 'f', 3);
}

} // namespace rm::sim
