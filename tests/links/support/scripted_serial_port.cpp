/*
 * Stands in for a serial port. open() records the settings and succeeds or fails as set.
 * writeByte() records each byte up to acceptLimit and passes it to the responder. feed() queues
 * bytes so they arrive on a later event-loop turn through readyRead and readAll(), never inside
 * the write that caused them.
 */
#include "scripted_serial_port.h"

#include <QTimer>

namespace rm::test {

void ScriptedSerialPort::feed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Deferred with a zero timer; bytes are dropped if the port closed or lost its line before the
    // timer fired.
    QTimer::singleShot(0, this, [this, bytes] {
        if (!m_open)
            return;
        m_incoming.append(bytes);
        Q_EMIT readyRead();
    });
}

void ScriptedSerialPort::loseLine(const QString &text)
{
    m_open = false;
    m_error = text;
    Q_EMIT lineLost(text);
}

bool ScriptedSerialPort::open(const SerialSettings &settings)
{
    close();
    opens.append(settings);
    if (failOpen) {
        m_error = openError;
        return false;
    }
    m_error.clear();
    m_open = true;
    return true;
}

void ScriptedSerialPort::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_incoming.clear();
    ++closes;
}

bool ScriptedSerialPort::writeByte(char byte)
{
    // With acceptLimit 2, the first two bytes are accepted and every later byte is refused, even
    // across reopens, since written is never cleared.
    if (!m_open || (acceptLimit >= 0 && written.size() >= acceptLimit))
        return false;
    written.append(byte);
    if (responder)
        feed(responder(byte));
    return true;
}

QByteArray ScriptedSerialPort::readAll()
{
    readBytes += m_incoming.size();
    return std::exchange(m_incoming, {});
}

} // namespace rm::test
