/*
 * Drives a terminal descriptor from the Qt event loop. Both open paths first close any earlier
 * state, put the terminal in raw 9600-baud mode and pass the descriptor to adopt. adopt makes it
 * non-blocking and attaches a read notifier, plus a write notifier that starts disabled. Writes
 * queue in m_out, which flush drains until the descriptor would block; reads are drained in chunks
 * in the same way. close resets all of this, and the destructor calls it.
 */
#include "sim/fd_port.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace rm::sim {

namespace {

QString errnoText(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool makeRaw(int fd)
{
    // cfmakeraw turns off echo, line editing and signal characters; CLOCAL ignores the modem
    // control lines and CREAD enables the receiver.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

} // namespace

FdPort::FdPort(QObject *parent) : QObject(parent) {}

FdPort::~FdPort()
{
    close();
}

bool FdPort::openPtyMaster(QString *error)
{
    close();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    char name[128] = {};
    // The slave cannot be opened until grantpt and unlockpt succeed; ptsname_r gives its path.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        *error = errnoText("pseudo-terminal set-up");
        ::close(master);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !makeRaw(slave)) {
        *error = errnoText("pseudo-terminal slave");
        if (slave >= 0)
            ::close(slave);
        ::close(master);
        return false;
    }
    // The slave stays open in m_heldSlave until close.
    m_heldSlave = slave;
    m_path = QString::fromLocal8Bit(name);
    return adopt(master, error);
}

bool FdPort::openDevice(const QString &path, QString *error)
{
    close();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errnoText("open ") + QStringLiteral(" (") + path + QLatin1Char(')');
        return false;
    }
    if (!makeRaw(fd)) {
        *error = errnoText("raw mode");
        ::close(fd);
        return false;
    }
    m_path = path;
    return adopt(fd, error);
}

bool FdPort::adopt(int fd, QString *error)
{
    const int flags = ::fcntl(fd, F_GETFL);
    // Without O_NONBLOCK, the read and write loops below would stall the event loop instead of
    // stopping at EAGAIN.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = errnoText("non-blocking mode");
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    m_fd = fd;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &FdPort::readReady);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    // Enabled only while a write would block.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &FdPort::flush);
    return true;
}

void FdPort::close()
{
    // The notifiers are removed before the descriptor they watch is closed.
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
    m_heldSlave = -1;
    m_out.clear();
}

void FdPort::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return;
    // Writes to a closed port are dropped.
    m_out.append(bytes);
    flush();
}

void FdPort::flush()
{
    while (m_fd >= 0 && !m_out.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_out.constData(), static_cast<size_t>(m_out.size()));
        if (n > 0) {
            // A partial write keeps the rest: with 100 bytes queued and 60 written, 40 remain for
            // the next pass.
            m_out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The notifier calls flush again once the descriptor accepts more.
            m_writeNotifier->setEnabled(true);
            return;
        }
        const QString text = errnoText("write");
        // Any other error drops the queue and reports the failure; the descriptor stays open.
        m_out.clear();
        Q_EMIT failed(text);
        return;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void FdPort::readReady()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            // Each chunk of up to 4096 bytes is emitted as a separate signal.
            Q_EMIT bytesRead(QByteArray(buffer, n));
            if (m_fd < 0)
                return;   // a receiver closed the port
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // End of file or a hang-up (a serial device whose other side went away). Stop reading
        // so that the notifier does not fire in a loop; the owner decides what happens next.
        const QString text = n == 0 ? QStringLiteral("end of file") : errnoText("read");
        if (m_readNotifier)
            m_readNotifier->setEnabled(false);
        Q_EMIT failed(text);
        return;
    }
}

} // namespace rm::sim
