/*
 * Cuts the serial port's incoming bytes into chunks: bytes gather in m_pending until the line
 * stays silent for the silence interval, or go at once in pieces of MaxChunkBytes, and each chunk
 * is emitted by chunkReceived(). Opening, reopening at a new baud rate and closing all drop the
 * pending bytes first, so no chunk spans two openings. A lost line drops them as well and reports
 * communicationError() and then closed().
 */
#include "links/serial_link.h"

#include "links/qt_serial_port_io.h"

#include <QPointer>

namespace rm {

SerialLink::SerialLink(QObject *parent) : SerialLink(std::make_unique<QtSerialPortIo>(), parent)
{
}

SerialLink::SerialLink(std::unique_ptr<SerialPortIo> port, QObject *parent)
    : Link(parent), m_port(std::move(port))
{
    Q_ASSERT(m_port);
    m_silence.setSingleShot(true);
    m_silence.setInterval(DefaultSilence);
    connect(&m_silence, &QTimer::timeout, this, &SerialLink::onSilence);
    connect(m_port.get(), &SerialPortIo::readyRead, this, &SerialLink::onReadyRead);
    connect(m_port.get(), &SerialPortIo::lineLost, this, &SerialLink::onLineLost);
}

SerialLink::~SerialLink()
{
    m_port->disconnect(this);
    m_port->close();
}

bool SerialLink::open(const SerialSettings &settings)
{
    close();
    m_settings = settings;
    return open();
}

// Shared by open() and reopenAtBaudRate(): a failed open emits closed() only when the port had
// been open before, then communicationError(); success clears the error text.
bool SerialLink::openPort(bool wasOpen)
{
    if (!m_port->open(m_settings)) {
        m_errorString = m_port->errorString();
        if (wasOpen)
            Q_EMIT closed();
        Q_EMIT communicationError(m_errorString);
        return false;
    }
    m_errorString.clear();
    return true;
}

bool SerialLink::open()
{
    const bool wasOpen = m_port->isOpen();
    dropPending();
    if (!openPort(wasOpen))
        return false;
    Q_EMIT opened();
    return true;
}

bool SerialLink::reopenAtBaudRate(qint32 baudRate)
{
    const bool wasOpen = m_port->isOpen();
    dropPending();
    m_port->close();
    m_settings.baudRate = baudRate;
    if (!openPort(wasOpen))
        return false;
    // Opened is emitted only when the port was closed before; a baud change of an open port keeps
    // it open for the listeners.
    if (!wasOpen)
        Q_EMIT opened();
    return true;
}

void SerialLink::close()
{
    dropPending();
    if (!m_port->isOpen())
        return;
    m_port->close();
    Q_EMIT closed();
}

bool SerialLink::isOpen() const
{
    return m_port->isOpen();
}

QString SerialLink::errorString() const
{
    return m_errorString;
}

qsizetype SerialLink::writeBytes(QByteArrayView bytes)
{
    qsizetype accepted = 0;
    // Stops at the first byte the port refuses, so for five bytes with the third refused the
    // result is 2.
    for (const char byte : bytes) {
        if (!m_port->writeByte(byte))
            break;
        ++accepted;
    }
    return accepted;
}

void SerialLink::setSilenceInterval(std::chrono::milliseconds interval)
{
    m_silence.setInterval(interval);
}

std::chrono::milliseconds SerialLink::silenceInterval() const
{
    return m_silence.intervalAsDuration();
}

void SerialLink::onReadyRead()
{
    m_pending.append(m_port->readAll());
    // A full receive buffer goes at once. The chunk leaves m_pending before it is emitted: a
    // receiver may run a local event loop, in which more bytes arrive and this runs again.
    QPointer<SerialLink> self(this);
    while (m_pending.size() >= MaxChunkBytes) {
        const QByteArray chunk = m_pending.first(MaxChunkBytes);
        m_pending.remove(0, MaxChunkBytes);
        Q_EMIT chunkReceived(chunk);
        if (!self)
            return;
    }
    // Bytes left restart the single-shot timer, so they go only after a full interval with no new
    // bytes.
    if (m_pending.isEmpty())
        m_silence.stop();
    else
        m_silence.start();
}

void SerialLink::onSilence()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray chunk = std::exchange(m_pending, {});
    Q_EMIT chunkReceived(chunk);
}

void SerialLink::onLineLost(const QString &text)
{
    dropPending();
    m_errorString = text;
    Q_EMIT communicationError(text);
    Q_EMIT closed();
}

void SerialLink::dropPending()
{
    m_silence.stop();
    m_pending.clear();
}

} // namespace rm
