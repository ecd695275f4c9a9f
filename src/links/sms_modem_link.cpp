#include "links/sms_modem_link.h"

#include "links/serial_link.h"
#include "links/telephone_number.h"

#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <array>

namespace rm {

namespace {

// ModemInitStep: the command written at each step (CR LF ended).
constexpr std::array<const char *, SmsModemLink::InitStepCount> InitCommands = {
    "AT\r\n", "ATE0\r\n", "AT+CMEE=0\r\n", "AT+CSMS=1\r\n", "AT+CMGF=1\r\n", "AT\r\n",
    "AT+CNMI=2,1,0,0,0\r\n",
};

constexpr int InitTriesPerStep = 2;
constexpr int LastReadIndex = 5;
constexpr char CtrlZ = 0x1A;

const QString InitialisingText = QStringLiteral("SMS Moderm Initializing...");
const QString InitialisedText = QStringLiteral("SMS Moderm successfully initialized");
const QString InitStopText = QStringLiteral("SMS Moderm initialization stop");
const QString InitFailureText = QStringLiteral("SMS Moderm initialization failure");
const QString SentSucceedText = QStringLiteral("SMS Sent succeed");
const QString DataSentSucceedText = QStringLiteral("Data sent succeed");
const QString DataSentFailureText = QStringLiteral("Data sent failure");
const QString NoResponseText = QStringLiteral("No response within the specified time!");
const QString PortNotOpenText = QStringLiteral("Serial port is not open!");
const QString SmsGlyphCaption = QStringLiteral("SMS Remote Style");
const QString SendTag = QStringLiteral(" Send data:");
const QString ReceiveTag = QStringLiteral(" receive data:");

} // namespace

SmsModemLink::SmsModemLink(SerialLink &serial, QObject *parent)
    : QObject(parent), m_serial(serial), m_stamp(&SystemLogStamp)
{
    m_hold.setSingleShot(true);
    m_pause.setSingleShot(true);
    setTiming(Timing{});
    connect(&m_tick, &QTimer::timeout, this, &SmsModemLink::onTick);
    connect(&m_poll, &QTimer::timeout, this, &SmsModemLink::onPoll);
    connect(&m_hold, &QTimer::timeout, this, &SmsModemLink::onHoldExpired);
    connect(&m_pause, &QTimer::timeout, this, &SmsModemLink::lastPartPauseEnded);
    connect(&m_serial, &SerialLink::chunkReceived, this, &SmsModemLink::receiveModemAnswer);
    connect(&m_serial, &SerialLink::closed, this, &SmsModemLink::onSerialClosed);
}

SmsModemLink::~SmsModemLink()
{
    if (m_promptLoop)
        m_promptLoop->quit();
}

void SmsModemLink::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_tick.setInterval(timing.tick);
    m_poll.setInterval(timing.poll);
    m_hold.setInterval(timing.answerHold);
    m_pause.setInterval(timing.lastPartPause);
}

void SmsModemLink::setLogStamp(LogStamp stamp)
{
    m_stamp = stamp ? std::move(stamp) : LogStamp(&SystemLogStamp);
}

bool SmsModemLink::OpenSmsModem()
{
    if (!m_serial.isOpen()) {
        Q_EMIT message(PortNotOpenText, LinkMessageKind::Warning);
        return false;
    }
    m_engaged = true;
    // A fresh dialogue: no poll may answer in the middle of the initialisation.
    m_tick.stop();
    m_poll.stop();
    m_hold.stop();
    m_assembler.clear();

    m_initTries = 1;
    m_initStep = 0;
    m_modemInitialising = true;
    const QString result = ModemInitStep(0);
    m_waitLimit = m_timing.initWaitLimit;
    Q_EMIT glyphChanged(2, SmsGlyphCaption);
    Q_EMIT statusText(InitialisingText);
    showWriteResult(result);
    m_smsTicks = 0;
    m_tick.start();
    return true;
}

void SmsModemLink::stopModem()
{
    m_engaged = false;
    m_tick.stop();
    m_poll.stop();
    m_hold.stop();
    m_pause.stop();
    m_assembler.clear();
    m_deferred.clear();
    m_modemInitialising = false;
    m_smsAwaitingOk = false;
    m_smsDeleteDone = false;
    m_lastSmsPart = false;
    if (m_promptLoop) {
        m_promptOutcome = PromptOutcome::Refused;
        m_promptLoop->quit();
    }
}

QString SmsModemLink::SendModemText(QByteArrayView text)
{
    logStamped(SendTag, QString::fromLatin1(text));
    if (m_serial.writeBytes(text) != text.size())
        return SendFailedText;
    return QString::fromLatin1(text);
}

QString SmsModemLink::ModemInitStep(int step)
{
    if (step == 0) {
        // Step 0 starts from a known line: the port is reopened at the modem's baud rate. Its
        // closing is ours, not the user's, so onSerialClosed() must not end the dialogue.
        m_reopening = true;
        m_serial.reopenAtBaudRate(ModemBaudRate);
        m_reopening = false;
        // The line settles before the first command; 10 ms is short enough to block the thread.
        if (m_timing.reopenSettle.count() > 0)
            QThread::msleep(static_cast<unsigned long>(m_timing.reopenSettle.count()));
    }
    const QString result = SendModemText(InitCommands.at(static_cast<std::size_t>(step)));
    m_waitLimit = m_timing.initWaitLimit;
    return result;
}

void SmsModemLink::showWriteResult(const QString &result)
{
    if (result == SendFailedText)
        Q_EMIT sendResult(DataSentFailureText, LinkResultColour::Red);
    else
        Q_EMIT sendResult(DataSentSucceedText, LinkResultColour::Lime);
}

bool SmsModemLink::sendSmsMessage(const QString &destination, QByteArrayView smsText)
{
    if (!IsValidTelephoneNumber(destination)) {
        const QString text = QStringLiteral("Invalid telephone number \"%1\": the message was not sent")
                                 .arg(PrintableTelephoneNumber(destination));
        Q_EMIT logLine(text);
        Q_EMIT message(text, LinkMessageKind::Warning);
        return false;
    }
    if (m_sending) {
        // One message at a time: a send started from inside the prompt wait is refused.
        Q_EMIT logLine(QStringLiteral("A short message is already being sent: the message was not sent"));
        return false;
    }

    // The answer timer of the previous command ends here (the send's common start).
    m_tick.stop();
    m_poll.stop();
    m_smsSendOk = true;
    m_sending = true;
    m_promptOutcome = PromptOutcome::Waiting;

    const QByteArray command = "AT+CMGS=\"" + destination.toLatin1() + "\"\r";
    if (SendModemText(command) == SendFailedText) {
        m_smsSendOk = false;
        m_sending = false;
        startPoll();
        flushDeferredAnswers();
        return false;
    }

    // Wait for the prompt, at most promptWait. Without a prompt in that time the text is written
    // all the same (a slow modem still takes it).
    if (m_promptOutcome == PromptOutcome::Waiting) {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(m_timing.promptWait);
        m_promptLoop = &loop;
        QPointer<SmsModemLink> self(this);
        loop.exec();
        if (!self)
            return false;
        m_promptLoop = nullptr;
    }
    if (m_promptOutcome == PromptOutcome::Refused) {
        m_smsSendOk = false;
        m_sending = false;
        startPoll();
        flushDeferredAnswers();
        return false;
    }

    if (SendModemText(smsText) == SendFailedText)
        m_smsSendOk = false;
    if (m_serial.writeBytes(QByteArrayView(&CtrlZ, 1)) != 1)
        m_smsSendOk = false;
    m_sending = false;

    m_smsAwaitingOk = m_smsSendOk;
    m_waitLimit = m_timing.smsReplyLimit;
    m_smsTicks = 0;
    m_tick.start();
    flushDeferredAnswers();
    return true;
}

bool SmsModemLink::sendModemDeleteRead()
{
    m_smsDeleteDone = SendModemText("AT+CMGD=1,3\r\n") != SendFailedText;
    return m_smsDeleteDone;
}

void SmsModemLink::receiveModemAnswer(const QByteArray &chunk)
{
    if (!m_engaged && !m_sending)
        return;
    std::optional<QByteArray> answer = m_assembler.add(chunk);
    if (!answer) {
        m_hold.start();
        return;
    }
    m_hold.stop();
    handleAnswer(*answer);
}

void SmsModemLink::onHoldExpired()
{
    const QByteArray held = m_assembler.flush();
    if (!held.isEmpty())
        handleAnswer(held);
}

void SmsModemLink::handleAnswer(const QByteArray &text)
{
    if (m_sending) {
        if (m_promptLoop && m_promptOutcome == PromptOutcome::Waiting) {
            if (HasMessagePrompt(text)) {
                m_promptOutcome = PromptOutcome::Prompt;
                m_promptLoop->quit();
                return;
            }
            if (HasErrorResult(text) && !text.contains("OK") && !text.contains("+CMGR")) {
                m_promptOutcome = PromptOutcome::Refused;
                m_promptLoop->quit();
                return;
            }
        }
        if (text.contains("+CMGR")) {
            m_deferred.append(text);
            return;
        }
    }

    m_tick.stop();
    m_poll.stop();

    if (text.contains("+CMGR")) {
        logStamped(ReceiveTag, QString::fromLatin1(text));
        QPointer<SmsModemLink> self(this);
        Q_EMIT readResponse(text);
        if (!self)
            return;
        startPoll();
        return;
    }
    if (text.contains("OK")) {
        logStamped(ReceiveTag, QString::fromLatin1(text));
        handleOk(text);
        return;
    }
    if (m_smsAwaitingOk && HasErrorResult(text)) {
        // The modem refused the message. Without this a later "OK" (of a poll) would be taken for
        // the message's and reported as "SMS Sent succeed".
        m_smsAwaitingOk = false;
        m_lastSmsPart = false;
        Q_EMIT sendResult(DataSentFailureText, LinkResultColour::Red);
        Q_EMIT messageFailed();
    }
    startPoll();
}

void SmsModemLink::handleOk(const QByteArray &text)
{
    Q_UNUSED(text);
    if (m_modemInitialising && m_initStep >= InitStepCount - 1) {
        Q_EMIT statusText(InitialisedText);
        m_modemInitialising = false;
        startPoll();
        return;
    }
    if (m_modemInitialising) {
        ++m_initStep;
        const QString result = ModemInitStep(m_initStep);
        m_waitLimit = m_timing.initWaitLimit;
        Q_EMIT statusText(InitialisingText);
        showWriteResult(result);
        m_smsTicks = 0;
        m_initTries = 1;
        m_tick.start();
        return;
    }
    if (m_smsDeleteDone) {
        m_smsDeleteDone = false;
        startPoll();
        return;
    }
    if (m_smsAwaitingOk) {
        m_smsAwaitingOk = false;
        Q_EMIT statusText(SentSucceedText);
        m_readIndex = 0;
        startPoll();
        if (m_lastSmsPart) {
            // The pause after the last part is a state the owner can wait on, not a nested event
            // loop inside this handler: polling goes on meanwhile, as it would during the wait.
            m_lastSmsPart = false;
            m_pause.start();
        }
        return;
    }
    startPoll();
}

void SmsModemLink::onTick()
{
    ++m_smsTicks;
    if (m_smsTicks <= m_waitLimit)
        return;
    m_smsTicks = 0;
    m_tick.stop();
    if (m_modemInitialising && m_initTries < InitTriesPerStep) {
        ModemInitStep(m_initStep);
        m_waitLimit = m_timing.initWaitLimit;
        ++m_initTries;
        m_tick.start();
        return;
    }
    if (m_modemInitialising) {
        m_initTries = 1;
        Q_EMIT statusText(InitStopText);
        Q_EMIT sendResult(InitFailureText, LinkResultColour::Red);
        m_modemInitialising = false;
        return;
    }
    Q_EMIT sendResult(NoResponseText, LinkResultColour::Red);
    Q_EMIT answerTimedOut();
}

void SmsModemLink::onPoll()
{
    if (!m_serial.isOpen()) {
        m_poll.stop();
        return;
    }
    if (!m_engaged)
        return;
    m_readIndex = m_readIndex >= LastReadIndex ? 1 : m_readIndex + 1;
    SendModemText("AT+CMGR=" + QByteArray::number(m_readIndex) + "\r");
}

void SmsModemLink::onSerialClosed()
{
    if (m_reopening)
        return;
    // The port was closed by its owner (or the line was lost): polling stops, and an
    // initialisation in progress ends instead of reopening the port on its next try.
    m_poll.stop();
    m_hold.stop();
    m_assembler.clear();
    if (m_modemInitialising) {
        m_modemInitialising = false;
        m_tick.stop();
    }
}

void SmsModemLink::startPoll()
{
    // Polling stays stopped while a message is being written and after the link is left.
    if (m_engaged && !m_sending)
        m_poll.start();
}

void SmsModemLink::flushDeferredAnswers()
{
    if (m_deferred.isEmpty())
        return;
    // Handled from the event loop, after the caller of the send has finished its own work.
    QTimer::singleShot(0, this, [this] {
        const QList<QByteArray> answers = std::exchange(m_deferred, {});
        QPointer<SmsModemLink> self(this);
        for (const QByteArray &answer : answers) {
            handleAnswer(answer);
            if (!self)
                return;
        }
    });
}

void SmsModemLink::logStamped(const QString &tag, const QString &text)
{
    Q_EMIT logLine(m_stamp() + tag + text);
}

} // namespace rm
