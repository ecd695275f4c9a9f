#pragma once
// The station's links behind the engine's link port: the serial line, the GSM modem on it and
// the network server, owned here, with every link signal connected to the engine's slots.
//
// A link choice (LinkChoice, from --link) is applied as the communication configuration's
// "Connect" applies it, followed for the network by the server start the menu command makes
// when the dialog closes:
//   serial, sms       the port is opened with the chosen settings; a network server that ran is
//                     switched off; glyph "RS232 Local Serial", the port's settings in the status
//                     pane, CommStyle CommSerial; for sms CommStyle CommSms and the modem's
//                     initialisation (OpenSmsModem).
//   udp, tcp, gprs    the serial port is closed and the server switched off; HostPort and the
//                     protocol taken ("GPRS Remote" is always TCP); CommStyle CommNetwork;
//                     ServerEnabled set; then SwitchServer(ServerEnabled): the port check, every
//                     site "Disconnected", the server start and the connect-time query to the
//                     current site (sent by the engine only on UDP; not at all while no site is
//                     current, as in the headless station: a query to nobody would only hold
//                     the answer wait; reports that arrive during the wait are answered all
//                     the same).
// Both end with the configuration's "Set successfully!".
//
// Routing of the links' signals: serial chunks go to the binary receiver unless the SMS link is
// the active one (the modem link listens to its line itself); the modem's read-message answers,
// the network's frames, peers connected and released, refused connections, status texts, send
// results, glyphs, log lines, messages and the modem's answer time-out go to the engine's slots.
//
// Ownership: owns the three links. Borrows the engine and the message boxes given to attach();
// both must outlive this object (or closeAll() must have been called before they go).
// Thread: GUI thread only; every link signal is delivered there. apply() and SwitchServer()
// may run a local event loop inside a message box.

#include "app/command_line.h"
#include "app/station_timing.h"
#include "engine/link_port.h"
#include "engine/message_boxes.h"
#include "links/network_link.h"
#include "links/serial_link.h"
#include "links/sms_modem_link.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

namespace rm {

class CommEngine;

// The configuration's texts.
inline const QString SetSuccessfullyText = QStringLiteral("Set successfully!");
inline const QString SerialLinkCaption = QStringLiteral("RS232 Local Serial");

// "IP Port：" + port + " is Used！": the warning of a server port taken by another socket.
QString PortInUseText(quint16 port);

// The parity list's text for an index (0 "Even" .. 4 "Space"; "None" outside).
QString ParityText(int parityIndex);

struct LinkApplyResult
{
    bool ok = false;
    QString error; // why the link could not be opened: the port's or the server's own text
};

class StationLinks final : public QObject, public LinkPort
{
    Q_OBJECT
public:
    explicit StationLinks(const StationTiming &timing = {}, QObject *parent = nullptr);
    ~StationLinks() override;

    // Connects the links to `engine` and keeps `boxes` for the configuration's own messages.
    // Call once, before apply().
    void attach(CommEngine &engine, MessageBoxes &boxes);

    // Applies `choice` as described above. On failure nothing is left open and `error` says why.
    LinkApplyResult apply(const LinkChoice &choice);

    // The configuration's "Connect" alone: the link of `choice` taken as described above, but
    // the network server not started (the menu command starts it when the dialog has closed).
    LinkApplyResult connectLink(const LinkChoice &choice);
    // The configuration's "Disconnect": ServerEnabled cleared, the server stopped.
    void disconnectNetwork();
    // The network style and protocol chosen in the configuration, taken when the dialog closes
    // (GPRS is always TCP). A running server keeps its protocol until it is started again, and
    // so do the sends on it.
    void setNetworkChoice(bool gprs, NetProtocol protocol);
    // Why the last server start failed (empty after a start that succeeded).
    const QString &serverError() const { return m_serverError; }

    // SwitchServer: with `on` set starts the network server on HostPort with the chosen
    // protocol (true when it listens) and sends the connect-time query when a site is current;
    // with `on` clear stops it. Both mark every site
    // "Disconnected" (a start only once the port check has passed).
    bool SwitchServer(bool on);

    // Shutdown: cuts the links off the engine first, so that closing them marks no site and
    // shows nothing, then stops the modem dialogue, closes the serial port and the server.
    void closeAll();

    SerialLink &serial() { return m_serial; }
    SmsModemLink &modem() { return m_modem; }
    NetworkLink &network() { return m_network; }
    bool serverEnabled() const { return m_serverEnabled; }
    quint16 hostPort() const { return m_hostPort; }

    // ---- LinkPort ----------------------------------------------------------------------------
    bool serialIsOpen() const override;
    qsizetype writeSerial(QByteArrayView bytes) override;
    bool sendSmsMessage(const QString &destination, QByteArrayView smsText) override;
    bool smsAwaitingOk() const override;
    void setLastSmsPart(bool last) override;
    bool sendModemDeleteRead() override;
    // The running server's protocol; the chosen one while no server runs.
    NetProtocol netProtocol() const override;
    bool gprsStyle() const override { return m_gprs; }
    bool netConnected() const override;
    bool sendNetwork(QByteArrayView wire, const QString &ip, quint16 port) override;
    QString lastUdpPeerIp() const override;
    quint16 lastUdpPeerPort() const override;
    bool peerRegistered(const QString &ip) const override;
    void releasePeer(const QString &ip) override;

private:
    LinkApplyResult connectNetwork(const LinkChoice &choice);
    LinkApplyResult connectSerial(const LinkChoice &choice);
    void onSerialChunk(const QByteArray &chunk);
    void onSerialError(const QString &text);
    void connectLinks();

    SerialLink m_serial;
    SmsModemLink m_modem;
    NetworkLink m_network;

    CommEngine *m_engine = nullptr;
    MessageBoxes *m_boxes = nullptr;
    QList<QMetaObject::Connection> m_connections;

    // The configuration as the last Connect left it.
    NetProtocol m_protocol = NetProtocol::Udp; // NetProtocol
    bool m_gprs = false;                       // CommStyleChoice 2 ("GPRS Remote")
    quint16 m_hostPort = 0;                    // HostPort (0: any free port, for tests)
    bool m_serverEnabled = false;              // ServerEnabled
    bool m_openingSerial = false;              // an open failure is reported by apply()
    QString m_serverError;                     // why the last server start failed
};

} // namespace rm
