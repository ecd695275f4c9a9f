/*
 * Records each hand-over from the engine and answers with the results the test set in the public
 * fields. onSend runs first on every serial write, SMS and accepted network send.
 */
#include "recording_link_port.h"

#include <QTimer>

namespace rm::test {

qsizetype RecordingLinkPort::writeSerial(QByteArrayView bytes)
{
    if (onSend)
        onSend();
    serialWrites << bytes.toByteArray();
    // With acceptLimit 4, a 10-byte write returns 4, although all 10 bytes are recorded.
    return acceptLimit < 0 ? bytes.size() : std::min(acceptLimit, bytes.size());
}

bool RecordingLinkPort::sendSmsMessage(const QString &destination, QByteArrayView smsText)
{
    if (onSend)
        onSend();
    smsMessages.append({destination, smsText.toByteArray(), lastSmsPart});
    if (!smsSendResult)
        return false;
    awaitingOk = true;
    if (modemOkAfterMs >= 0)
        QTimer::singleShot(modemOkAfterMs, &m_timerContext, [this] { awaitingOk = false; });
    return true;
}

bool RecordingLinkPort::sendModemDeleteRead()
{
    ++deleteReads;
    return deleteReadResult;
}

bool RecordingLinkPort::sendNetwork(QByteArrayView wire, const QString &ip, quint16 port)
{
    if (protocol == NetProtocol::Tcp && !tcpConnections.contains(ip))
        return false;
    if (onSend)
        onSend();
    networkSends.append({wire.toByteArray(), ip, port});
    return true;
}

void RecordingLinkPort::releasePeer(const QString &ip)
{
    peers.removeAll(ip);
    releasedPeers << ip;
}

} // namespace rm::test
