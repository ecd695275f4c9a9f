/*
 * Turns SIGINT and SIGTERM into a Qt signal through a non-blocking self-pipe. The constructor
 * creates the pipe, hands its write end to the handler, watches the read end with a
 * QSocketNotifier and only then installs the handler for both signals. The handler writes one byte
 * per signal. onReadable drains the pipe and emits terminationRequested once per byte. The
 * destructor restores the saved handlers before it closes the pipe.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rm {

namespace {

// The write end of the pipe, read by the handler. A plain int of static storage, written only
// while no handler is installed.
volatile std::sig_atomic_t g_writeFd = -1;

// The handlers in place before construction, kept so that the destructor, or a failed SIGTERM
// install, can put them back.
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

extern "C" void onTerminationSignal(int signalNumber)
{
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        // The signal number travels as one byte; SIGINT and SIGTERM both fit.
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a request to end; losing this byte changes nothing.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    int fds[2];
    // Non-blocking, so a full pipe makes the handler's write fail instead of hanging inside the
    // handler.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = systemError("cannot create the signal pipe");
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // Published before the handlers are installed, so the first signal already finds a valid
    // descriptor.
    g_writeFd = m_writeFd;

    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);

    struct sigaction action
    {
    };
    action.sa_handler = &onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, &g_previousInt) != 0) {
        m_error = systemError("cannot install the signal handlers");
        return;
    }
    // If SIGTERM fails, SIGINT is put back, so the process never keeps only half the handlers.
    if (::sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        m_error = systemError("cannot install the signal handlers");
        ::sigaction(SIGINT, &g_previousInt, nullptr);
        return;
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (m_installed) {
        ::sigaction(SIGINT, &g_previousInt, nullptr);
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    }
    // Cleared after the handlers are restored and before the pipe is closed, so no further write
    // reaches a closed descriptor.
    g_writeFd = -1;
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

QString TerminationSignals::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void TerminationSignals::onReadable()
{
    unsigned char bytes[16];
    for (;;) {
        // The read end is non-blocking: the loop ends when read finds the pipe empty. Two SIGINTs
        // and one SIGTERM give three emissions.
        const ssize_t count = ::read(m_readFd, bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            Q_EMIT terminationRequested(bytes[i]);
    }
}

} // namespace rm
