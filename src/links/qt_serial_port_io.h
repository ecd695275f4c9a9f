/*
 * Opens a QSerialPort with eight data bits, one stop bit and no flow control, makes the line's
 * input parity check follow the parity, and reports a resource error after opening as a lost line.
 */
#pragma once
// SerialPortIo over QSerialPort.

#include "links/serial_port_io.h"

#include <QSerialPort>

namespace rm {

class QtSerialPortIo final : public SerialPortIo
{
    Q_OBJECT
public:
    explicit QtSerialPortIo(QObject *parent = nullptr);
    ~QtSerialPortIo() override;

    bool open(const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    QString errorString() const override;
    bool writeByte(char byte) override;
    QByteArray readAll() override;

private:
    void onError(QSerialPort::SerialPortError error);
    void applyParityCheck(bool on);

    QSerialPort m_port;
    QString m_errorString;
    // Set while open() runs, so that onError() ignores the errors opening raises.
    bool m_opening = false;
};

} // namespace rm
