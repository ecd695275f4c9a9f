#pragma once
// SIGINT and SIGTERM as a Qt signal, so that the station ends from its event loop and closes
// its links and its database in order, never from inside a signal handler.
//
// The handler only writes the signal number into a pipe (a self-pipe: write() is safe in a
// handler, and the pipe is non-blocking so a burst of signals cannot block it); a
// QSocketNotifier on the read end turns each byte into terminationRequested() on the thread
// that created the object.
//
// One instance per process at a time: the handlers share one pipe. The destructor restores the
// handlers that were installed before and closes the pipe.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace rm {

class TerminationSignals final : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up; error() says why.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // "SIGINT", "SIGTERM", or "signal N".
    static QString signalName(int signalNumber);

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void onReadable();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
    QString m_error;
};

} // namespace rm
