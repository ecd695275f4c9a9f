// Sending one frame on the active link: the serial line, short messages through the modem, or
// the network server. Every path logs what it sent and, unless the frame is an automatic answer
// to a report, shows the progress window and starts the answer wait.

#include "engine/comm_engine.h"

#include "protocol/frame.h"

namespace rm {

namespace {

const QString SendDataTag = QStringLiteral(" Send data:");
const QString AutoResponseTag = QStringLiteral(" Alarm autoResponse:");
const QString SerialClosedText = QStringLiteral("Serial port is closed!");

bool showsProgress(PendingCommand kind)
{
    return kind == PendingCommand::Query || kind == PendingCommand::Set || kind == PendingCommand::RemoteInit;
}

} // namespace

bool CommEngine::sendRawFrame(const QByteArray &raw)
{
    if (m_state.CommStyle == CommSms)
        return splitAndSendSms(raw, m_state.autoResponse ? m_state.SmsSenderNumber : m_state.CurDevTel);
    // raw[1 .. 15+n]: header, objects and CRC; the escaping adds the flags.
    const QByteArray wire = EscapeFrame(raw, raw.size() - 1);
    if (m_state.CommStyle == CommNetwork)
        return sendNetwork(wire);
    return sendOnPort(wire);
}

void CommEngine::sendAutoResponse(const QByteArray &raw, const ReplyTarget &target)
{
    m_state.autoResponse = true;
    if (m_state.CommStyle == CommSms) {
        splitAndSendSms(raw, target.smsNumber);
    } else {
        const QByteArray wire = EscapeFrame(raw, raw.size() - 1);
        if (m_state.CommStyle == CommNetwork) {
            // The answer goes back to whoever sent the report, whichever site is current.
            const bool tcp = m_links.netProtocol() == NetProtocol::Tcp;
            const QString peer = tcp ? target.tcpPeer : target.udpPeer;
            m_state.AnswerPending = false;
            m_answerTimer.stop();
            if (tcp && !m_links.netConnected()) {
                m_window.setSendResult(notConnectedText(), SendResultColour::Red);
            } else if (!m_links.sendNetwork(wire, peer, tcp ? target.tcpPort : target.udpPort)) {
                m_window.setSendResult(notConnectedText(), SendResultColour::Red);
            } else {
                if (tcp)
                    m_window.setSendResult(QString(), SendResultColour::Keep);
                logStamped(AutoResponseTag, BytesToHex(wire));
                Q_EMIT frameSent();
            }
        } else {
            sendOnPort(wire);
        }
    }
    // Whatever the path did, the flag never outlives this answer.
    m_state.autoResponse = false;
}

// ---- serial line ------------------------------------------------------------------------------

bool CommEngine::commonSendStart()
{
    if (!m_links.serialIsOpen()) {
        m_window.showMessage(MessageKind::Warning, SerialClosedText);
        return false;
    }
    if (!m_state.autoResponse && showsProgress(m_state.pending)) {
        m_window.showProgress();
        m_window.setBusyCursor(true);
    }
    m_state.AnswerPending = false;
    m_answerTimer.stop();
    return true;
}

void CommEngine::commonSendEnd(const QString &hexText)
{
    if (m_state.autoResponse)
        logStamped(AutoResponseTag, hexText);
    else if (showsProgress(m_state.pending))
        logStamped(SendDataTag, hexText);

    if (m_state.autoResponse)
        m_state.autoResponse = false;   // no answer is awaited
    else
        startAnswerWait();
    m_window.setBusyCursor(false);
    Q_EMIT frameSent();
}

bool CommEngine::sendOnPort(QByteArrayView wire)
{
    if (!commonSendStart())
        return false;
    // Byte by byte; a byte the port refuses ends the frame there, and the log shows what went.
    const qsizetype accepted = std::clamp<qsizetype>(m_links.writeSerial(wire), 0, wire.size());
    commonSendEnd(BytesToHex(wire.first(accepted)));
    return true;
}

// ---- short messages ---------------------------------------------------------------------------

// The frame goes out as one or more short messages, each a complete frame. Every part goes to
// the same destination, chosen once for the whole frame. A later part waits at most
// smsPartWaitTries * smsPartWaitMs for the modem's "OK" to the previous one; frames and timers
// keep being handled meanwhile.
bool CommEngine::splitAndSendSms(const QByteArray &raw, const QString &destination)
{
    const QList<SmsPart> parts = SplitSmsParts(raw, raw.size() - 3);
    m_links.setLastSmsPart(false);
    bool allSent = !parts.isEmpty();
    for (const SmsPart &part : parts) {
        if (part.last)
            m_links.setLastSmsPart(true);
        if (!sendSmsPart(part, destination))
            allSent = false;
        if (part.last)
            break;
        for (int tries = 0; tries < m_settings.smsPartWaitTries && m_links.smsAwaitingOk(); ++tries)
            pumpWait(m_settings.smsPartWaitMs);
    }
    return allSent;
}

bool CommEngine::sendSmsPart(const SmsPart &part, const QString &destination)
{
    if (!commonSendStart())
        return false;
    m_state.autoResponse = false;
    if (!m_links.sendSmsMessage(destination, SmsTextForm(part.raw, part.count))) {
        // "Send failed": nothing is awaited.
        m_window.setBusyCursor(false);
        return false;
    }
    // The message text itself was logged by the modem link as it went out.
    commonSendEnd(QString());
    return true;
}

// ---- network ----------------------------------------------------------------------------------

QString CommEngine::notConnectedText() const
{
    return m_links.gprsStyle() ? QStringLiteral("GPRS not connected") : QStringLiteral("Ethernet not connected");
}

bool CommEngine::sendNetwork(QByteArrayView wire)
{
    m_state.AnswerPending = false;
    m_answerTimer.stop();

    const bool tcp = m_links.netProtocol() == NetProtocol::Tcp;
    bool sent = false;
    if (tcp) {
        if (!m_links.netConnected()) {
            m_window.setSendResult(notConnectedText(), SendResultColour::Red);
            return false;
        }
        m_window.setSendResult(QString(), SendResultColour::Keep);
        // The current site's connection, else the connection a frame came on last.
        if (!m_state.CurDevIP.isEmpty())
            sent = m_links.sendNetwork(wire, m_state.CurDevIP, 0);
        if (!sent && !m_state.LastPeerIP.isEmpty() && m_state.LastPeerIP != m_state.CurDevIP)
            sent = m_links.sendNetwork(wire, m_state.LastPeerIP, 0);
    } else {
        // A command goes to the current site's address and port; a datagram always counts as sent.
        bool portOk = false;
        const uint port = m_state.CurDevPort.toUInt(&portOk);
        m_links.sendNetwork(wire, m_state.CurDevIP, portOk && port <= 0xFFFF ? static_cast<quint16>(port) : 0);
        sent = true;
    }
    if (!sent) {
        m_window.setSendResult(notConnectedText(), SendResultColour::Red);
        return false;
    }

    if (showsProgress(m_state.pending)) {
        m_window.showProgress();
        m_window.setBusyCursor(true);
    }
    if (m_state.pending == PendingCommand::Query || m_state.pending == PendingCommand::Set)
        logStamped(SendDataTag, BytesToHex(wire));
    startAnswerWait();
    m_window.setBusyCursor(false);
    Q_EMIT frameSent();
    return true;
}

} // namespace rm
