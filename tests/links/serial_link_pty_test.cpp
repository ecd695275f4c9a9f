// The serial link on a real pseudo-terminal line: the settings reach the line, received bytes are
// cut into chunks by line silence, writes go out byte by byte, and an open failure carries the
// port's own text.

#include "links/serial_link.h"
#include "support/pty_pair.h"
#include "testkit/qt_app.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace rm {
namespace {

class SerialLinkPty : public ::testing::Test
{
protected:
    // The application object must exist before the fixture's pseudo-terminal is made.
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(pty.isValid());
        link.setSilenceInterval(30ms);
    }

    SerialSettings settingsFor(int parityIndex, qint32 baud = 9600) const
    {
        return SerialSettings{pty.slavePath(), baud, parityIndex};
    }

    test::PtyPair pty;
    SerialLink link;
};

struct ParityCase {
    int index;
    bool parityEnabled;   // and so the parity check
    bool odd;
    bool stick;   // mark or space
};

TEST_F(SerialLinkPty, open_appliesTheLineSettingsForEveryParity)
{
    const ParityCase cases[] = {
        {ParityIndexEven, true, false, false},  {ParityIndexMark, true, true, true},
        {ParityIndexNone, false, false, false}, {ParityIndexOdd, true, true, false},
        {ParityIndexSpace, true, false, true},
    };
    for (const ParityCase &c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(link.open(settingsFor(c.index, 19200))) << link.errorString().toStdString();
        const termios tio = pty.settings();
        EXPECT_EQ(cfgetospeed(&tio), B19200);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
        // The parity check follows the parity.
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parityEnabled);
        // A pseudo-terminal always clears PARENB but keeps the kind of parity asked for.
        EXPECT_EQ((tio.c_cflag & PARODD) != 0, c.odd);
        EXPECT_EQ((tio.c_cflag & CMSPAR) != 0, c.stick);
        EXPECT_TRUE(link.isOpen());
        link.close();
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(SerialLinkPty, received_bytesAreOneChunkAfterLineSilence)
{
    ASSERT_TRUE(link.open(settingsFor(ParityIndexNone)));
    QSignalSpy chunks(&link, &SerialLink::chunkReceived);

    // Written in two pieces well inside the silence: still one chunk.
    ASSERT_TRUE(pty.write("\x7E\x01\x02"));
    ASSERT_TRUE(pty.write("\x03\x7E"));
    ASSERT_TRUE(chunks.wait(5000));
    ASSERT_EQ(chunks.count(), 1);
    EXPECT_EQ(chunks.at(0).at(0).toByteArray(), QByteArray("\x7E\x01\x02\x03\x7E"));

    // A second write after the silence is a second chunk.
    ASSERT_TRUE(pty.write("second"));
    ASSERT_TRUE(chunks.wait(5000));
    ASSERT_EQ(chunks.count(), 2);
    EXPECT_EQ(chunks.at(1).at(0).toByteArray(), QByteArray("second"));
}

TEST_F(SerialLinkPty, writeBytes_sendsEveryByteInOrder)
{
    ASSERT_TRUE(link.open(settingsFor(ParityIndexNone)));
    QByteArray frame;
    for (int i = 0; i < 256; ++i)
        frame.append(static_cast<char>(i));

    EXPECT_EQ(link.writeBytes(frame), frame.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pty.received().size() >= frame.size(); }, 5000));
    EXPECT_EQ(pty.received(), frame);
}

TEST_F(SerialLinkPty, writeBytes_acceptsNothingWhenClosed)
{
    EXPECT_EQ(link.writeBytes("abc"), 0);
}

TEST_F(SerialLinkPty, open_missingDevice_failsWithThePortsOwnText)
{
    const QString missing = QStringLiteral("/dev/rm-no-such-serial-port");
    QSerialPort reference(missing);
    ASSERT_FALSE(reference.open(QIODevice::ReadWrite));

    QSignalSpy errors(&link, &SerialLink::communicationError);
    EXPECT_FALSE(link.open(SerialSettings{missing, 9600, ParityIndexNone}));
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.errorString().isEmpty());
    EXPECT_EQ(link.errorString(), reference.errorString());
    EXPECT_EQ(errors.count(), 1);
    // The dialog's warning names the port it tried.
    EXPECT_EQ(link.settings().portName, missing);
    EXPECT_EQ(SerialOccupiedText(link.settings().portName), missing + QStringLiteral("Occupied"));
}

TEST_F(SerialLinkPty, reopenAtBaudRate_keepsTheLineOpenAtTheNewRate)
{
    ASSERT_TRUE(link.open(settingsFor(ParityIndexOdd, 19200)));
    QSignalSpy closedSpy(&link, &SerialLink::closed);
    ASSERT_TRUE(link.reopenAtBaudRate(9600));
    EXPECT_EQ(closedSpy.count(), 0);
    const termios tio = pty.settings();
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(link.settings().parityIndex, ParityIndexOdd);

    QSignalSpy chunks(&link, &SerialLink::chunkReceived);
    ASSERT_TRUE(pty.write("OK"));
    ASSERT_TRUE(chunks.wait(5000));
}

} // namespace
} // namespace rm
