#pragma once
// A GSM modem in text mode as far as the station's dialogue needs one: it reads command lines
// (ended by CR), answers them, takes the text of a message after its prompt up to Ctrl-Z, and
// misbehaves on request. The same script answers on a scripted port and on a pseudo-terminal.

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>

namespace rm::test {

class ModemScript
{
public:
    // ---- behaviour ----
    bool silent = false;            // never answers anything
    bool refuseSendCommand = false; // answers "AT+CMGS=" with "+CMS ERROR: 304"
    bool failMessage = false;       // answers a message's Ctrl-Z with "+CMS ERROR: 500"
    bool answerMessage = true;      // false: says nothing after a message's Ctrl-Z
    QMap<int, QByteArray> storage;  // message storage: index -> whole "+CMGR" answer body

    // ---- what the modem received ----
    QByteArrayList commands;        // command lines without CR / LF
    QByteArrayList messages;        // message texts without the Ctrl-Z

    // Takes bytes written by the station; returns the modem's answer to them (may be empty).
    QByteArray take(QByteArrayView bytes);
    QByteArray take(char byte) { return take(QByteArrayView(&byte, 1)); }

    // The commands that start with `prefix`, in order.
    QByteArrayList commandsStartingWith(QByteArrayView prefix) const;

private:
    QByteArray answerTo(const QByteArray &line);

    QByteArray m_line;
    bool m_inText = false;
    QByteArray m_text;
};

// A read-message answer as a modem writes it, with `body` as the message text.
QByteArray ReadMessageAnswer(int index, QByteArrayView sender, QByteArrayView body);

} // namespace rm::test
