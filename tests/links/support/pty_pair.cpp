/*
 * Opens a pseudo-terminal master and readies its slave. It keeps a raw slave descriptor (the
 * keeper) open for the pair's lifetime. A socket notifier on the nonblocking master calls
 * onReadable(), which drains everything the link wrote, appends it to m_received and emits
 * bytesReceived once per drain. write() sends bytes the other way. A failure up to ptsname returns
 * early with m_master at -1 and no notifier; a failed keeper leaves m_keeper at -1. Either case
 * makes isValid() false.
 */
#include "pty_pair.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace rm::test {

PtyPair::PtyPair(QObject *parent) : QObject(parent)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_keeper >= 0) {
        // Raw from the start: no echo of what the test writes, no line editing.
        termios tio{};
        ::tcgetattr(m_keeper, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_keeper, TCSANOW, &tio);
    }
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPair::onReadable);
}

PtyPair::~PtyPair()
{
    delete m_notifier;
    if (m_keeper >= 0)
        ::close(m_keeper);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPair::write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write resumes at the new offset, EINTR retries, and a zero or failed write
        // returns false with part of the bytes sent.
        const ssize_t n = ::write(m_master, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

termios PtyPair::settings() const
{
    termios tio{};
    ::tcgetattr(m_keeper, &tio);
    return tio;
}

void PtyPair::onReadable()
{
    char buffer[4096];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;   // EAGAIN: drained; EIO cannot happen while the keeper holds the slave open
    }
    if (got.isEmpty())
        return;
    m_received.append(got);
    // One emission may hold several of the link's writes, or only part of one.
    Q_EMIT bytesReceived(got);
}

} // namespace rm::test
