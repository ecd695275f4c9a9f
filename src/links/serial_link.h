#pragma once
// The serial link: the station's local serial port (Comm1). It carries binary frames when the
// RS232 link is chosen and is the line to the GSM modem when the SMS link is chosen; the owner
// routes the received chunks accordingly (SmsModemLink listens by itself while engaged).
//
// Reception: bytes are collected and handed on as one chunk when the line has been silent for
// the silence interval (100 ms), or at once when 1025 bytes are waiting (the receiver takes at
// most that much in one call; the rest follows in the next chunk). Chunks are not joined into
// frames here: a frame split over two chunks is two pieces.
//
// Writing: one byte per write call, in order, stopping at the first byte the port refuses.
//
// Thread: the owning thread (the GUI thread); every signal is emitted there. Ownership: the link
// owns its SerialPortIo.

#include "links/link.h"
#include "links/serial_port_io.h"
#include "links/serial_settings.h"

#include <QByteArrayView>
#include <QTimer>

#include <chrono>
#include <memory>

namespace rm {

class SerialLink final : public Link
{
    Q_OBJECT
public:
    // The receive buffer of the station: the most a chunk holds.
    static constexpr qsizetype MaxChunkBytes = 1025;
    static constexpr std::chrono::milliseconds DefaultSilence{100};

    // A link over a real QSerialPort.
    explicit SerialLink(QObject *parent = nullptr);
    // A link over the given port (tests put a scripted port here). `port` must not be null.
    explicit SerialLink(std::unique_ptr<SerialPortIo> port, QObject *parent = nullptr);
    ~SerialLink() override;

    // The settings the next open uses (CommName, BaudRate, parity index). Kept when an open
    // fails, so the dialog can show the port name it tried.
    const SerialSettings &settings() const { return m_settings; }
    void setSettings(const SerialSettings &settings) { m_settings = settings; }

    // Opening with the dialog's values: closes the port, takes the settings and opens it.
    // False when the port cannot be opened; errorString() then holds the port's own text and
    // the port stays closed.
    bool open(const SerialSettings &settings);
    // Opening with the current settings (the "Open" button).
    bool open();
    // Closes the port, sets the baud rate and opens it again with the other settings unchanged
    // (the modem initialisation reopens at 9600 baud). Emits neither closed() nor opened() when
    // it succeeds; when the port cannot be opened again it emits closed() and
    // communicationError() and returns false.
    bool reopenAtBaudRate(qint32 baudRate);
    // Closes the port if open and drops bytes not yet handed on.
    void close();

    bool isOpen() const override;
    QString errorString() const override;

    // Writes `bytes` one byte per write call; returns how many were accepted (0 when closed).
    qsizetype writeBytes(QByteArrayView bytes);

    // Line silence that ends a chunk.
    void setSilenceInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds silenceInterval() const;

Q_SIGNALS:
    // One received chunk of 1 to MaxChunkBytes bytes.
    void chunkReceived(const QByteArray &chunk);

private:
    void onReadyRead();
    void onSilence();
    void onLineLost(const QString &text);
    void dropPending();
    // Opens the port with the current settings. When it cannot be opened: keeps the port's
    // error, emits closed() if the port was open before (`wasOpen`), emits communicationError()
    // and returns false.
    bool openPort(bool wasOpen);

    std::unique_ptr<SerialPortIo> m_port;
    SerialSettings m_settings;
    QString m_errorString;
    QByteArray m_pending;
    QTimer m_silence;
};

} // namespace rm
