#pragma once
// Lines from a file descriptor (standard input) delivered by the event loop, so that commands
// typed or piped in interleave with network events without a second thread.

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace rm::sim {

class InputLines : public QObject
{
    Q_OBJECT
public:
    // Does not own `fd`.
    explicit InputLines(int fd = 0, QObject *parent = nullptr);

Q_SIGNALS:
    void line(const QString &text);
    // End of input (the pipe closed); no more lines follow.
    void finished();

private:
    void readReady();

    int m_fd;
    QByteArray m_buffer;
    QSocketNotifier *m_notifier;
};

// SIGINT and SIGTERM turned into a Qt signal (self-pipe), so that the programs end cleanly from
// the event loop. One instance per process.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace rm::sim
