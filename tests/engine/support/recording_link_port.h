#pragma once
// A link port for engine tests: it records what the engine sends and answers like the links
// would, with the behaviour the test sets (port open or closed, bytes refused, a modem that
// confirms a message after a while or never, TCP peers connected or not).

#include "engine/link_port.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace rm::test {

class RecordingLinkPort : public LinkPort {
public:
    // Serial line.
    bool serialOpen = true;
    qsizetype acceptLimit = -1;           // bytes taken per write; -1 all of them
    QList<QByteArray> serialWrites;       // what each writeSerial call was given

    // SMS modem.
    struct SmsMessage {
        QString destination;
        QByteArray text;
        bool lastPart = false;
    };
    QList<SmsMessage> smsMessages;
    bool smsSendResult = true;
    bool awaitingOk = false;
    int modemOkAfterMs = 0;               // the modem's "OK" clears awaitingOk after this; -1 never
    bool lastSmsPart = false;
    int deleteReads = 0;
    bool deleteReadResult = true;

    // Network.
    NetProtocol protocol = NetProtocol::Udp;
    bool gprs = false;
    bool connected = true;
    struct NetworkSend {
        QByteArray wire;
        QString ip;
        quint16 port = 0;
    };
    QList<NetworkSend> networkSends;      // frames a peer took
    QStringList tcpConnections;           // TCP peers whose connection takes bytes
    QString udpPeerIp;
    quint16 udpPeerPort = 0;
    QStringList peers;                    // peer table entries in use
    QStringList releasedPeers;

    // Runs whenever a frame or message is handed over (before it is recorded).
    std::function<void()> onSend;

    bool serialIsOpen() const override { return serialOpen; }
    qsizetype writeSerial(QByteArrayView bytes) override;
    bool sendSmsMessage(const QString &destination, QByteArrayView smsText) override;
    bool smsAwaitingOk() const override { return awaitingOk; }
    void setLastSmsPart(bool last) override { lastSmsPart = last; }
    bool sendModemDeleteRead() override;
    NetProtocol netProtocol() const override { return protocol; }
    bool gprsStyle() const override { return gprs; }
    bool netConnected() const override { return connected; }
    bool sendNetwork(QByteArrayView wire, const QString &ip, quint16 port) override;
    QString lastUdpPeerIp() const override { return udpPeerIp; }
    quint16 lastUdpPeerPort() const override { return udpPeerPort; }
    bool peerRegistered(const QString &ip) const override { return peers.contains(ip); }
    void releasePeer(const QString &ip) override;

private:
    QObject m_timerContext;   // owns the modem's delayed "OK"
};

} // namespace rm::test
