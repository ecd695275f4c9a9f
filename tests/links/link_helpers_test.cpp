// The small rules of the links: parity by list index, port name order, the telephone number
// check, and where a modem answer ends.

#include "links/modem_answer.h"
#include "links/serial_settings.h"
#include "links/telephone_number.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

// The list order is Even, Mark, None, Odd, Space, as ParityNames confirms below. Only index 2
// (None) turns the check off. The out-of-range indexes -1 and 5 fall back to no parity with no
// check.
TEST(SerialSettingsRules, parityAndParityCheck_followTheCheckListIndex)
{
    struct Case {
        int index;
        QSerialPort::Parity parity;
        bool check;
    };
    const Case cases[] = {
        {0, QSerialPort::EvenParity, true},  {1, QSerialPort::MarkParity, true},
        {2, QSerialPort::NoParity, false},   {3, QSerialPort::OddParity, true},
        {4, QSerialPort::SpaceParity, true}, {-1, QSerialPort::NoParity, false},
        {5, QSerialPort::NoParity, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ParityFromIndex(c.index), c.parity);
        EXPECT_EQ(ParityCheckFromIndex(c.index), c.check);
    }
    // A default-built SerialSettings is 9600 baud with no parity.
    EXPECT_EQ(SerialSettings{}.parityIndex, ParityIndexNone);
    EXPECT_EQ(SerialSettings{}.baudRate, 9600);
}

TEST(SerialSettingsRules, statusText_namesPortRateParityAndTheFixedEightOne)
{
    // The last two fields are 8 and 1 in both cases, whatever the port and parity.
    EXPECT_EQ(SerialStatusText(SerialSettings{"COM3", 9600, ParityIndexNone}), QStringLiteral("COM3,9600,None,8,1"));
    EXPECT_EQ(SerialStatusText(SerialSettings{"ttyUSB0", 19200, ParityIndexSpace}), QStringLiteral("ttyUSB0,19200,Space,8,1"));
    EXPECT_EQ(ParityNames(), (QStringList{"Even", "Mark", "None", "Odd", "Space"}));
}

TEST(SerialSettingsRules, portNames_sortAsText)
{
    // The order is plain text, not numeric: "COM10" comes before "COM3" because '1' is less than
    // '3'.
    EXPECT_EQ(SortPortNames({"COM3", "COM10", "COM1"}), (QStringList{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(SortPortNames({"ttyUSB0", "ttyS1", "ttyACM0", "ttyS0"}),
              (QStringList{"ttyACM0", "ttyS0", "ttyS1", "ttyUSB0"}));
    EXPECT_TRUE(SortPortNames({}).isEmpty());

    // This uses whatever ports the machine has, possibly none. It only checks that ListSerialPorts
    // already returns them in SortPortNames order.
    const QStringList listed = ListSerialPorts();
    EXPECT_EQ(listed, SortPortNames(listed));
}

TEST(TelephoneNumberCheck, onlyAnOptionalPlusAndDigitsUpToTwentyCharactersPass)
{
    struct Case {
        const char *number;
        bool valid;
    };
    // The 20-character limit includes the plus: 20 characters pass and 21 fail either way. Quote,
    // semicolon, CR and LF are refused, so a number placed in a quoted AT command argument cannot
    // end it.
    const Case cases[] = {
        {"+8613800138000", true},
        {"13800138000", true},
        {"1", true},
        {"12345678901234567890", true},     // 20 digits
        {"+1234567890123456789", true},     // 20 characters with the plus
        {"123456789012345678901", false},   // 21 digits
        {"+12345678901234567890", false},   // 21 characters
        {"", false},
        {"+", false},
        {"++123", false},
        {"12+3", false},
        {"123\"", false},
        {"123\";AT+CMGD=1,4", false},
        {"123\r", false},
        {"12\r\nAT", false},
        {"12a45", false},
        {"12 45", false},
        {"-123", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsValidTelephoneNumber(QString::fromLatin1(c.number)), c.valid);
    }
    // Digits of other scripts are not ASCII digits.
    EXPECT_FALSE(IsValidTelephoneNumber(QStringLiteral("\u0661\u0662\u0663")));
}

TEST(TelephoneNumberCheck, printableForm_showsControlCharactersAsEscapes)
{
    // CR, LF and byte 0x01 become "\r", "\n" and "\x01". The quote is printable and kept as is.
    EXPECT_EQ(PrintableTelephoneNumber(QStringLiteral("12\r\n\"3\x01")), QStringLiteral("12\\r\\n\"3\\x01"));
}

TEST(ModemAnswerFraming, completeAnswers)
{
    struct Case {
        const char *text;
        bool complete;
    };
    // An answer is complete at a final OK, ERROR or +CMS ERROR line, at the "> " prompt, or as a
    // lone unsolicited line ending in CRLF. A +CMGR header alone is incomplete because its text
    // line and result still follow.
    const Case cases[] = {
        {"\r\nOK\r\n", true},
        {"AT\r\r\nOK\r\n", true},
        {"\r\nERROR\r\n", true},
        {"\r\n+CMS ERROR: 500\r\n", true},
        {"\r\n> ", true},
        {"\r\n+CMTI: \"SM\",3\r\n", true},          // an unsolicited line alone
        {"\r\nOK", false},                           // the line is not finished
        {"\r\n+CMGR: \"REC UNREAD\",\"+861\",,\"t\"\r\n", false},   // the text is still to come
        {"\r\n+CMGR: \"REC UNREAD\",\"+861\",,\"t\"\r\n!0102!\r\n\r\nOK\r\n", true},
        {"\r\n+CMGR: \"REC READ\",\"+861\",,\"t\"\r\n!0102!\r\n\r\n+CMS ERROR: 321\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsCompleteModemAnswer(c.text), c.complete);
    }
    EXPECT_TRUE(HasErrorResult("\r\n+CME ERROR: 10\r\n"));
    EXPECT_FALSE(HasErrorResult("\r\nOK\r\n"));
    // "ERRORS" on a message text line is not a result line, so it does not count as an error.
    EXPECT_FALSE(HasErrorResult("\r\n+CMGR: \"REC READ\",\"+861\",,\"t\"\r\nERRORS\r\n"));
}

TEST(ModemAnswerFraming, aReadAnswerCutBeforeItsTextIsJoinedWithTheRest)
{
    // The assembler holds partial input until add() sees a complete answer. It then returns all
    // the joined bytes and holds nothing.
    ModemAnswerAssembler assembler;
    EXPECT_FALSE(assembler.add("\r\n+CMGR: \"REC UNREAD\",\"+8613\",,\"24/05/01\"\r\n"));
    EXPECT_FALSE(assembler.add("!020178563412"));
    const auto whole = assembler.add("!\r\n\r\nOK\r\n");
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, QByteArray("\r\n+CMGR: \"REC UNREAD\",\"+8613\",,\"24/05/01\"\r\n!020178563412!\r\n\r\nOK\r\n"));
    EXPECT_FALSE(assembler.holding());
}

TEST(ModemAnswerFraming, heldBytesAreBounded)
{
    ModemAnswerAssembler assembler;
    EXPECT_FALSE(assembler.add("\r\n+CMGR: "));
    // Reaching MaxModemAnswerBytes hands on the held bytes although no result line came. An answer
    // that never ends cannot grow the buffer past that size.
    const auto full = assembler.add(QByteArray(MaxModemAnswerBytes, 'A'));
    ASSERT_TRUE(full);
    EXPECT_FALSE(assembler.holding());

    EXPECT_FALSE(assembler.add("half"));
    // flush() returns whatever is held, complete or not, and empties the assembler.
    EXPECT_EQ(assembler.flush(), QByteArray("half"));
    EXPECT_FALSE(assembler.holding());
}

} // namespace
} // namespace rm
