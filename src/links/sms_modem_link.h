#pragma once
// The SMS modem link: the dialogue with a GSM modem (3GPP TS 27.005 text mode) on the serial
// link. It initialises the modem (seven commands, each given 5 ticks and one retry), polls the
// message storage 1 to 5 every 3 s, sends one frame part as a text message, and reacts to every
// answer of the modem. It never parses frames: an answer holding "+CMGR" goes to the owner
// through readResponse(), which hands it to the engine's receiver.
//
// Timers (each settable for tests through Timing):
//   tick   (1 s)  the SMS branch of the answer timer: SmsTicks counted against WaitLimit, for
//                 an initialisation command (5) and for a text message's "OK" (SmsReplyLimit 50);
//   poll   (3 s)  the message poll (Timer2);
//   hold          how long an incomplete answer is held for the rest of it (modem_answer.h).
//
// Routing: the link listens to the serial link's chunks itself while it is engaged, that is from
// OpenSmsModem() until stopModem(). The owner must call stopModem() when the SMS link is left,
// and must not hand chunks to the binary receiver while the SMS link is chosen.
//
// Thread: the owning thread (the GUI thread). sendSmsMessage() runs a local event loop bounded
// by the prompt wait; answers, timers and other link events are handled inside it.
// Ownership: the serial link is not owned and must outlive this object.

#include "links/link_report.h"
#include "links/modem_answer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QEventLoop;

namespace rm {

class SerialLink;

class SmsModemLink final : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds tick{1000};          // Timer1 on the SMS link
        std::chrono::milliseconds poll{3000};          // Timer2
        std::chrono::milliseconds promptWait{1000};    // bound of the wait for "> "
        std::chrono::milliseconds lastPartPause{6000}; // after the last part's "OK"
        std::chrono::milliseconds reopenSettle{10};    // after step 0 reopens the port
        std::chrono::milliseconds answerHold{1000};    // an incomplete answer is held this long
        int initWaitLimit = 5;                         // ticks per initialisation command
        int smsReplyLimit = 50;                        // SmsReplyLimit
    };

    // The result of SendModemText when a byte was refused.
    static inline const QString SendFailedText = QStringLiteral("Send failed");
    // The baud rate the modem is always driven at.
    static constexpr qint32 ModemBaudRate = 9600;
    static constexpr int InitStepCount = 7;

    explicit SmsModemLink(SerialLink &serial, QObject *parent = nullptr);
    ~SmsModemLink() override;

    void setTiming(const Timing &timing);
    const Timing &timing() const { return m_timing; }
    // Stamp of the link's log lines ("date time"); the system's formats by default.
    void setLogStamp(LogStamp stamp);

    // Starts the initialisation (steps 0 to 6). With the serial port closed it shows
    // "Serial port is not open!" and returns false; otherwise the link is engaged.
    bool OpenSmsModem();
    // Leaves the SMS link: stops every timer, ends any dialogue state and stops listening.
    void stopModem();
    bool engaged() const { return m_engaged; }

    // Logs date + " " + time + " Send data:" + text, then writes the text one byte per write
    // call, stopping at the first refused byte. Returns the text, or "Send failed".
    QString SendModemText(QByteArrayView text);

    // Sends one short message: the destination is checked (telephone_number.h; a bad one is
    // refused with message() and logLine() and nothing is written), then "AT+CMGS=" + the
    // destination in double quotes + CR, the wait for the prompt "> " (at most promptWait), the
    // text `smsText` as given (the "!"-framed hexadecimal form) and the byte 0x1A; then the
    // modem's "OK" is awaited on the tick timer (WaitLimit = SmsReplyLimit).
    // Returns false ("Send failed") when the number is refused, the send command could not be
    // written or the modem answered it with an error: nothing more was written, no "OK" is
    // awaited and polling resumes. True otherwise; smsAwaitingOk() then tells whether every byte
    // of the message was accepted by the port.
    bool sendSmsMessage(const QString &destination, QByteArrayView smsText);

    // Writes "AT+CMGD=1,3" CR LF; true when every byte was accepted. The next "OK" then belongs to
    // it (SmsDeleteDone).
    bool sendModemDeleteRead();

    bool smsAwaitingOk() const { return m_smsAwaitingOk; }
    void setLastSmsPart(bool last) { m_lastSmsPart = last; }
    bool lastSmsPart() const { return m_lastSmsPart; }
    // The pause that follows the "OK" of the last part of a split frame is running.
    bool lastPartPauseActive() const { return m_pause.isActive(); }

    bool modemInitialising() const { return m_modemInitialising; }
    int initStep() const { return m_initStep; }
    int initTries() const { return m_initTries; }
    int readIndex() const { return m_readIndex; }
    bool pollActive() const { return m_poll.isActive(); }
    bool tickActive() const { return m_tick.isActive(); }

public Q_SLOTS:
    // One chunk from the modem's line. Connected to the serial link by the constructor; ignored
    // while the link is not engaged and no message is being sent.
    void receiveModemAnswer(const QByteArray &chunk);

Q_SIGNALS:
    // A modem answer holding "+CMGR" (already logged): the owner hands it to the receiver with
    // link type 2.
    void readResponse(const QByteArray &text);
    // RzStatusPane1.
    void statusText(const QString &text);
    // RzStatusPane5.
    void sendResult(const QString &text, rm::LinkResultColour colour);
    // RzGlyphStatus1: image 2 link up, 0 link down.
    void glyphChanged(int image, const QString &caption);
    // One whole line for the log.
    void logLine(const QString &line);
    // A message box, e.g. "Serial port is not open!".
    void message(const QString &text, rm::LinkMessageKind kind);
    // "No response within the specified time!": the owner closes the progress window and
    // restores the cursor.
    void answerTimedOut();
    // The modem answered a text message with an error (shown as red "Data sent failure"): the
    // message was not sent; the owner ends its wait as for answerTimedOut().
    void messageFailed();
    // The pause after the last part's "OK" is over.
    void lastPartPauseEnded();

private:
    enum class PromptOutcome { Waiting, Prompt, Refused };

    QString ModemInitStep(int step);
    void showWriteResult(const QString &result);
    void handleAnswer(const QByteArray &text);
    void handleOk(const QByteArray &text);
    void onTick();
    void onPoll();
    void onHoldExpired();
    void onSerialClosed();
    void startPoll();
    void flushDeferredAnswers();
    void logStamped(const QString &tag, const QString &text);

    SerialLink &m_serial;
    Timing m_timing;
    LogStamp m_stamp;

    QTimer m_tick;
    QTimer m_poll;
    QTimer m_hold;
    QTimer m_pause;
    ModemAnswerAssembler m_assembler;

    bool m_engaged = false;
    bool m_reopening = false;

    bool m_modemInitialising = false;
    int m_initStep = 0;
    int m_initTries = 1;
    int m_waitLimit = 5;
    int m_smsTicks = 0;
    int m_readIndex = 0;

    bool m_smsSendOk = false;
    bool m_smsAwaitingOk = false;
    bool m_smsDeleteDone = false;
    bool m_lastSmsPart = false;

    // A message is being written (from "AT+CMGS" to the byte 0x1A).
    bool m_sending = false;
    QEventLoop *m_promptLoop = nullptr;
    PromptOutcome m_promptOutcome = PromptOutcome::Waiting;
    // Read-message answers that arrived while a message was being written: handling them writes
    // the delete command, which the modem would take as message text. Handled after the send.
    QList<QByteArray> m_deferred;
};

} // namespace rm
