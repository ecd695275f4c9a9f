#pragma once
// A GSM modem played by the test on one end of a pseudo-terminal pair, for answers that no
// well-behaved modem (nor the simulator) gives: a read-message answer whose sender number holds
// a quote, a carriage return or letters. It answers every command "OK", the first read of
// storage 1 with the stored message, AT+CMGS with the prompt and the message text with
// "+CMGS: 1" and "OK", and records every command and message text the station writes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace rm::test {

class ScriptedModem : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedModem(QObject *parent = nullptr);

    bool open(const QString &device, QString *error);

    // The message the next "AT+CMGR=1" gives (once): status "REC UNREAD", `sender` as written
    // between its quotes, `text` the message body.
    void storeMessage(const QByteArray &sender, const QByteArray &text);

    // Leaves AT+CMGS unanswered (no prompt): the station then sits in its bounded prompt wait.
    void withholdPrompt(bool on) { m_withholdPrompt = on; }

    // Command lines as written (line ends removed), and message texts as "<text>" + the body.
    const QList<QByteArray> &received() const { return m_received; }
    // Index of the first received entry at or after `from` that starts with `prefix`, waiting up
    // to `timeoutMs`; -1 when none came.
    int waitFor(const QByteArray &prefix, int from, int timeoutMs);
    int find(const QByteArray &prefix, int from = 0) const;

private:
    void onReadyRead();
    void answer(const QByteArray &line);

    QSerialPort m_port;
    QByteArray m_buffer;
    bool m_textEntry = false;
    bool m_messageWaiting = false;
    bool m_withholdPrompt = false;
    QByteArray m_sender;
    QByteArray m_text;
    QList<QByteArray> m_received;
};

} // namespace rm::test
