/*
 * Plays a modem on a serial device: onReadyRead() cuts what the station writes into command lines
 * or, once the "> " prompt went out, a message body ended by Ctrl-Z, records each in m_received
 * and lets answer() reply. storeMessage() and withholdPrompt() script the replies, and find() and
 * waitFor() let the test look the record up.
 */
#include "scripted_modem.h"

#include <QTest>

namespace rm::test {

namespace {

constexpr char CtrlZ = 0x1A;
const QByteArray Ok = "\r\nOK\r\n";

} // namespace

ScriptedModem::ScriptedModem(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &ScriptedModem::onReadyRead);
}

bool ScriptedModem::open(const QString &device, QString *error)
{
    // Fixed 9600 baud, 8N1, no flow control; `error` is written only on failure and must then be
    // non-null.
    m_port.setPortName(device);
    m_port.setBaudRate(9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = m_port.errorString();
        return false;
    }
    return true;
}

void ScriptedModem::storeMessage(const QByteArray &sender, const QByteArray &text)
{
    m_sender = sender;
    m_text = text;
    m_messageWaiting = true;
}

void ScriptedModem::onReadyRead()
{
    m_buffer += m_port.readAll();
    for (;;) {
        if (m_textEntry) {
            // Until Ctrl-Z arrives the partial body stays in m_buffer for the next read, and no
            // command is parsed meanwhile.
            const qsizetype end = m_buffer.indexOf(CtrlZ);
            if (end < 0)
                return;
            m_received.append("<text>" + m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            m_textEntry = false;
            m_port.write("\r\n+CMGS: 1\r\n" + Ok);
            continue;
        }
        // Lines are cut at '\r', so the '\n' of the previous "\r\n" is dropped here: "AT\r\nAT\r"
        // yields "AT" twice.
        while (m_buffer.startsWith('\n'))
            m_buffer.remove(0, 1);
        const qsizetype end = m_buffer.indexOf('\r');
        if (end < 0)
            return;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        m_received.append(line);
        answer(line);
    }
}

void ScriptedModem::answer(const QByteArray &line)
{
    if (line.startsWith("AT+CMGS=")) {
        // Not even OK is written, so the station's prompt wait runs out.
        if (m_withholdPrompt)
            return;
        m_textEntry = true;
        m_port.write("\r\n> ");
        return;
    }
    if (line == "AT+CMGR=1" && m_messageWaiting) {
        m_messageWaiting = false;
        m_port.write("\r\n+CMGR: \"REC UNREAD\",\"" + m_sender + "\",,\"26/01/01,12:00:00+00\"\r\n" + m_text +
                     "\r\n" + Ok);
        return;
    }
    m_port.write(Ok);
}

int ScriptedModem::find(const QByteArray &prefix, int from) const
{
    for (int i = std::max(from, 0); i < m_received.size(); ++i) {
        if (m_received.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

int ScriptedModem::waitFor(const QByteArray &prefix, int from, int timeoutMs)
{
    int found = find(prefix, from);
    // qWaitFor spins the event loop so onReadyRead can add entries; found stays -1 when the
    // timeout passes.
    if (found >= 0)
        return found;
    (void)QTest::qWaitFor(
        [&] {
            found = find(prefix, from);
            return found >= 0;
        },
        timeoutMs);
    return found;
}

} // namespace rm::test
