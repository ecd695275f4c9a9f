/*
 * Opens a pseudo-terminal slave the way a terminal would and moves bytes through it while the Qt
 * event loop keeps running. The constructor puts the line in raw mode. write retries partial
 * writes, and pull drains everything readable into m_buffer. readUntil and takeAvailable hand out
 * bytes from that buffer, keeping whatever follows a marker for the next call.
 */
#include "sim/support/pty_terminal.h"

#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace rm::simtest {

PtyTerminal::PtyTerminal(const QString &devicePath)
{
    // Non-blocking, so the read in pull() returns at once when nothing is waiting.
    m_fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // Raw mode, so bytes pass unchanged, without line editing or echo.
    termios tio{};
    ::tcgetattr(m_fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_fd, TCSANOW, &tio);
}

PtyTerminal::~PtyTerminal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PtyTerminal::write(const QByteArray &bytes)
{
    qsizetype at = 0;
    // A pty accepts a few kilobytes at once; what does not fit yet goes once the modem has read.
    [[maybe_unused]] const bool written = QTest::qWaitFor([&] {
        const ssize_t n = ::write(m_fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at));
        if (n > 0)
            at += n;
        return at >= bytes.size();
    }, 5000);
}

void PtyTerminal::pull()
{
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        // Zero or -1 (nothing more to read, end of file or an error) ends the drain.
        if (n <= 0)
            return;
        m_buffer.append(buffer, n);
    }
}

QByteArray PtyTerminal::readUntil(const QByteArray &marker, int timeoutMs)
{
    const bool arrived = QTest::qWaitFor([&] {
        pull();
        return m_buffer.contains(marker);
    }, timeoutMs);
    if (!arrived)
        return {};
    // With buffer "AB\r\nCD" and marker "\r\n", end is 4: "AB\r\n" is returned and "CD" is kept.
    const qsizetype end = m_buffer.indexOf(marker) + marker.size();
    const QByteArray head = m_buffer.left(end);
    m_buffer.remove(0, end);
    return head;
}

QByteArray PtyTerminal::takeAvailable()
{
    pull();
    const QByteArray all = m_buffer;
    m_buffer.clear();
    return all;
}

} // namespace rm::simtest
