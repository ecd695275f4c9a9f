#pragma once
// The terminal side of a pseudo-terminal, as a station or an SMS client opens the modem: the
// slave device in raw mode, non-blocking, read while the Qt event loop keeps running.

#include <QByteArray>
#include <QString>

namespace rm::simtest {

class PtyTerminal
{
public:
    explicit PtyTerminal(const QString &devicePath);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal &) = delete;
    PtyTerminal &operator=(const PtyTerminal &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void write(const QByteArray &bytes);
    // Waits (event loop running) until `marker` has arrived; returns everything up to and
    // including it and keeps the rest. Empty on time-out (what arrived stays buffered).
    QByteArray readUntil(const QByteArray &marker, int timeoutMs = 5000);
    // What has arrived so far, without waiting.
    QByteArray takeAvailable();

private:
    void pull();

    int m_fd = -1;
    QByteArray m_buffer;
};

} // namespace rm::simtest
