/*
 * Starts socat with two raw pseudo-terminals that do not echo, and reads the device paths from its
 * stderr log. open() returns true only once both paths are known and the transfer loop has
 * started.
 */
#include "pty_pair.h"

#include <QRegularExpression>

namespace rm::test {

PtyPair::PtyPair() : m_socat(QStringLiteral("socat")) {}

bool PtyPair::open(QString *error)
{
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                   QStringLiteral("pty,raw,echo=0")});
    if (!m_socat.waitStarted()) {
        *error = QStringLiteral("socat did not start: ") + m_socat.process().errorString();
        return false;
    }
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (\\S+)"));
    QRegularExpressionMatch match;
    // With -d -d, socat logs one "PTY is <path>" line per device. The second search starts after
    // the first match, so the two paths come from different lines.
    const int first = m_socat.waitForMatch(LineProcess::Channel::Err, ptyLine, 0, DefaultWaitMs, &match);
    if (first < 0) {
        *error = QStringLiteral("socat named no pseudo-terminal\n") + m_socat.transcript();
        return false;
    }
    m_first = match.captured(1);
    const int second =
        m_socat.waitForMatch(LineProcess::Channel::Err, ptyLine, first + 1, DefaultWaitMs, &match);
    if (second < 0) {
        *error = QStringLiteral("socat named one pseudo-terminal only\n") + m_socat.transcript();
        return false;
    }
    m_second = match.captured(1);
    // Waits until socat reports its data transfer loop, so bytes written before that point are not
    // lost.
    if (m_socat.waitForLine(LineProcess::Channel::Err, QStringLiteral("starting data transfer loop"),
                            second) < 0) {
        *error = QStringLiteral("socat did not start its transfer loop\n") + m_socat.transcript();
        return false;
    }
    return true;
}

} // namespace rm::test
