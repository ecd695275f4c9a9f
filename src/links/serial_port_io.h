#pragma once
// The seam under the serial and SMS modem links: the few operations of a serial port that the
// links rely on. QtSerialPortIo implements it over QSerialPort; unit tests put a scripted port
// in its place (tests/links/support/scripted_serial_port.h).
//
// Thread: the owning thread only; readyRead and lineLost are emitted there.

#include "links/serial_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rm {

class SerialPortIo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPortIo() override = default;

    // Applies every setting of the line (the chosen ones and the fixed 8 data bits, 1 stop bit,
    // no flow control, DTR and RTS on) and opens the port for reading and writing. A port that
    // is already open is closed first. On failure the port stays closed and errorString() holds
    // the port's own text.
    virtual bool open(const SerialSettings &settings) = 0;
    // Closes the port if open; no effect otherwise.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString errorString() const = 0;

    // Hands one byte to the port's writer. False when the byte was not accepted (port closed,
    // writer unavailable); the byte then never reaches the line.
    virtual bool writeByte(char byte) = 0;

    // Every byte received and not yet read.
    virtual QByteArray readAll() = 0;

Q_SIGNALS:
    // Bytes are waiting for readAll().
    void readyRead();
    // The line went away while open (device removed, line hung up); the port is then closed.
    void lineLost(const QString &text);
};

} // namespace rm
