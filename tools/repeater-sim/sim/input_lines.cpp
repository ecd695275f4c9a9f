/*
 * Turns a descriptor's bytes into text lines, and SIGINT or SIGTERM into a Qt signal, both through
 * read notifiers on the event loop. InputLines buffers partial reads and emits each complete line
 * as UTF-8 without carriage returns. At end of input or on a hard read error it emits any
 * unterminated remainder, stops watching and emits finished. QuitSignals' handler only writes the
 * signal number as one byte into a socket pair; the notifier on the other end reads it and emits
 * quitRequested.
 */
#include "sim/input_lines.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rm::sim {

namespace {

// A partial line that grows past this without a newline is thrown away rather than kept growing.
constexpr qsizetype MaxLineBytes = 64 * 1024;

} // namespace

InputLines::InputLines(int fd, QObject *parent)
    : QObject(parent), m_fd(fd), m_notifier(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &InputLines::readReady);
}

void InputLines::readReady()
{
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    // An interrupted or would-block read is not end of input; the notifier fires again when data
    // arrives.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero bytes (end of file) or any other error ends input for good: the notifier is disabled so
    // it does not fire again on a closed descriptor.
    if (n <= 0) {
        m_notifier->setEnabled(false);
        if (!m_buffer.isEmpty()) {
            const QByteArray last = m_buffer;
            m_buffer.clear();
            Q_EMIT line(QString::fromUtf8(last));
        }
        Q_EMIT finished();
        return;
    }
    m_buffer.append(buffer, n);
    qsizetype newline;
    // One read can hold several lines; each is cut at its LF and removed with the LF, so
    // "a\r\nb\n" gives "a" and "b".
    while ((newline = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray text = m_buffer.left(newline);
        m_buffer.remove(0, newline + 1);
        Q_EMIT line(QString::fromUtf8(text).remove(QLatin1Char('\r')));
    }
    // Runs after complete lines are taken out, so only an unterminated tail larger than 64 KiB is
    // dropped.
    if (m_buffer.size() > MaxLineBytes)
        m_buffer.clear();   // not a command line
}

namespace {

// Shared by the handler and the instance because a signal handler can reach only globals; this is
// why one instance per process is allowed.
int quitPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signalNumber)
{
    const auto byte = static_cast<char>(signalNumber);
    // write is async-signal-safe; a failed write just loses that request.
    [[maybe_unused]] const ssize_t n = ::write(quitPipe[1], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    // If the socket pair cannot be made, no notifier is created and no handlers are installed, so
    // the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitPipe) != 0)
        return;
    m_notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(quitPipe[0], &byte, 1) == 1)
            Q_EMIT quitRequested(byte);
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts elsewhere resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // Default handlers are restored before the pipe is closed, so a late signal never writes to a
    // closed or reused descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The notifier is deleted before its descriptor is closed, so it is never left watching a
    // closed descriptor.
    delete m_notifier;
    for (int &fd : quitPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace rm::sim
