/*
 * Implements the simulated unit: a map of parameter values keyed by object code, answers to query
 * and set commands, and outgoing reports held pending until a matching automatic answer arrives.
 * handleFrame sends each decoded frame one of two ways: query and set commands to answerCommand,
 * report answers to checkAutoResponse. Each report has its own single-shot timer; a timeout
 * resends until the try limit, then closes the report as unanswered. Closed reports are remembered
 * in a short list so later answers can be marked repeat or late. Outcomes leave as eventLine and
 * typed signals, frames as frameOut.
 */
#include "sim/sim_unit.h"

#include "sim/frame_forms.h"

#include "protocol/frame.h"
#include "protocol/value_codec.h"

#include <QTimer>

#include <algorithm>

namespace rm::sim {

namespace {

// Response flags a unit writes in its answers.
constexpr std::uint8_t FlagSuccess = 0;
constexpr std::uint8_t FlagConditional = 1;   // some objects carry an object error code
constexpr std::uint8_t FlagLength = 3;        // the object list does not add up
constexpr std::uint8_t FlagCrc = 4;           // the command's CRC did not match

// Object error codes.
constexpr std::uint8_t ObjectUnknown = 1;
constexpr std::uint8_t ObjectLengthMismatch = 4;

// At most this many closed reports are kept; once one is dropped, an answer to it reads as an
// unknown packet.
constexpr int ClosedMemory = 16;

void appendObjectWithError(QByteArray &objects, std::uint16_t code, std::uint8_t error,
                           QByteArrayView content)
{
    // The object error goes in the top four bits and the code keeps its low twelve: code 0x0301
    // with error 4 becomes 0x4301.
    AppendObject(objects, static_cast<std::uint16_t>((code & 0x0FFF) | (error & 0x0F) << 12), content);
}

} // namespace

QByteArray reportObjects(std::uint8_t kind, const QList<AlarmState> &alarms)
{
    QByteArray objects;
    AppendObject(objects, ReportKindCode, QByteArray(1, static_cast<char>(kind)));
    // Only kind 1 carries alarm objects; for any other kind the list holds just the kind object
    // and alarms are ignored.
    if (kind == 1) {
        for (const AlarmState &alarm : alarms)
            AppendObject(objects, alarm.code, QByteArray(1, static_cast<char>(alarm.status)));
    }
    return objects;
}

SimUnit::SimUnit(const UnitIdentity &identity, std::uint32_t ipv4, QObject *parent)
    : QObject(parent),
      m_identity(identity),
      m_kind(identity.deviceNumber == 0 ? UnitKind::Main : UnitKind::Remote),
      m_values(initialValues(m_kind, identity.siteNumber, identity.deviceNumber, ipv4))
{
}

SimUnit::~SimUnit() = default;

QString SimUnit::name() const
{
    return siteText(m_identity.siteNumber) + QLatin1Char(':') + deviceText(m_identity.deviceNumber);
}

void SimUnit::setResendPolicy(const ResendPolicy &policy)
{
    m_resend = policy;
    // Tries are held to 1..10 and the timeout to at least 1 ms, so a report is always sent at
    // least once and the timer never runs at zero.
    m_resend.tries = std::clamp(policy.tries, 1, 10);
    m_resend.timeoutMs = std::max(policy.timeoutMs, 1);
}

std::optional<QByteArray> SimUnit::value(std::uint16_t code) const
{
    const auto it = m_values.constFind(code);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void SimUnit::setValue(std::uint16_t code, const QByteArray &content)
{
    m_values[code] = content;
    // The identity follows a set of these codes only at the expected lengths (4 and 1 bytes);
    // other lengths are stored but leave the identity unchanged.
    if (code == SiteNumberCode && content.size() == 4) {
        std::uint32_t site = 0;
        // The site is read little-endian: content 78 56 34 12 gives site 0x12345678.
        for (int i = 3; i >= 0; --i)
            site = site << 8 | static_cast<std::uint8_t>(content[i]);
        m_identity.siteNumber = site;
    } else if (code == DeviceNumberCode && content.size() == 1) {
        m_identity.deviceNumber = static_cast<std::uint8_t>(content[0]);
    }
}

QString SimUnit::head(const QString &verb) const
{
    return verb + QStringLiteral(" site=") + siteText(m_identity.siteNumber) + QStringLiteral(" dev=")
           + deviceText(m_identity.deviceNumber);
}

void SimUnit::handleFrame(const QByteArray &decoded, bool crcOk)
{
    // Frames shorter than a header are dropped without any event.
    if (decoded.size() < MinFrameBytes)
        return;
    const FrameFields fields = fieldsOfFrame(decoded);
    if (fields.commandCode == CmdReport) {
        checkAutoResponse(decoded, crcOk);
        return;
    }
    // Any other command code is logged as ignored and gets no answer.
    if (fields.commandCode == CmdQuery || fields.commandCode == CmdSet) {
        answerCommand(decoded, crcOk);
        return;
    }
    Q_EMIT eventLine(head(QStringLiteral("ignored")) + QStringLiteral(" reason=command cmd=")
                     + QString::number(fields.commandCode) + QStringLiteral(" pkt=")
                     + QString::number(fields.packetNumber));
}

void SimUnit::answerCommand(const QByteArray &decoded, bool crcOk)
{
    const FrameFields request = fieldsOfFrame(decoded);
    const QByteArray requestObjects = objectListOf(decoded);
    Q_EMIT commandReceived(request.commandCode, request.packetNumber, requestObjects);
    Q_EMIT eventLine(head(QStringLiteral("command")) + QStringLiteral(" cmd=")
                     + QString::number(request.commandCode) + QStringLiteral(" pkt=")
                     + QString::number(request.packetNumber) + QStringLiteral(" crc=")
                     + (crcOk ? QStringLiteral("ok") : QStringLiteral("bad")) + QStringLiteral(" objects=")
                     + describeObjects(requestObjects));

    // The answer is written before a set of 0x0101/0x0102 takes effect: it carries the header the
    // command was addressed to.
    FrameFields answer = request;
    // The copied request header keeps site, device, command code and packet number as the station
    // sent them; only the flags are rewritten.
    answer.interactionFlag = 0x00;
    answer.responseFlag = FlagSuccess;

    QByteArray objects;
    QList<QPair<std::uint16_t, QByteArray>> toApply;
    // With a bad CRC the request objects are echoed unchanged and none are applied, whatever they
    // contain.
    if (!crcOk) {
        answer.responseFlag = FlagCrc;
        objects = requestObjects;
    } else {
        const ObjectWalk walk = WalkObjects(decoded);
        bool objectError = false;
        for (const MonitorObject &object : walk.objects) {
            const std::uint16_t code = object.code;
            // On a main unit this code is answered from the optical counts instead of the value
            // map, for query and set alike, and nothing is applied.
            if (code == InitRemoteUnitCode && m_kind == UnitKind::Main) {
                AppendObject(objects, code, initRemoteUnitContent(m_opticalCounts));
                continue;
            }
            const auto it = m_values.constFind(code);
            if (it == m_values.cend()) {
                appendObjectWithError(objects, code, ObjectUnknown, object.content);
                objectError = true;
                continue;
            }
            // A query returns the stored content; the content sent with the request is not
            // checked.
            if (request.commandCode == CmdQuery) {
                AppendObject(objects, code, *it);
                continue;
            }
            // A set must keep the stored length: writing 2 bytes to a 1-byte value is refused with
            // error 4 and the request's content is echoed.
            if (object.content.size() != it->size()) {
                appendObjectWithError(objects, code, ObjectLengthMismatch, object.content);
                objectError = true;
                continue;
            }
            // Valid objects of a set are still applied when others in the same command fail; the
            // flag then becomes conditional.
            toApply.append({code, object.content.toByteArray()});
            AppendObject(objects, code, object.content);
        }
        // A truncated object list outranks object errors: flag 3 wins over flag 1.
        if (walk.truncated)
            answer.responseFlag = FlagLength;
        else if (objectError)
            answer.responseFlag = FlagConditional;
    }

    // Values are applied before the silent check, so a silent unit still takes the set but sends
    // no answer.
    for (const auto &[code, content] : toApply) {
        setValue(code, content);
        Q_EMIT valueApplied(code, content);
        Q_EMIT eventLine(head(QStringLiteral("set")) + QStringLiteral(" code=") + codeText(code)
                         + QStringLiteral(" value=") + QString::fromLatin1(content.toHex().toUpper()));
    }

    if (m_faults.silent) {
        Q_EMIT eventLine(head(QStringLiteral("silent")) + QStringLiteral(" cmd=")
                         + QString::number(request.commandCode) + QStringLiteral(" pkt=")
                         + QString::number(request.packetNumber));
        return;
    }
    // A forced error flag replaces whatever flag the checks chose, the CRC flag included.
    if (m_faults.errorFlag)
        answer.responseFlag = *m_faults.errorFlag;

    const QByteArray raw = composeRawFrame(answer, objects);
    Q_EMIT eventLine(QStringLiteral("answer site=") + siteText(answer.siteNumber) + QStringLiteral(" dev=")
                     + deviceText(answer.deviceNumber) + QStringLiteral(" cmd=")
                     + QString::number(answer.commandCode) + QStringLiteral(" pkt=")
                     + QString::number(answer.packetNumber) + QStringLiteral(" flag=")
                     + QString::number(answer.responseFlag) + QStringLiteral(" objects=")
                     + describeObjects(objects));
    Q_EMIT commandAnswered(answer.commandCode, answer.packetNumber, answer.responseFlag, objects);
    // The CRC is not corrupted here; the endpoint inverts it when asked.
    Q_EMIT frameOut(raw, m_faults.badCrc);
}

std::uint16_t SimUnit::nextPacketNumber()
{
    // 0 and 0xFFFF are skipped: the station does not record 0xFFFF as a packet number.
    do {
        // The counter starts at 0, so the first report is packet 1; after 0xFFFE it skips 0xFFFF
        // and 0 and goes on at 1.
        ++m_packetCounter;
    } while (m_packetCounter == 0 || m_packetCounter == 0xFFFF);
    return m_packetCounter;
}

std::uint16_t SimUnit::sendReport(std::uint8_t kind, const QList<AlarmState> &alarms)
{
    if (kind == 1) {
        for (const AlarmState &alarm : alarms) {
            // Only alarm codes the unit already holds are updated; unknown codes are still
            // reported but not stored.
            if (m_values.contains(alarm.code))
                m_values[alarm.code] = QByteArray(1, static_cast<char>(alarm.status));
        }
    }
    FrameFields fields;
    fields.linkType = m_linkType;
    fields.siteNumber = m_identity.siteNumber;
    fields.deviceNumber = m_identity.deviceNumber;
    fields.packetNumber = nextPacketNumber();
    // A report goes out with interaction flag 0x80 and response flag 0xFF; its answer is accepted
    // only with flag 0.
    fields.interactionFlag = 0x80;
    fields.commandCode = CmdReport;
    fields.responseFlag = 0xFF;

    PendingReport pending;
    pending.objects = reportObjects(kind, alarms);
    pending.raw = composeRawFrame(fields, pending.objects);
    pending.kind = kind;
    // The timer is a child of the unit, so it is destroyed with the unit even while the report is
    // pending.
    pending.timer = new QTimer(this);
    pending.timer->setSingleShot(true);
    const std::uint16_t packet = fields.packetNumber;
    // The lambda captures the packet number rather than an iterator, since m_pending may rehash
    // before the timer fires.
    connect(pending.timer, &QTimer::timeout, this, [this, packet] { reportTimedOut(packet); });
    m_pending.insert(packet, pending);
    // The entry is inserted before sending, so an answer delivered synchronously through frameOut
    // finds it pending.
    transmitReport(packet);
    return packet;
}

QList<std::uint16_t> SimUnit::outstandingReports() const
{
    QList<std::uint16_t> packets = m_pending.keys();
    // Hash keys come in no fixed order; they are sorted so status output is stable.
    std::sort(packets.begin(), packets.end());
    return packets;
}

void SimUnit::transmitReport(std::uint16_t packet)
{
    auto it = m_pending.find(packet);
    if (it == m_pending.end())
        return;
    // attempts counts every send, the first included; reportTimedOut compares it with the try
    // limit.
    ++it->attempts;
    Q_EMIT eventLine(head(QStringLiteral("report")) + QStringLiteral(" kind=") + QString::number(it->kind)
                     + QStringLiteral(" pkt=") + QString::number(packet) + QStringLiteral(" try=")
                     + QString::number(it->attempts) + QStringLiteral(" objects=")
                     + describeObjects(it->objects));
    Q_EMIT reportSent(packet, it->kind, it->attempts);
    // The timer starts before frameOut, so a synchronous answer that closes the report stops a
    // running timer.
    it->timer->start(m_resend.timeoutMs);
    // Copied: a receiver of frameOut may re-enter this unit (an in-process station answering at
    // once) and change m_pending.
    const QByteArray raw = it->raw;
    Q_EMIT frameOut(raw, m_faults.badCrc);
}

void SimUnit::reportTimedOut(std::uint16_t packet)
{
    auto it = m_pending.find(packet);
    if (it == m_pending.end())
        return;
    // With tries 3 the report is sent at attempts 1, 2 and 3; the third timeout closes it as
    // unanswered.
    if (it->attempts < m_resend.tries) {
        transmitReport(packet);
        return;
    }
    const int tries = it->attempts;
    // deleteLater, because this runs inside the timer's own timeout signal.
    it->timer->deleteLater();
    rememberClosed(packet, it->objects, false);
    m_pending.erase(it);
    Q_EMIT eventLine(head(QStringLiteral("report-unanswered")) + QStringLiteral(" pkt=")
                     + QString::number(packet) + QStringLiteral(" tries=") + QString::number(tries));
    Q_EMIT reportUnanswered(packet, tries);
}

void SimUnit::checkAutoResponse(const QByteArray &decoded, bool crcOk)
{
    const FrameFields fields = fieldsOfFrame(decoded);
    const QByteArray objects = objectListOf(decoded);
    const std::uint16_t packet = fields.packetNumber;

    QStringList reasons;
    const ClosedReport *closed = nullptr;
    QByteArray expected;
    const auto pendingIt = m_pending.constFind(packet);
    if (pendingIt != m_pending.cend()) {
        expected = pendingIt->objects;
    } else {
        // The last match wins, so if a packet number recurs after wrapping, the newest closed
        // report is used.
        for (const ClosedReport &c : std::as_const(m_closed)) {
            if (c.packet == packet)
                closed = &c;
        }
        if (closed)
            expected = closed->objects;
    }
    // A packet neither pending nor recently closed is unknown, and its objects are not compared.
    const bool known = pendingIt != m_pending.cend() || closed;
    if (!crcOk)
        reasons.append(QStringLiteral("crc"));
    if (!known)
        reasons.append(QStringLiteral("packet"));
    if (fields.responseFlag != 0)
        reasons.append(QStringLiteral("flag"));
    if (known && objects != expected)
        reasons.append(QStringLiteral("objects"));

    const bool ok = reasons.isEmpty();
    QString line = head(QStringLiteral("autoresponse")) + QStringLiteral(" pkt=") + QString::number(packet)
                   + QStringLiteral(" ok=") + (ok ? QStringLiteral("1") : QStringLiteral("0"));
    if (!ok)
        line += QStringLiteral(" reason=") + reasons.join(QLatin1Char(','));
    // An answer to a closed report is still checked; it is marked repeat if the report had been
    // answered, late if it had been given up.
    if (closed)
        line += closed->answered ? QStringLiteral(" repeat=1") : QStringLiteral(" late=1");
    line += QStringLiteral(" flag=") + QString::number(fields.responseFlag) + QStringLiteral(" objects=")
            + describeObjects(objects);
    Q_EMIT eventLine(line);

    // Only a good answer to a pending report closes it; a bad one leaves the timer running so the
    // report is resent.
    if (ok && pendingIt != m_pending.cend()) {
        PendingReport done = m_pending.take(packet);
        done.timer->stop();
        done.timer->deleteLater();
        rememberClosed(packet, done.objects, true);
    }
    Q_EMIT autoResponseChecked(packet, ok, reasons.join(QLatin1Char(',')));
}

void SimUnit::rememberClosed(std::uint16_t packet, const QByteArray &objects, bool answered)
{
    // Entries are appended in order, so removeFirst drops the oldest.
    m_closed.append({packet, objects, answered});
    while (m_closed.size() > ClosedMemory)
        m_closed.removeFirst();
}

} // namespace rm::sim
