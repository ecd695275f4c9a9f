// The SMS modem dialogue against a scripted modem under the serial link (fast timers): the
// initialisation with its time-outs and retry, the poll, the sending of a message and the
// reactions to the modem's answers.

#include "links/serial_link.h"
#include "links/sms_modem_link.h"
#include "support/modem_script.h"
#include "support/scripted_serial_port.h"
#include "support/signal_texts.h"
#include "testkit/qt_app.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace rm {
namespace {

// The message body used for sends and for scripted read answers. It is only compared byte for byte
// and never taken apart here.
const QByteArray SmsText = "!020178563412000100800102FF04020A00C60E!";
// The commands of the initialisation steps in the order they are written, step 0 first. "AT"
// occurs twice, so the whole sequence is compared, not a set of commands.
const QByteArrayList InitCommands = {"AT", "ATE0", "AT+CMEE=0", "AT+CSMS=1", "AT+CMGF=1", "AT", "AT+CNMI=2,1,0,0,0"};

// Each byte written to the scripted port goes through the responder into ModemScript. The script
// records each command and answers it the way a modem would, so tests can check both the writes
// and the reactions.
class SmsModemScripted : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    // The serial port is opened at 115200 before any test runs. That makes step 0's reopen at 9600
    // visible as a second entry in opens. The fixed log stamp lets log lines be compared exactly.
    SmsModemScripted()
    {
        auto scripted = std::make_unique<test::ScriptedSerialPort>();
        port = scripted.get();
        port->responder = [this](char byte) { return script.take(byte); };
        serial = std::make_unique<SerialLink>(std::move(scripted));
        serial->setSilenceInterval(5ms);
        modem = std::make_unique<SmsModemLink>(*serial);
        // Only these timings are shortened. smsReplyLimit keeps its default unless a test sets it.
        SmsModemLink::Timing timing;
        timing.tick = 80ms;
        timing.poll = 60ms;
        timing.promptWait = 3s;
        timing.lastPartPause = 50ms;
        timing.reopenSettle = 0ms;
        timing.answerHold = 300ms;
        modem->setTiming(timing);
        modem->setLogStamp([] { return QStringLiteral("01/05/24 10:00:00"); });
        serial->open(SerialSettings{QStringLiteral("ttyS0"), 115200, ParityIndexNone});
    }

    // Brings the modem to the polling state. It waits up to 10 s for the initialisation to end and
    // requires the success text as the last status.
    void initialise()
    {
        QSignalSpy status(modem.get(), &SmsModemLink::statusText);
        ASSERT_TRUE(modem->OpenSmsModem());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !modem->modemInitialising(); }, 10000));
        ASSERT_EQ(test::spiedTexts(status).last(), QStringLiteral("SMS Moderm successfully initialized"));
    }

    // Declared before the port's owner, so the script is destroyed after the serial link. The
    // responder lambda that refers to it therefore never outlives it.
    test::ModemScript script;
    test::ScriptedSerialPort *port = nullptr;
    std::unique_ptr<SerialLink> serial;
    std::unique_ptr<SmsModemLink> modem;
};

// After the initialisation, polls go through storage slots 1 to 5 and then back to 1. Waiting for
// six reads makes that wrap visible. Only the seven initialisation commands give a send result.
// The polls written meanwhile add none, so the count stays at 7.
TEST_F(SmsModemScripted, aModemAnsweringOkIsInitialisedAndThenPolledOneToFive)
{
    QSignalSpy status(modem.get(), &SmsModemLink::statusText);
    QSignalSpy results(modem.get(), &SmsModemLink::sendResult);
    QSignalSpy glyph(modem.get(), &SmsModemLink::glyphChanged);
    ASSERT_TRUE(modem->OpenSmsModem());
    // Step 0 reopened the port at 9600 baud.
    EXPECT_EQ(port->opens.size(), 2);
    EXPECT_EQ(port->opens.back().baudRate, 9600);
    ASSERT_EQ(glyph.count(), 1);
    EXPECT_EQ(glyph.at(0).at(0).toInt(), 2);
    EXPECT_EQ(glyph.at(0).at(1).toString(), QStringLiteral("SMS Remote Style"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() >= 6; }, 10000));
    EXPECT_EQ(script.commands.mid(0, 7), InitCommands);
    EXPECT_EQ(script.commandsStartingWith("AT+CMGR=").mid(0, 6),
              (QByteArrayList{"AT+CMGR=1", "AT+CMGR=2", "AT+CMGR=3", "AT+CMGR=4", "AT+CMGR=5", "AT+CMGR=1"}));
    // Every initialisation command ends with CR LF, every poll with CR alone.
    EXPECT_TRUE(port->written.startsWith("AT\r\nATE0\r\nAT+CMEE=0\r\nAT+CSMS=1\r\nAT+CMGF=1\r\nAT\r\nAT+CNMI=2,1,0,0,0\r\n"
                                         "AT+CMGR=1\rAT+CMGR=2\r"));

    const QStringList texts = test::spiedTexts(status);
    EXPECT_EQ(texts.count(QStringLiteral("SMS Moderm Initializing...")), 7);
    EXPECT_EQ(texts.last(), QStringLiteral("SMS Moderm successfully initialized"));
    ASSERT_EQ(results.count(), 7);
    EXPECT_EQ(results.at(0).at(0).toString(), QStringLiteral("Data sent succeed"));
    EXPECT_EQ(results.at(0).at(1).value<LinkResultColour>(), LinkResultColour::Lime);
}

// The silent script never answers. Step 0 is tried twice, so "AT" is written twice. Opens count
// the fixture's open plus one 9600-baud reopen per try, which makes three. After the failure
// initTries() reads 1.
TEST_F(SmsModemScripted, aModemThatNeverAnswersFailsAfterTwoTriesOfTheFirstStep)
{
    script.silent = true;
    QSignalSpy status(modem.get(), &SmsModemLink::statusText);
    QSignalSpy results(modem.get(), &SmsModemLink::sendResult);
    ASSERT_TRUE(modem->OpenSmsModem());
    EXPECT_EQ(test::spiedTexts(status), QStringList{QStringLiteral("SMS Moderm Initializing...")});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem->modemInitialising(); }, 10000));
    EXPECT_EQ(script.commands, (QByteArrayList{"AT", "AT"}));
    // Each try of step 0 reopened the port at 9600 baud.
    EXPECT_EQ(port->opens.size(), 3);
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("SMS Moderm initialization stop"));
    EXPECT_EQ(results.last().at(0).toString(), QStringLiteral("SMS Moderm initialization failure"));
    EXPECT_EQ(results.last().at(1).value<LinkResultColour>(), LinkResultColour::Red);
    EXPECT_EQ(modem->initTries(), 1);
    // No polling starts and no timer is left running.
    EXPECT_FALSE(modem->pollActive());
    EXPECT_FALSE(modem->tickActive());
}

// With the port closed, OpenSmsModem returns false before anything is written. It raises exactly
// one message, and the link does not become engaged.
TEST_F(SmsModemScripted, openingWithThePortClosedSaysSoAndWritesNothing)
{
    serial->close();
    QSignalSpy messages(modem.get(), &SmsModemLink::message);
    EXPECT_FALSE(modem->OpenSmsModem());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), QStringLiteral("Serial port is not open!"));
    EXPECT_TRUE(port->written.isEmpty());
    EXPECT_FALSE(modem->engaged());
}

// acceptLimit 0 makes the first command's write fail at once. The red "Data sent failure" result
// is therefore already there when OpenSmsModem returns, without any wait.
TEST_F(SmsModemScripted, aCommandThePortRefusesShowsDataSentFailure)
{
    port->acceptLimit = 0;
    script.silent = true;
    QSignalSpy results(modem.get(), &SmsModemLink::sendResult);
    QSignalSpy logs(modem.get(), &SmsModemLink::logLine);
    ASSERT_TRUE(modem->OpenSmsModem());
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(0).toString(), QStringLiteral("Data sent failure"));
    EXPECT_EQ(results.at(0).at(1).value<LinkResultColour>(), LinkResultColour::Red);
    EXPECT_EQ(modem->SendModemText("AT\r\n"), QStringLiteral("Send failed"));
    // The command is logged before it is written.
    EXPECT_EQ(test::spiedTexts(logs).first(), QStringLiteral("01/05/24 10:00:00 Send data:AT\r\n"));
}

// Closing the port in the middle of step 0 ends the initialisation and stops the tick. opens stays
// at 2, the fixture's open plus step 0's reopen, so nothing opened the port again.
TEST_F(SmsModemScripted, closingThePortEndsTheInitialisationInsteadOfReopeningIt)
{
    script.silent = true;
    ASSERT_TRUE(modem->OpenSmsModem());
    serial->close();
    EXPECT_FALSE(modem->modemInitialising());
    EXPECT_FALSE(modem->tickActive());
    EXPECT_FALSE(serial->isOpen());
    EXPECT_EQ(port->opens.size(), 2);
}

// mark is the length of the output before the send, so sliced(mark) is exactly what sendSmsMessage
// wrote: the AT+CMGS command ended by CR, then the body, then the 0x1A terminator. All of it is
// written before the call returns. Polling is paused while the message's OK is awaited.
TEST_F(SmsModemScripted, aMessageIsWrittenAfterThePromptAndItsOkReported)
{
    initialise();
    QSignalSpy status(modem.get(), &SmsModemLink::statusText);
    QSignalSpy logs(modem.get(), &SmsModemLink::logLine);
    const qsizetype mark = port->written.size();

    ASSERT_TRUE(modem->sendSmsMessage(QStringLiteral("+8613800138000"), SmsText));
    EXPECT_EQ(port->written.sliced(mark), "AT+CMGS=\"+8613800138000\"\r" + SmsText + "\x1A");
    EXPECT_TRUE(modem->smsAwaitingOk());
    EXPECT_FALSE(modem->pollActive());
    EXPECT_TRUE(test::spiedTexts(logs).contains(QStringLiteral("01/05/24 10:00:00 Send data:AT+CMGS=\"+8613800138000\"\r")));
    EXPECT_TRUE(test::spiedTexts(logs).contains(QStringLiteral("01/05/24 10:00:00 Send data:") + QString::fromLatin1(SmsText)));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem->smsAwaitingOk(); }, 10000));
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("SMS Sent succeed"));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages.front(), SmsText);
    // Polling resumes from storage 1.
    const qsizetype polls = script.commandsStartingWith("AT+CMGR=").size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() > polls; }, 10000));
    EXPECT_EQ(script.commandsStartingWith("AT+CMGR=").at(polls), QByteArray("AT+CMGR=1"));
}

// The refused numbers are a quote, an embedded CR LF with a second command, letters, an empty
// string and 21 digits after the plus. Each is refused before any byte is written. Each gives one
// warning and one log line without a CR, and polling carries on.
TEST_F(SmsModemScripted, aBadTelephoneNumberNeverReachesTheModem)
{
    initialise();
    const QString bad[] = {
        QStringLiteral("138\"0013"), QStringLiteral("138\r\nAT+CMGD=1,4"), QStringLiteral("hello"),
        QString(), QStringLiteral("+123456789012345678901"),
    };
    for (const QString &number : bad) {
        SCOPED_TRACE(number.toStdString());
        QSignalSpy messages(modem.get(), &SmsModemLink::message);
        QSignalSpy logs(modem.get(), &SmsModemLink::logLine);
        const qsizetype mark = port->written.size();
        EXPECT_FALSE(modem->sendSmsMessage(number, SmsText));
        EXPECT_EQ(port->written.size(), mark);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.at(0).at(1).value<LinkMessageKind>(), LinkMessageKind::Warning);
        ASSERT_EQ(logs.count(), 1);
        EXPECT_TRUE(logs.at(0).at(0).toString().startsWith(QStringLiteral("Invalid telephone number")));
        EXPECT_FALSE(logs.at(0).at(0).toString().contains(QLatin1Char('\r')));
        EXPECT_FALSE(modem->smsAwaitingOk());
    }
    EXPECT_TRUE(script.commandsStartingWith("AT+CMGS").isEmpty());
    EXPECT_TRUE(script.commandsStartingWith("AT+CMGD").isEmpty());
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(modem->pollActive());
}

// The script never confirms the message, and the reply limit is lowered to 3. Once the limit is
// passed, answerTimedOut fires with a red result, but the message's OK is still awaited while the
// poll and tick stay off.
TEST_F(SmsModemScripted, noOkWithinTheReplyLimitEndsTheWait)
{
    initialise();
    script.answerMessage = false;
    SmsModemLink::Timing timing = modem->timing();
    timing.smsReplyLimit = 3;
    modem->setTiming(timing);
    QSignalSpy results(modem.get(), &SmsModemLink::sendResult);
    QSignalSpy timedOut(modem.get(), &SmsModemLink::answerTimedOut);

    ASSERT_TRUE(modem->sendSmsMessage(QStringLiteral("13800138000"), SmsText));
    ASSERT_TRUE(timedOut.wait(10000));
    EXPECT_EQ(results.last().at(0).toString(), QStringLiteral("No response within the specified time!"));
    EXPECT_EQ(results.last().at(1).value<LinkResultColour>(), LinkResultColour::Red);
    // Polling stays stopped, and the message's late "OK" is still awaited.
    EXPECT_FALSE(modem->pollActive());
    EXPECT_FALSE(modem->tickActive());
    EXPECT_TRUE(modem->smsAwaitingOk());
}

// The script rejects the message, so messageFailed fires and the wait for OK is cleared. The test
// then waits for two more polls, so that a poll's OK has come back, and checks that it was never
// taken as the message's success.
TEST_F(SmsModemScripted, aMessageTheModemRefusesIsNotLaterReportedAsSent)
{
    initialise();
    script.failMessage = true;
    QSignalSpy status(modem.get(), &SmsModemLink::statusText);
    QSignalSpy results(modem.get(), &SmsModemLink::sendResult);
    QSignalSpy failed(modem.get(), &SmsModemLink::messageFailed);

    ASSERT_TRUE(modem->sendSmsMessage(QStringLiteral("13800138000"), SmsText));
    ASSERT_TRUE(failed.wait(10000));
    EXPECT_FALSE(modem->smsAwaitingOk());
    EXPECT_EQ(results.last().at(0).toString(), QStringLiteral("Data sent failure"));
    // The next poll's "OK" is a poll's, not the message's.
    const qsizetype polls = script.commandsStartingWith("AT+CMGR=").size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() > polls + 1; }, 10000));
    EXPECT_FALSE(test::spiedTexts(status).contains(QStringLiteral("SMS Sent succeed")));
}

// When the script refuses AT+CMGS, only that command line is written and sendSmsMessage returns
// false at once. No OK is awaited, the tick is stopped and polling goes on.
TEST_F(SmsModemScripted, aRefusedSendCommandWritesNoTextAndResumesPolling)
{
    initialise();
    script.refuseSendCommand = true;
    const qsizetype mark = port->written.size();
    EXPECT_FALSE(modem->sendSmsMessage(QStringLiteral("13800138000"), SmsText));
    EXPECT_EQ(port->written.sliced(mark), QByteArray("AT+CMGS=\"13800138000\"\r"));
    EXPECT_FALSE(modem->smsAwaitingOk());
    EXPECT_FALSE(modem->tickActive());
    EXPECT_TRUE(modem->pollActive());
}

// Marking the last part makes the OK clear the flag and start the lastPartPause, which is 50 ms
// here. The pause may already be over when the wait returns, hence the either-or checks on
// lastPartPauseActive and pauseEnded.
TEST_F(SmsModemScripted, theLastPartsOkIsFollowedByThePause)
{
    initialise();
    QSignalSpy pauseEnded(modem.get(), &SmsModemLink::lastPartPauseEnded);
    modem->setLastSmsPart(true);
    ASSERT_TRUE(modem->sendSmsMessage(QStringLiteral("13800138000"), SmsText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem->smsAwaitingOk(); }, 10000));
    EXPECT_FALSE(modem->lastSmsPart());
    EXPECT_TRUE(modem->lastPartPauseActive() || pauseEnded.count() == 1);
    ASSERT_TRUE(pauseEnded.count() == 1 || pauseEnded.wait(10000));
    EXPECT_FALSE(modem->lastPartPauseActive());
}

// Storage slot 2 holds a message, so the poll of slot 2 brings the whole answer to readResponse
// and to the log. The connected lambda stands in for the engine and asks for deletion, which
// writes AT+CMGD=1,3 with CR LF. After its OK, polls start again.
TEST_F(SmsModemScripted, aReadMessageAnswerGoesToTheReceiverAndItsDeleteOkResumesPolling)
{
    const QByteArray answer = test::ReadMessageAnswer(2, "+8613800138000", SmsText);
    script.storage.insert(2, answer);
    initialise();
    QSignalSpy reads(modem.get(), &SmsModemLink::readResponse);
    QSignalSpy logs(modem.get(), &SmsModemLink::logLine);
    // The engine's part: the message is handled and the read messages deleted.
    QObject::connect(modem.get(), &SmsModemLink::readResponse, modem.get(), [this] { modem->sendModemDeleteRead(); });

    ASSERT_TRUE(reads.wait(10000));
    EXPECT_EQ(reads.at(0).at(0).toByteArray(), answer);
    EXPECT_TRUE(test::spiedTexts(logs).contains(QStringLiteral("01/05/24 10:00:00 receive data:") + QString::fromLatin1(answer)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.commandsStartingWith("AT+CMGD").isEmpty(); }, 10000));
    EXPECT_TRUE(port->written.contains("AT+CMGD=1,3\r\n"));
    const qsizetype polls = script.commandsStartingWith("AT+CMGR=").size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() > polls; }, 10000));
}

// The silent script keeps the initialisation at step 0. The head alone arrives as a chunk but
// gives no readResponse, because the answer is not complete. After the rest arrives, one
// readResponse carries head and rest joined, and its trailing OK does not advance step 0.
TEST_F(SmsModemScripted, aReadAnswerArrivingInTwoChunksIsHandedOnWhole)
{
    script.silent = true;
    ASSERT_TRUE(modem->OpenSmsModem());
    QSignalSpy chunks(serial.get(), &SerialLink::chunkReceived);
    QSignalSpy reads(modem.get(), &SmsModemLink::readResponse);
    const QByteArray head = "\r\n+CMGR: \"REC UNREAD\",\"+8613800138000\",,\"24/05/01,10:00:00+32\"\r\n";
    const QByteArray rest = SmsText + "\r\n\r\nOK\r\n";

    port->feed(head);
    ASSERT_TRUE(chunks.wait(5000));
    EXPECT_EQ(reads.count(), 0);
    port->feed(rest);
    ASSERT_TRUE(reads.wait(5000));
    EXPECT_EQ(reads.at(0).at(0).toByteArray(), head + rest);
    // Handled as a message, not as the "OK" of the initialisation step.
    EXPECT_TRUE(modem->modemInitialising());
    EXPECT_EQ(modem->initStep(), 0);
}

// This answer is never completed. After answerHold, 300 ms here, the buffered bytes are handed on
// as they are, well inside the 5 s wait.
TEST_F(SmsModemScripted, aModemThatStopsInTheMiddleStillHasItsAnswerSeenAfterTheHold)
{
    script.silent = true;
    ASSERT_TRUE(modem->OpenSmsModem());
    QSignalSpy reads(modem.get(), &SmsModemLink::readResponse);
    port->feed("\r\n+CMGR: \"REC UNREAD\",\"+86138\"");
    ASSERT_TRUE(reads.wait(5000));
    EXPECT_EQ(reads.at(0).at(0).toByteArray(), QByteArray("\r\n+CMGR: \"REC UNREAD\",\"+86138\""));
}

// After stopModem, an OK arriving on the line is still cut into a chunk by the serial link. The
// modem link ignores it: no status text appears and polling stays off.
TEST_F(SmsModemScripted, stopModemLeavesTheDialogue)
{
    initialise();
    modem->stopModem();
    EXPECT_FALSE(modem->engaged());
    EXPECT_FALSE(modem->pollActive());
    EXPECT_FALSE(modem->tickActive());
    QSignalSpy status(modem.get(), &SmsModemLink::statusText);
    QSignalSpy chunks(serial.get(), &SerialLink::chunkReceived);
    port->feed("\r\nOK\r\n");
    ASSERT_TRUE(chunks.wait(5000));
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(modem->pollActive());
}

} // namespace
} // namespace rm
