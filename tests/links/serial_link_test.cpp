// The serial link over a scripted port: what reaches the port, how refusals and failures come
// back, and how received bytes are cut into chunks.

#include "links/serial_link.h"
#include "support/scripted_serial_port.h"
#include "testkit/qt_app.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace rm {
namespace {

// Each test gets its own link over a fresh scripted port. The 5 ms silence keeps the tests that
// wait for chunk boundaries short.
class SerialLinkScripted : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureCoreApp(); }

    // The raw pointer is taken before the port is moved into the link, because after std::move the
    // unique_ptr is empty. From then on the link owns the port, and `port` stays usable only while
    // `link` exists.
    SerialLinkScripted()
    {
        auto scripted = std::make_unique<test::ScriptedSerialPort>();
        port = scripted.get();
        link = std::make_unique<SerialLink>(std::move(scripted));
        link->setSilenceInterval(5ms);
    }

    test::ScriptedSerialPort *port = nullptr;
    std::unique_ptr<SerialLink> link;
};

// The settings given to open() are the ones the port is opened with and the ones the link reports.
// open() with no argument, after close(), opens the port again with those same settings.
TEST_F(SerialLinkScripted, open_handsTheChosenSettingsToThePort)
{
    const SerialSettings chosen{QStringLiteral("ttyUSB3"), 19200, ParityIndexMark};
    QSignalSpy opened(link.get(), &SerialLink::opened);
    ASSERT_TRUE(link->open(chosen));
    ASSERT_EQ(port->opens.size(), 1);
    EXPECT_EQ(port->opens.front(), chosen);
    EXPECT_EQ(link->settings(), chosen);
    EXPECT_EQ(opened.count(), 1);

    // "Open" again with the current settings.
    link->close();
    ASSERT_TRUE(link->open());
    EXPECT_EQ(port->opens.back(), chosen);
}

// A failed open still stores the settings it tried. The link keeps the port's own error text, so a
// caller can name both the port and the cause.
TEST_F(SerialLinkScripted, open_failure_keepsThePortClosedAndTheSettingsTried)
{
    port->failOpen = true;
    port->openError = QStringLiteral("Device or resource busy");
    const SerialSettings chosen{QStringLiteral("ttyS7"), 9600, ParityIndexNone};
    EXPECT_FALSE(link->open(chosen));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(link->errorString(), QStringLiteral("Device or resource busy"));
    EXPECT_EQ(link->settings().portName, QStringLiteral("ttyS7"));
}

// With acceptLimit 3, the port takes three bytes and refuses the fourth. writeBytes returns the
// accepted count, 3 of 6, and writes nothing past the refusal.
TEST_F(SerialLinkScripted, writeBytes_stopsAtTheFirstRefusedByte)
{
    ASSERT_TRUE(link->open(SerialSettings{}));
    port->acceptLimit = 3;
    EXPECT_EQ(link->writeBytes("\x7E\x01\x02\x03\x04\x7E"), 3);
    EXPECT_EQ(port->written, QByteArray("\x7E\x01\x02"));
}

// A successful reopenAtBaudRate closes the port once and opens it again with only the rate
// changed, and the link emits neither closed nor opened. If the port then fails to open, closed
// and communicationError come once each.
TEST_F(SerialLinkScripted, reopenAtBaudRate_changesOnlyTheRateAndStaysQuiet)
{
    ASSERT_TRUE(link->open(SerialSettings{QStringLiteral("ttyS0"), 115200, ParityIndexEven}));
    QSignalSpy closed(link.get(), &SerialLink::closed);
    QSignalSpy opened(link.get(), &SerialLink::opened);
    ASSERT_TRUE(link->reopenAtBaudRate(9600));
    EXPECT_EQ(port->opens.back(), (SerialSettings{QStringLiteral("ttyS0"), 9600, ParityIndexEven}));
    EXPECT_EQ(port->closes, 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(opened.count(), 0);

    // A port that cannot be opened again is reported closed.
    port->failOpen = true;
    QSignalSpy errors(link.get(), &SerialLink::communicationError);
    EXPECT_FALSE(link->reopenAtBaudRate(9600));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(errors.count(), 1);
}

// The 2 * MaxChunkBytes + 10 bytes are fed at once. They leave as two full chunks and then a
// 10-byte chunk after the silence, so the test waits for exactly three.
TEST_F(SerialLinkScripted, received_moreThanOneBufferIsHandedOnInBufferSizedChunks)
{
    ASSERT_TRUE(link->open(SerialSettings{}));
    QSignalSpy chunks(link.get(), &SerialLink::chunkReceived);
    const QByteArray burst(2 * SerialLink::MaxChunkBytes + 10, 'x');
    port->feed(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chunks.count() == 3; }, 5000));
    EXPECT_EQ(chunks.at(0).at(0).toByteArray().size(), SerialLink::MaxChunkBytes);
    EXPECT_EQ(chunks.at(1).at(0).toByteArray().size(), SerialLink::MaxChunkBytes);
    EXPECT_EQ(chunks.at(2).at(0).toByteArray().size(), 10);
}

// With a 10 s silence, "partial" stays buffered in the link. readBytes == 7, the length of
// "partial", shows it was read but not handed on. After close and reopen, the first chunk is
// "fresh" alone, which shows close() threw the buffered bytes away.
TEST_F(SerialLinkScripted, close_dropsBytesNotYetHandedOn)
{
    link->setSilenceInterval(10s);
    ASSERT_TRUE(link->open(SerialSettings{}));
    QSignalSpy chunks(link.get(), &SerialLink::chunkReceived);
    port->feed("partial");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port->readBytes == 7; }, 5000));
    link->close();
    link->setSilenceInterval(5ms);
    ASSERT_TRUE(link->open());
    port->feed("fresh");
    ASSERT_TRUE(chunks.wait(5000));
    EXPECT_EQ(chunks.at(0).at(0).toByteArray(), QByteArray("fresh"));
}

// loseLine makes the open port fail. The link closes itself and emits closed and
// communicationError once each, passing on the port's text.
TEST_F(SerialLinkScripted, lineLost_reportsTheLinkClosed)
{
    ASSERT_TRUE(link->open(SerialSettings{}));
    QSignalSpy closed(link.get(), &SerialLink::closed);
    QSignalSpy errors(link.get(), &SerialLink::communicationError);
    port->loseLine(QStringLiteral("Input/output error"));
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Input/output error"));
}

} // namespace
} // namespace rm
