// The simulated GSM modem on a real pseudo-terminal, driven the way the station drives it: the
// initialisation commands, a frame sent by message with the prompt and Ctrl-Z, the read-message
// answers the station's SMS frame search must parse, deletion, and the faults on request.

#include "sim/support/pty_terminal.h"
#include "sim/support/station_side.h"
#include "testkit/qt_app.h"

#include "sim/gsm_modem.h"
#include "sim/sim_unit.h"
#include "sim/sms_field_side.h"

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::sim;
using namespace rm::simtest;

namespace {

// This is the site of the unit under test and the phone number the simulated unit answers on.
constexpr std::uint32_t Site = 0x12345678;
const QByteArray UnitNumber = "13800000001";
// The final result the helpers wait for by default.
const QByteArray Ok = "\r\nOK\r\n";

class ModemOnPty : public ::testing::Test
{
protected:
    // The order matters. The field side is built on the engine of the opened modem, the unit is
    // added before any message arrives, and the terminal opens the pty path the modem created.
    void SetUp() override
    {
        test::ensureCoreApp();
        QString error;
        ASSERT_TRUE(modem.open(&error)) << error.toStdString();
        field = std::make_unique<SmsFieldSide>(modem.engine());
        unit = new SimUnit({Site, 0x00, QString::fromLatin1(UnitNumber)});
        unit->setResendPolicy({60000, 1});
        field->addUnit(unit);
        terminal = std::make_unique<PtyTerminal>(modem.devicePath());
        ASSERT_TRUE(terminal->isOpen());
    }

    // Writes a command and returns the answer up to the final result `final`.
    QByteArray command(const QByteArray &text, const QByteArray &final = Ok)
    {
        // The answer is read only up to the first occurrence of final; anything after it stays
        // unread for the next call.
        terminal->write(text);
        return terminal->readUntil(final);
    }

    void initialiseLikeTheStation()
    {
        // These are the station's start-up commands in order, and each must end in OK.
        for (const char *step : {"AT\r\n", "ATE0\r\n", "AT+CMEE=0\r\n", "AT+CSMS=1\r\n", "AT+CMGF=1\r\n", "AT\r\n",
                                 "AT+CNMI=2,1,0,0,0\r\n"})
            ASSERT_FALSE(command(step).isEmpty()) << "no OK to " << step;
        // Nothing unsolicited may be left after start-up, so later reads see only the answers they
        // ask for.
        EXPECT_TRUE(terminal->takeAvailable().isEmpty());
    }

    // The station's SMS send: AT+CMGS, prompt, "!"-framed text, Ctrl-Z; returns the answer.
    QByteArray sendMessage(const QByteArray &number, const QByteArray &text)
    {
        // The modem must show the "> " prompt before the text is written; an empty read means it
        // did not.
        if (command("AT+CMGS=\"" + number + "\"\r", "> ").isEmpty())
            return {};
        terminal->write(text);
        // Ctrl-Z ends the message text, and the modem answers with +CMGS and OK.
        terminal->write(QByteArray(1, '\x1A'));
        return terminal->readUntil(Ok);
    }

    static QByteArray smsText(const QByteArray &raw)
    {
        return SmsTextForm(raw, raw.size() + 1);
    }

    GsmModem modem;
    std::unique_ptr<SmsFieldSide> field;
    SimUnit *unit = nullptr;
    std::unique_ptr<PtyTerminal> terminal;
};

TEST_F(ModemOnPty, EchoesUntilATE0AndAnswersTheStationsInitialisation)
{
    // Echo character by character: the line up to CR, the answer, then the echo of the LF.
    EXPECT_EQ(command("AT\r\n"), "AT\r" + Ok);
    initialiseLikeTheStation();
    // A repeated AT+CSMS=1 after ATE0 must give its answer line without echo.
    EXPECT_EQ(command("AT+CSMS=1\r"), "\r\n+CSMS: 1,1,1\r\n" + Ok);
    EXPECT_EQ(command("AT+CMGF?\r"), "\r\n+CMGF: 1\r\n" + Ok);
    EXPECT_EQ(command("AT+CMGF=0\r", "\r\nERROR\r\n"), "\r\nERROR\r\n");   // text mode only
    EXPECT_EQ(command("AT+CPIN?\r"), "\r\n+CPIN: READY\r\n" + Ok);
    // For a chained command only +CSQ prints a line; AT+CMEE=1 adds only to the single final OK.
    EXPECT_EQ(command("AT+CMEE=1;+CSQ\r"), "\r\n+CSQ: 20,99\r\n" + Ok);
    EXPECT_EQ(command("AT+BOGUS\r", "\r\nERROR\r\n"), "\r\nERROR\r\n");
    // Reading slot 9 gives the CMS error 321 rather than a plain OK.
    EXPECT_EQ(command("AT+CMGR=9\r", "\r\n+CMS ERROR: 321\r\n"), "\r\n+CMS ERROR: 321\r\n");
}

TEST_F(ModemOnPty, QueryByMessageIsAnsweredAndTheReadAnswerIsParsedByTheStationsSearch)
{
    initialiseLikeTheStation();
    const QByteArray query = stationCommandRaw(CmdQuery, Site, 0x00, {{0x0A02, QByteArray(1, '\0')}}, CommSms);
    const QByteArray sent = sendMessage(UnitNumber, smsText(query));
    // The first message sent gets reference 1.
    EXPECT_EQ(sent, "\r\n+CMGS: 1\r\n" + Ok);
    // The unit's answer is stored in slot 1 and announced by an unsolicited +CMTI.
    EXPECT_FALSE(terminal->readUntil("\r\n+CMTI: \"SM\",1\r\n").isEmpty());

    const QByteArray read = command("AT+CMGR=1\r");
    ASSERT_TRUE(read.startsWith("\r\n+CMGR: \"REC UNREAD\",\"13800000001\",,\"")) << read.toStdString();
    EXPECT_GE(read.indexOf('!'), 50);   // where the station starts looking for the frame
    const SearchResult found = SearchSmsFrame(read);
    ASSERT_EQ(found.outcome, SearchOutcome::Found) << read.toStdString();
    EXPECT_EQ(found.smsSender, QStringLiteral("13800000001"));
    const ParsedFrame answer = parseDecoded(found.frame);
    EXPECT_EQ(answer.header.linkType, CommSms);
    EXPECT_EQ(answer.header.commandCode, CmdQuery);
    EXPECT_EQ(answer.header.responseFlag, 0);
    ASSERT_EQ(answer.objects.size(), 1);
    EXPECT_EQ(answer.objects[0].code, 0x0A02);

    // Read again: now a read message; an empty slot gives just OK.
    EXPECT_TRUE(command("AT+CMGR=1\r").startsWith("\r\n+CMGR: \"REC READ\","));
    // Slot 2 is empty, and an empty slot answers with OK alone.
    EXPECT_EQ(command("AT+CMGR=2\r"), Ok);
    // The station deletes the read messages.
    EXPECT_EQ(command("AT+CMGD=1,3\r\n"), Ok);
    EXPECT_EQ(command("AT+CMGR=1\r"), Ok);
    EXPECT_FALSE(modem.engine()->slot(1).has_value());
}

TEST_F(ModemOnPty, ReportArrivesAsMessageAndTheStationsAnswerByMessageIsChecked)
{
    initialiseLikeTheStation();
    QSignalSpy checked(unit, &SimUnit::autoResponseChecked);
    // The report carries two alarm statuses, and the read frame is expected to hold three objects.
    unit->sendReport(1, {{0x0301, 1}, {0x0317, 0}});
    EXPECT_FALSE(terminal->readUntil("+CMTI: \"SM\",1\r\n").isEmpty());
    const SearchResult found = SearchSmsFrame(command("AT+CMGR=1\r"));
    ASSERT_EQ(found.outcome, SearchOutcome::Found);
    const ParsedFrame report = parseDecoded(found.frame);
    EXPECT_EQ(report.header.commandCode, CmdReport);
    EXPECT_EQ(report.header.linkType, CommSms);
    ASSERT_EQ(report.objects.size(), 3);

    // The station answers the report's sender.
    EXPECT_FALSE(sendMessage(found.smsSender.toLatin1(), smsText(stationAutoResponseRaw(found.frame, CommSms))).isEmpty());
    // The signal may already have fired while the message was handled, so a wait is made only when
    // none has been recorded yet.
    ASSERT_TRUE(checked.count() == 1 || checked.wait(5000));
    // Argument 1 is the check result, and argument 2 is printed to explain a failure.
    EXPECT_TRUE(checked.at(0).at(1).toBool()) << checked.at(0).at(2).toString().toStdString();
}

TEST_F(ModemOnPty, LongAnswerComesAsSeveralCompleteFramesInConsecutiveSlots)
{
    initialiseLikeTheStation();
    // Queried without content (length 3), five 20-byte texts make an answer of 115 bytes of objects.
    const QList<std::uint16_t> codes = {0x0004, 0x0005, 0x0007, 0x0008, 0x000A};
    QList<ObjectSpec> objects;
    for (std::uint16_t code : codes)
        objects.append(ObjectSpec(code, QByteArray()));
    ASSERT_FALSE(sendMessage(UnitNumber, smsText(stationCommandRaw(CmdQuery, Site, 0x00, objects, CommSms))).isEmpty());

    QList<std::uint16_t> answered;
    // Reading stops at the first empty slot, so only as many messages are read as the answer took.
    for (int slot = 1; slot <= 5 && modem.engine()->slot(slot); ++slot) {
        const QByteArray read = command("AT+CMGR=" + QByteArray::number(slot) + "\r");
        const SearchResult found = SearchSmsFrame(read);
        ASSERT_EQ(found.outcome, SearchOutcome::Found) << "slot " << slot;
        // logText is the text that held the frame. Each one must fit a single short message.
        EXPECT_LE(found.logText.size(), 140);   // one short message
        for (const MonitorObject &object : parseDecoded(found.frame).objects) {
            EXPECT_EQ(object.content.size(), 20);
            answered.append(object.code);
        }
    }
    // The objects come back in the order they were queried, across all messages.
    EXPECT_EQ(answered, codes);
    // 2 + 2 + 1 objects: three messages.
    EXPECT_TRUE(modem.engine()->slot(3).has_value());
    EXPECT_FALSE(modem.engine()->slot(4).has_value());
}

TEST_F(ModemOnPty, MessagesBeyondFiveSlotsWaitForAFreedSlot)
{
    initialiseLikeTheStation();
    // Seven messages arrive while only five slots exist, so the last two wait in order.
    for (int i = 1; i <= 7; ++i)
        modem.engine()->storeIncoming(QStringLiteral("+100%1").arg(i), "text " + QByteArray::number(i));
    EXPECT_EQ(modem.engine()->waitingMessages(), 2);
    // The fifth message fills slot 5. The notification for it shows the storage is full.
    EXPECT_FALSE(terminal->readUntil("+CMTI: \"SM\",5\r\n").isEmpty());
    // Slots 1 and 2 are read so that the AT+CMGD=1,3 below treats them as read messages and
    // deletes them.
    for (int slot = 1; slot <= 2; ++slot)
        EXPECT_FALSE(command("AT+CMGR=" + QByteArray::number(slot) + "\r").isEmpty());
    // Deleting the read messages frees slots 1 and 2 for the two waiting ones, in order.
    EXPECT_EQ(command("AT+CMGD=1,3\r"), Ok);
    EXPECT_FALSE(terminal->readUntil("+CMTI: \"SM\",2\r\n").isEmpty());
    EXPECT_EQ(modem.engine()->waitingMessages(), 0);
    // Message 6 fills slot 1 and message 7 fills slot 2, while slot 3 still holds message 3.
    EXPECT_EQ(modem.engine()->slot(1)->sender, QStringLiteral("+1006"));
    EXPECT_EQ(modem.engine()->slot(2)->text, QByteArray("text 7"));
    EXPECT_EQ(modem.engine()->slot(3)->sender, QStringLiteral("+1003"));
    // A single slot.
    EXPECT_EQ(command("AT+CMGD=3\r"), Ok);
    EXPECT_FALSE(modem.engine()->slot(3).has_value());
}

TEST_F(ModemOnPty, FaultsOnRequest)
{
    initialiseLikeTheStation();
    QSignalSpy executed(modem.engine(), &ModemEngine::commandExecuted);

    modem.engine()->faults().dropOk = true;
    // The read is taken up to the +CSQ line, since the OK that would follow is dropped.
    EXPECT_FALSE(command("AT+CSQ\r", "+CSQ: 20,99\r\n").isEmpty());
    // The commandExecuted signal shows the command has been handled, so checking for leftover
    // output is meaningful only after it.
    ASSERT_TRUE(executed.count() == 1 || executed.wait(5000));
    EXPECT_TRUE(terminal->takeAvailable().isEmpty());   // the OK was left out
    // A message is still accepted, only its OK is missing.
    EXPECT_FALSE(command("AT+CMGS=\"" + UnitNumber + "\"\r", "> ").isEmpty());
    terminal->write("hello\x1A");
    // The message is accepted with its +CMGS line; only its OK is missing.
    EXPECT_FALSE(terminal->readUntil("+CMGS: 1\r\n").isEmpty());
    modem.engine()->faults().dropOk = false;

    modem.engine()->faults().error = true;
    // The error fault applies only to commands named in errorOn.
    modem.engine()->faults().errorOn = {QStringLiteral("AT+CMGS")};
    EXPECT_EQ(command("AT+CMGS=\"" + UnitNumber + "\"\r", "\r\nERROR\r\n"), "\r\nERROR\r\n");
    EXPECT_EQ(command("AT\r"), Ok);   // other commands still work
    modem.engine()->faults().error = false;

    // In silent mode the modem still handles the command, as commandExecuted shows, but it writes
    // nothing.
    modem.engine()->faults().silent = true;
    executed.clear();
    terminal->write("AT\r");
    ASSERT_TRUE(executed.wait(5000));
    // Argument 1 of commandExecuted is the answer text, and it is empty in silent mode.
    EXPECT_EQ(executed.at(0).at(1).toString(), QString());
    EXPECT_TRUE(terminal->takeAvailable().isEmpty());
}

TEST_F(ModemOnPty, MessageToAnUnknownNumberOrWithoutFrameReachesNoUnit)
{
    initialiseLikeTheStation();
    QSignalSpy received(unit, &SimUnit::commandReceived);
    QSignalSpy events(field.get(), &SmsFieldSide::eventLine);
    const QByteArray query = smsText(stationCommandRaw(CmdQuery, Site, 0x00, {{0x0A02, QByteArray(1, '\0')}}, CommSms));
    // The first message goes to a number no unit has. The second goes to the unit but holds no
    // frame.
    EXPECT_FALSE(sendMessage("13900000000", query).isEmpty());
    EXPECT_FALSE(sendMessage(UnitNumber, "hello").isEmpty());
    EXPECT_EQ(received.count(), 0);
    // Each undelivered message gives one event line, with the reason set apart.
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events.at(0).at(0).toString(), QStringLiteral("sms-undelivered to=13900000000 reason=unknown-number"));
    EXPECT_EQ(events.at(1).at(0).toString(), QStringLiteral("sms-undelivered to=13800000001 reason=no-frame"));
    // Neither message is answered, so nothing is stored in slot 1.
    EXPECT_FALSE(modem.engine()->slot(1).has_value());
}

} // namespace
