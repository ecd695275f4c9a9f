#include "links/qt_serial_port_io.h"

#include <termios.h>

namespace rm {

QtSerialPortIo::QtSerialPortIo(QObject *parent) : SerialPortIo(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortIo::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPortIo::onError);
}

QtSerialPortIo::~QtSerialPortIo()
{
    m_port.disconnect(this);
    m_port.close();
}

bool QtSerialPortIo::open(const SerialSettings &settings)
{
    close();
    m_errorString.clear();
    m_port.setPortName(settings.portName);
    m_port.setBaudRate(settings.baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(ParityFromIndex(settings.parityIndex));
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);

    m_opening = true;
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_errorString = m_port.errorString();
        m_opening = false;
        return false;
    }
    applyParityCheck(ParityCheckFromIndex(settings.parityIndex));
    // DTR and RTS are held on. A pseudo-terminal has no modem lines and refuses both; the line
    // still works, so the refusal is ignored and the port stays open.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    m_port.clearError();
    m_opening = false;
    return true;
}

void QtSerialPortIo::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPortIo::isOpen() const
{
    return m_port.isOpen();
}

QString QtSerialPortIo::errorString() const
{
    return m_errorString;
}

bool QtSerialPortIo::writeByte(char byte)
{
    // QSerialPort queues the byte and writes it from the event loop, so the call returns before
    // the byte is on the line; "accepted" means queued.
    return m_port.isOpen() && m_port.putChar(byte);
}

QByteArray QtSerialPortIo::readAll()
{
    return m_port.readAll();
}

void QtSerialPortIo::onError(QSerialPort::SerialPortError error)
{
    // Failures while opening are reported by open() itself; the DTR/RTS refusal of a
    // pseudo-terminal arrives here as well and is no loss of the line.
    if (m_opening || error != QSerialPort::ResourceError)
        return;
    m_errorString = m_port.errorString();
    m_port.clearError();
    if (m_port.isOpen())
        m_port.close();
    Q_EMIT lineLost(m_errorString);
}

void QtSerialPortIo::applyParityCheck(bool on)
{
    // QSerialPort sets the parity but never turns input parity checking on (it sets IGNPAR and
    // clears INPCK). The line's parity check follows the parity: with INPCK and IGNPAR a byte
    // that fails its parity is dropped, so the frame it belonged to fails its CRC.
    const int fd = static_cast<int>(m_port.handle());
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return;
    if (on)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    ::tcsetattr(fd, TCSANOW, &tio);
}

} // namespace rm
