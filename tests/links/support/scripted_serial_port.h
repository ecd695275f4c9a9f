#pragma once
// A serial port scripted by the test, put under SerialLink through the SerialPortIo seam.
// Open succeeds or fails on request, writes are recorded (and refused after a limit on
// request), and received bytes are fed by the test or by a responder that answers what was
// written. Received bytes are delivered from the event loop, as a real port delivers them.

#include "links/serial_port_io.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace rm::test {

class ScriptedSerialPort final : public SerialPortIo
{
    Q_OBJECT
public:
    using SerialPortIo::SerialPortIo;

    // ---- what the test sets ----
    bool failOpen = false;
    QString openError = QStringLiteral("Permission denied");
    // Bytes accepted in all before writes are refused; -1 for no limit.
    qsizetype acceptLimit = -1;
    // Called with each accepted byte; what it returns is received back later.
    std::function<QByteArray(char)> responder;

    // ---- what the test reads ----
    QList<SerialSettings> opens;   // the settings of every open attempt
    int closes = 0;
    QByteArray written;
    qsizetype readBytes = 0;       // bytes the link has read so far

    // Bytes that arrive on the line (delivered from the event loop).
    void feed(const QByteArray &bytes);
    // The line goes away.
    void loseLine(const QString &text);

    bool open(const SerialSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString errorString() const override { return m_error; }
    bool writeByte(char byte) override;
    QByteArray readAll() override;

private:
    bool m_open = false;
    QString m_error;
    QByteArray m_incoming;
};

} // namespace rm::test
