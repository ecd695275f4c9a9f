#pragma once
// A terminal file descriptor driven by the Qt event loop: the master side of a pseudo-terminal
// the modem creates, or a serial device (a pty slave, a real port) a unit opens.
//
// Reads are delivered as they come (`bytesRead`); writes are queued and flushed as the descriptor
// accepts them, so a slow reader never blocks the simulator. The descriptor is non-blocking and
// in raw mode; it is owned and closed by this object. Lives on the thread that created it.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace rm::sim {

class FdPort : public QObject
{
    Q_OBJECT
public:
    explicit FdPort(QObject *parent = nullptr);
    ~FdPort() override;

    // Creates a pseudo-terminal pair and keeps its master. The slave is put in raw mode and held
    // open here too, so that the master never sees a hang-up while no client has the slave
    // open, and so that a client that does not set raw mode gets no echo of what we write.
    bool openPtyMaster(QString *error);
    // Opens an existing terminal device (read/write, raw mode).
    bool openDevice(const QString &path, QString *error);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    // The slave device path of a pty created by openPtyMaster, or the path given to openDevice.
    const QString &devicePath() const { return m_path; }

    void write(const QByteArray &bytes);
    qsizetype pendingWrite() const { return m_out.size(); }

Q_SIGNALS:
    void bytesRead(const QByteArray &bytes);
    void failed(const QString &text);

private:
    bool adopt(int fd, QString *error);
    void readReady();
    void flush();

    int m_fd = -1;
    int m_heldSlave = -1;
    QString m_path;
    QByteArray m_out;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

} // namespace rm::sim
