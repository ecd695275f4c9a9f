/*
 * Plays the modem's side of the line byte by byte. take() cuts the station's bytes into CR-ended
 * command lines, records each one and asks answerTo() for the reply. After an AT+CMGS prompt, it
 * collects the message text up to Ctrl-Z instead. m_line, m_inText and m_text keep their values
 * across calls, so a command or a message may arrive split over any number of writes. The public
 * flags choose between normal answers, error answers and silence.
 */
#include "modem_script.h"

namespace rm::test {

QByteArray ModemScript::take(QByteArrayView bytes)
{
    QByteArray answer;
    for (const char byte : bytes) {
        // In text mode CR and LF are part of the message, and only Ctrl-Z ends it.
        if (m_inText) {
            if (byte == 0x1A) {
                m_inText = false;
                messages.append(std::exchange(m_text, {}));
                if (silent || !answerMessage)
                    continue;
                answer += failMessage ? QByteArray("\r\n+CMS ERROR: 500\r\n") : QByteArray("\r\n+CMGS: 7\r\n\r\nOK\r\n");
            } else {
                m_text.append(byte);
            }
            continue;
        }
        if (byte == '\r') {
            // LF bytes are skipped below and the line is trimmed, so "AT\r\n" records "AT" once,
            // and a bare CR records nothing.
            const QByteArray line = std::exchange(m_line, {}).trimmed();
            if (line.isEmpty())
                continue;
            commands.append(line);
            answer += answerTo(line);
        } else if (byte != '\n') {
            m_line.append(byte);
        }
    }
    return answer;
}

QByteArray ModemScript::answerTo(const QByteArray &line)
{
    if (line.startsWith("AT+CMGS=")) {
        if (silent)
            return {};
        if (refuseSendCommand)
            return "\r\n+CMS ERROR: 304\r\n";
        m_inText = true;
        return "\r\n> ";
    }
    if (silent)
        return {};
    if (line.startsWith("AT+CMGR=")) {
        // "AT+CMGR=" is eight bytes, so "AT+CMGR=3" reads index 3; a non-numeric index gives 0.
        const int index = line.mid(8).toInt();
        if (storage.contains(index))
            return storage.value(index);
        return "\r\nOK\r\n";
    }
    return "\r\nOK\r\n";
}

QByteArrayList ModemScript::commandsStartingWith(QByteArrayView prefix) const
{
    QByteArrayList found;
    for (const QByteArray &command : commands) {
        if (command.startsWith(prefix))
            found.append(command);
    }
    return found;
}

QByteArray ReadMessageAnswer(int index, QByteArrayView sender, QByteArrayView body)
{
    Q_UNUSED(index);
    // Only sender and body vary; the status and timestamp fields are fixed.
    return "\r\n+CMGR: \"REC UNREAD\",\"" + sender.toByteArray() + "\",,\"24/05/01,10:00:00+32\"\r\n"
        + body.toByteArray() + "\r\n\r\nOK\r\n";
}

} // namespace rm::test
