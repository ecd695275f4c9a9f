// The SMS modem link on a real pseudo-terminal line, with the modem scripted by the test on the
// master side: what the station writes is exactly what a modem receives.

#include "links/serial_link.h"
#include "links/sms_modem_link.h"
#include "support/modem_script.h"
#include "support/pty_pair.h"
#include "support/signal_texts.h"
#include "testkit/qt_app.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace rm {
namespace {

// Message body for the send tests, compared byte for byte with what the script collected between
// the prompt and Ctrl-Z.
const QByteArray SmsText = "!020178563412000100800102FF04020A00C60E!";
// The exact order the script must record; the sender-number test also treats any of these lines as
// allowed traffic.
const QByteArrayList InitCommands = {"AT", "ATE0", "AT+CMEE=0", "AT+CSMS=1", "AT+CMGF=1", "AT", "AT+CNMI=2,1,0,0,0"};

class SmsModemPty : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    void SetUp() override
    {
        // A failed pseudo-terminal setup or keeper open leaves isValid() false; without this
        // assertion the link would open a line that is not there.
        ASSERT_TRUE(pty.isValid());
        // The scripted modem answers on the master side.
        QObject::connect(&pty, &test::PtyPair::bytesReceived, &pty, [this](const QByteArray &bytes) {
            // Partial lines are kept inside the script until their CR arrives, so an empty answer
            // here is normal.
            const QByteArray answer = script.take(bytes);
            if (!answer.isEmpty())
                pty.write(answer);
        });
        serial.setSilenceInterval(20ms);
        // Shortened timing so several polls fit inside the 20 s waits below.
        SmsModemLink::Timing timing;
        timing.tick = 100ms;
        timing.poll = 150ms;
        timing.promptWait = 3s;
        timing.reopenSettle = 10ms;
        modem.setTiming(timing);
        // Opened at 115200; the first test expects 9600 after initialisation, so the modem link
        // must have reopened the line at its own rate.
        ASSERT_TRUE(serial.open(SerialSettings{pty.slavePath(), 115200, ParityIndexNone}));
    }

    void initialise()
    {
        ASSERT_TRUE(modem.OpenSmsModem());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !modem.modemInitialising(); }, 20000));
        // Seven lines means every init command got its OK; a silent modem stops after two.
        ASSERT_EQ(script.commands.size(), 7);
    }

    test::PtyPair pty;
    test::ModemScript script;
    SerialLink serial;
    SmsModemLink modem{serial};
};

TEST_F(SmsModemPty, sevenCommandsWithOksInitialiseTheModemAndThePollReadsOneToFive)
{
    // Spied before initialise() so the success text is among the recorded emissions.
    QSignalSpy status(&modem, &SmsModemLink::statusText);
    initialise();
    EXPECT_EQ(script.commands, InitCommands);
    EXPECT_EQ(test::spiedTexts(status).last(), QStringLiteral("SMS Moderm successfully initialized"));
    // Reopened at the modem's rate.
    const termios tio = pty.settings();
    EXPECT_EQ(cfgetospeed(&tio), B9600);

    // At least six reads are needed to see the wrap from index 5 back to 1; storage is empty, so
    // each read gets a bare OK.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() >= 6; }, 20000));
    EXPECT_EQ(script.commandsStartingWith("AT+CMGR=").mid(0, 6),
              (QByteArrayList{"AT+CMGR=1", "AT+CMGR=2", "AT+CMGR=3", "AT+CMGR=4", "AT+CMGR=5", "AT+CMGR=1"}));
}

TEST_F(SmsModemPty, aModemThatNeverAnswersFailsAfterTwoTries)
{
    script.silent = true;
    QSignalSpy status(&modem, &SmsModemLink::statusText);
    QSignalSpy results(&modem, &SmsModemLink::sendResult);
    ASSERT_TRUE(modem.OpenSmsModem());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem.modemInitialising(); }, 20000));
    // Only two AT lines: after its second unanswered try the link gives up instead of going on to
    // ATE0.
    EXPECT_EQ(script.commands, (QByteArrayList{"AT", "AT"}));
    EXPECT_EQ(test::spiedTexts(status),
              (QStringList{QStringLiteral("SMS Moderm Initializing..."), QStringLiteral("SMS Moderm initialization stop")}));
    EXPECT_EQ(results.last().at(0).toString(), QStringLiteral("SMS Moderm initialization failure"));
    EXPECT_TRUE(serial.isOpen());
}

TEST_F(SmsModemPty, aMessageGoesOutAsSendCommandTextAndCtrlZ)
{
    initialise();
    // Spied after initialise(), so only texts from the send are recorded.
    QSignalSpy status(&modem, &SmsModemLink::statusText);
    ASSERT_TRUE(modem.sendSmsMessage(QStringLiteral("+8613800138000"), SmsText));
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.messages.size() == 1; }, 10000));
    EXPECT_EQ(script.messages.front(), SmsText);
    // received() holds everything since the line opened, including init and poll commands, hence
    // contains() rather than equality.
    const QByteArray line = pty.received();
    // The command ends with CR, but the text goes out raw and is ended by Ctrl-Z alone.
    const QByteArray expected = "AT+CMGS=\"+8613800138000\"\r" + SmsText + "\x1A";
    EXPECT_TRUE(line.contains(expected)) << line.toStdString();

    // Cleared once the script's "+CMGS: 7" and OK answer to the Ctrl-Z has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem.smsAwaitingOk(); }, 10000));
    EXPECT_TRUE(test::spiedTexts(status).contains(QStringLiteral("SMS Sent succeed")));
}

TEST_F(SmsModemPty, aSenderNumberWithAQuoteCarriageReturnOrLettersNeverReachesTheModem)
{
    initialise();
    // A quote would end the quoted number early, a CR would end the command line and let the rest
    // arrive as a command of its own, and letters are no phone number.
    const QString bad[] = {
        QStringLiteral("+86138\"00"), QStringLiteral("13800\rAT+CMGD=1,4\r"), QStringLiteral("ADMIN"),
    };
    for (const QString &number : bad) {
        SCOPED_TRACE(number.toStdString());
        QSignalSpy messages(&modem, &SmsModemLink::message);
        EXPECT_FALSE(modem.sendSmsMessage(number, SmsText));
        // Each refusal is synchronous and reported with exactly one message signal.
        EXPECT_EQ(messages.count(), 1);
    }
    // Let the line carry a few more polls, then look at everything the modem got.
    const qsizetype polls = script.commandsStartingWith("AT+CMGR=").size();
    // Two more polls give any write queued by the refused sends time to reach the master side.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.commandsStartingWith("AT+CMGR=").size() >= polls + 2; }, 20000));
    for (const QByteArray &command : std::as_const(script.commands))
        EXPECT_TRUE(InitCommands.contains(command) || command.startsWith("AT+CMGR=")) << command.toStdString();
    EXPECT_TRUE(script.commandsStartingWith("AT+CMGS").isEmpty());
    EXPECT_TRUE(script.commandsStartingWith("AT+CMGD").isEmpty());
    EXPECT_FALSE(pty.received().contains("CMGD"));
    EXPECT_FALSE(pty.received().contains("ADMIN"));
    EXPECT_FALSE(pty.received().contains('\x1A'));
}

} // namespace
} // namespace rm
