#include "app/station_links.h"

#include "engine/comm_engine.h"
#include "links/serial_settings.h"

namespace rm {

namespace {

SendResultColour engineColour(LinkResultColour colour)
{
    switch (colour) {
    case LinkResultColour::Lime:
        return SendResultColour::Lime;
    case LinkResultColour::Red:
        return SendResultColour::Red;
    case LinkResultColour::Keep:
        break;
    }
    return SendResultColour::Keep;
}

MessageKind engineKind(LinkMessageKind kind)
{
    switch (kind) {
    case LinkMessageKind::Error:
        return MessageKind::Error;
    case LinkMessageKind::Information:
        return MessageKind::Information;
    case LinkMessageKind::Warning:
        break;
    }
    return MessageKind::Warning;
}

} // namespace

QString PortInUseText(quint16 port)
{
    return QStringLiteral("IP Port\uFF1A") + QString::number(port) + QStringLiteral(" is Used\uFF01");
}

QString ParityText(int parityIndex)
{
    switch (parityIndex) {
    case ParityIndexEven:
        return QStringLiteral("Even");
    case ParityIndexMark:
        return QStringLiteral("Mark");
    case ParityIndexOdd:
        return QStringLiteral("Odd");
    case ParityIndexSpace:
        return QStringLiteral("Space");
    default:
        return QStringLiteral("None");
    }
}

StationLinks::StationLinks(const StationTiming &timing, QObject *parent) : QObject(parent), m_modem(m_serial)
{
    m_network.setTiming(timing.network);
    m_modem.setTiming(timing.modem);
}

StationLinks::~StationLinks()
{
    closeAll();
}

void StationLinks::attach(CommEngine &engine, MessageBoxes &boxes)
{
    Q_ASSERT(!m_engine);
    m_engine = &engine;
    m_boxes = &boxes;
    connectLinks();
}

void StationLinks::connectLinks()
{
    CommEngine *engine = m_engine;
    auto keep = [this](QMetaObject::Connection connection) { m_connections.append(connection); };

    // Serial line: binary chunks, and a line lost after it was opened.
    keep(connect(&m_serial, &SerialLink::chunkReceived, this, &StationLinks::onSerialChunk));
    keep(connect(&m_serial, &Link::communicationError, this, &StationLinks::onSerialError));

    // Modem dialogue.
    keep(connect(&m_modem, &SmsModemLink::readResponse, engine, &CommEngine::onSmsReadResponse));
    keep(connect(&m_modem, &SmsModemLink::statusText, engine, &CommEngine::onStatusText));
    keep(connect(&m_modem, &SmsModemLink::sendResult, engine,
                 [engine](const QString &text, LinkResultColour colour) {
                     engine->onSendResult(text, engineColour(colour));
                 }));
    keep(connect(&m_modem, &SmsModemLink::glyphChanged, engine, &CommEngine::onGlyphChanged));
    keep(connect(&m_modem, &SmsModemLink::logLine, engine, &CommEngine::onLinkLogLine));
    keep(connect(&m_modem, &SmsModemLink::message, engine,
                 [engine](const QString &text, LinkMessageKind kind) {
                     engine->onLinkMessage(text, engineKind(kind));
                 }));
    keep(connect(&m_modem, &SmsModemLink::answerTimedOut, engine, &CommEngine::onSmsAnswerTimedOut));
    // A message the modem refused is not coming back either: the wait for it ends the same way.
    keep(connect(&m_modem, &SmsModemLink::messageFailed, engine, &CommEngine::onSmsAnswerTimedOut));

    // Network server.
    keep(connect(&m_network, &NetworkLink::frameReceived, engine, &CommEngine::onNetworkFrame));
    keep(connect(&m_network, &NetworkLink::receiveBatchStarted, engine, &CommEngine::beginFrameBatch));
    keep(connect(&m_network, &NetworkLink::receiveBatchFinished, engine, &CommEngine::endFrameBatch));
    // On UDP the engine marks a datagram's sites itself when it takes the frame; the link's
    // "connected" then only matters for a TCP client's connection.
    keep(connect(&m_network, &NetworkLink::peerConnected, engine, [this, engine](const QString &ip) {
        if (m_network.protocol() == ServerProtocol::Tcp)
            engine->onPeerConnected(ip);
    }));
    keep(connect(&m_network, &NetworkLink::peerReleased, engine, &CommEngine::onPeerReleased));
    keep(connect(&m_network, &NetworkLink::connectionsRefused, engine, &CommEngine::onConnectionsRefused));
    keep(connect(&m_network, &NetworkLink::statusText, engine, &CommEngine::onStatusText));
    keep(connect(&m_network, &NetworkLink::glyphChanged, engine, &CommEngine::onGlyphChanged));
    keep(connect(&m_network, &NetworkLink::message, engine,
                 [engine](const QString &text, LinkMessageKind kind) {
                     engine->onLinkMessage(text, engineKind(kind));
                 }));
}

void StationLinks::onSerialChunk(const QByteArray &chunk)
{
    // On the SMS link the line carries the modem's answers, which the modem link reads itself.
    if (m_engine && m_engine->state().CommStyle != CommSms)
        m_engine->onSerialChunk(chunk);
}

void StationLinks::onSerialError(const QString &text)
{
    // A failed open is reported by apply(); anything later is the line lost under a running link.
    if (m_openingSerial || !m_engine)
        return;
    m_engine->onLinkMessage(text, MessageKind::Error);
}

LinkApplyResult StationLinks::apply(const LinkChoice &choice)
{
    const LinkApplyResult connected = connectLink(choice);
    if (!connected.ok || choice.kind == LinkKind::Serial || choice.kind == LinkKind::Sms)
        return connected;
    // The menu command once the dialog has closed.
    if (!SwitchServer(m_serverEnabled))
        return {false, m_serverError};
    return {true, {}};
}

LinkApplyResult StationLinks::connectLink(const LinkChoice &choice)
{
    Q_ASSERT(m_engine && m_boxes);
    switch (choice.kind) {
    case LinkKind::Udp:
    case LinkKind::Tcp:
    case LinkKind::Gprs:
        return connectNetwork(choice);
    case LinkKind::Serial:
    case LinkKind::Sms:
        return connectSerial(choice);
    }
    return {false, QStringLiteral("unknown link kind")};
}

void StationLinks::disconnectNetwork()
{
    m_serverEnabled = false;
    SwitchServer(false);
}

void StationLinks::setNetworkChoice(bool gprs, NetProtocol protocol)
{
    m_gprs = gprs;
    m_protocol = gprs ? NetProtocol::Tcp : protocol;
    m_network.setGprsStyle(m_gprs);
}

LinkApplyResult StationLinks::connectNetwork(const LinkChoice &choice)
{
    // "Connect" with "GPRS Remote" or "Ethernet".
    m_modem.stopModem();
    m_serial.close();
    SwitchServer(false);
    m_hostPort = choice.port;
    m_gprs = choice.kind == LinkKind::Gprs;
    m_protocol = choice.kind == LinkKind::Udp ? NetProtocol::Udp : NetProtocol::Tcp;
    m_network.setGprsStyle(m_gprs);
    m_engine->onSendResult(QString(), SendResultColour::Keep);
    m_engine->setCommStyle(CommNetwork);
    m_serverEnabled = true;
    m_boxes->showMessage(MessageKind::Information, SetSuccessfullyText);
    return {true, {}};
}

LinkApplyResult StationLinks::connectSerial(const LinkChoice &choice)
{
    // "Connect" with "RS232 Local Serial" or "SMS Remote".
    SerialSettings settings;
    settings.portName = choice.device;
    settings.baudRate = choice.baudRate;
    settings.parityIndex = choice.parityIndex;

    m_modem.stopModem();
    m_openingSerial = true;
    const bool opened = m_serial.open(settings);
    m_openingSerial = false;
    if (!opened) {
        m_boxes->showMessage(MessageKind::Warning, SerialOccupiedText(settings.portName));
        QString error = m_serial.errorString();
        if (error.isEmpty())
            error = QStringLiteral("the serial port could not be opened");
        return {false, error};
    }

    if (m_engine->state().CommStyle == CommNetwork)
        SwitchServer(false);
    m_engine->onGlyphChanged(2, SerialLinkCaption);
    m_engine->onStatusText(settings.portName + QLatin1Char(',') + QString::number(settings.baudRate) +
                           QLatin1Char(',') + ParityText(settings.parityIndex) + QStringLiteral(",8,1"));
    m_engine->onSendResult(QString(), SendResultColour::Keep);
    m_engine->setCommStyle(CommSerial);
    if (choice.kind == LinkKind::Sms) {
        m_engine->setCommStyle(CommSms);
        m_modem.OpenSmsModem();
    }
    m_serverEnabled = true;
    m_boxes->showMessage(MessageKind::Information, SetSuccessfullyText);
    return {true, {}};
}

bool StationLinks::SwitchServer(bool on)
{
    Q_ASSERT(m_engine);
    if (!on) {
        m_network.stop();
        m_engine->markAllSitesDisconnected();
        return true;
    }
    const ServerProtocol protocol =
        m_protocol == NetProtocol::Tcp ? ServerProtocol::Tcp : ServerProtocol::Udp;
    const QString inUse = PortInUseText(m_hostPort);
    // The port is in use when the link warned so: by the port check, or because the TCP
    // listener found the port taken after the (UDP) check had passed.
    bool inUseShown = false;
    const QMetaObject::Connection watch =
        connect(&m_network, &NetworkLink::message, this,
                [&inUseShown, &inUse](const QString &text, LinkMessageKind) { inUseShown |= text == inUse; });
    const bool started = m_network.start(protocol, m_hostPort);
    QObject::disconnect(watch);

    // Once the port check has passed every site is marked, whether the server then came up or not.
    if (started || m_network.errorString() != inUse)
        m_engine->markAllSitesDisconnected();
    if (!started) {
        m_serverError = inUseShown ? inUse : m_network.errorString();
        if (m_serverError.isEmpty())
            m_serverError = QStringLiteral("the server could not be started on port %1").arg(m_hostPort);
        return false;
    }
    m_serverError.clear();
    // The connect-time query asks the current site. With none (the headless station never has
    // one) there is nobody to ask: a query sent nowhere would only hold the answer wait for its
    // ticks.
    if (!m_engine->state().CurDevIP.isEmpty())
        m_engine->connectTimeQuery();
    return true;
}

void StationLinks::closeAll()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_engine = nullptr;
    m_boxes = nullptr;
    m_modem.stopModem();
    m_serial.close();
    if (m_network.isOpen())
        m_network.stop();
}

// ---- LinkPort ------------------------------------------------------------------------------------

bool StationLinks::serialIsOpen() const
{
    return m_serial.isOpen();
}

qsizetype StationLinks::writeSerial(QByteArrayView bytes)
{
    return m_serial.writeBytes(bytes);
}

bool StationLinks::sendSmsMessage(const QString &destination, QByteArrayView smsText)
{
    return m_modem.sendSmsMessage(destination, smsText);
}

bool StationLinks::smsAwaitingOk() const
{
    return m_modem.smsAwaitingOk();
}

void StationLinks::setLastSmsPart(bool last)
{
    m_modem.setLastSmsPart(last);
}

bool StationLinks::sendModemDeleteRead()
{
    return m_modem.sendModemDeleteRead();
}

NetProtocol StationLinks::netProtocol() const
{
    if (m_network.isOpen())
        return m_network.protocol() == ServerProtocol::Tcp ? NetProtocol::Tcp : NetProtocol::Udp;
    return m_protocol;
}

bool StationLinks::netConnected() const
{
    return m_network.netConnected();
}

bool StationLinks::sendNetwork(QByteArrayView wire, const QString &ip, quint16 port)
{
    const bool sent = m_network.sendTo(wire, ip, port);
    // A datagram is handed to the network and counts as sent; only TCP knows whether a peer took it.
    return netProtocol() == NetProtocol::Udp ? true : sent;
}

QString StationLinks::lastUdpPeerIp() const
{
    return m_network.lastUdpPeerIp();
}

quint16 StationLinks::lastUdpPeerPort() const
{
    return m_network.lastUdpPeerPort();
}

bool StationLinks::peerRegistered(const QString &ip) const
{
    return m_network.peerRegistered(ip);
}

void StationLinks::releasePeer(const QString &ip)
{
    m_network.ReleasePeer(ip);
}

} // namespace rm
