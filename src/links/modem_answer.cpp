/*
 * Decides when modem text is a whole answer: a message prompt, or text ending in a line break. A
 * +CMGR answer also needs an OK or error line. The assembler holds chunks until complete or at the
 * size limit.
 */
#include "links/modem_answer.h"

#include <QList>

namespace rm {

namespace {

QList<QByteArrayView> answerLines(QByteArrayView text)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    // Running to i == size closes a last line without a terminator; the empty piece between CR and
    // LF is skipped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start)
                lines.append(text.sliced(start, i - start).trimmed());
            start = i + 1;
        }
    }
    return lines;
}

bool isErrorLine(QByteArrayView line)
{
    return line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR");
}

bool hasFinalResultLine(QByteArrayView text)
{
    const auto lines = answerLines(text);
    for (const QByteArrayView line : lines) {
        if (line == "OK" || isErrorLine(line))
            return true;
    }
    return false;
}

} // namespace

bool HasMessagePrompt(QByteArrayView text)
{
    return text.contains("> ") || text.endsWith('>');
}

bool HasErrorResult(QByteArrayView text)
{
    const auto lines = answerLines(text);
    for (const QByteArrayView line : lines) {
        if (isErrorLine(line))
            return true;
    }
    return false;
}

bool IsCompleteModemAnswer(QByteArrayView text)
{
    if (HasMessagePrompt(text))
        return true;
    if (text.isEmpty() || (!text.endsWith('\n') && !text.endsWith('\r')))
        return false;
    // A read message's body spans lines, so a line break alone does not end it.
    return !text.contains("+CMGR") || hasFinalResultLine(text);
}

std::optional<QByteArray> ModemAnswerAssembler::add(QByteArrayView chunk)
{
    m_held.append(chunk);
    if (m_held.size() >= MaxModemAnswerBytes || IsCompleteModemAnswer(m_held))
        return std::exchange(m_held, {});
    return std::nullopt;
}

QByteArray ModemAnswerAssembler::flush()
{
    return std::exchange(m_held, {});
}

} // namespace rm
