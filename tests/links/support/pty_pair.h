#pragma once
// A pseudo-terminal pair standing in for a serial line: the link under test opens slavePath(),
// the test reads and writes the master side. The test also keeps one descriptor of the slave
// open, so the master never sees a hang-up while the link closes and reopens its side, and so
// the test can read the line settings (termios) the link applied.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <termios.h>

class QSocketNotifier;

namespace rm::test {

class PtyPair final : public QObject
{
    Q_OBJECT
public:
    explicit PtyPair(QObject *parent = nullptr);
    ~PtyPair() override;

    bool isValid() const { return m_master >= 0 && m_keeper >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Writes to the line towards the link; true when every byte was written.
    bool write(QByteArrayView bytes);
    // Everything the link wrote so far, and taking it.
    const QByteArray &received() const { return m_received; }
    QByteArray takeReceived() { return std::exchange(m_received, {}); }

    // The line settings as they stand.
    termios settings() const;

Q_SIGNALS:
    // Bytes the link wrote arrived on the master side.
    void bytesReceived(const QByteArray &bytes);

private:
    void onReadable();

    int m_master = -1;
    int m_keeper = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_received;
};

} // namespace rm::test
