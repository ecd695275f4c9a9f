// What the engine does with the links' events: connection marks of the site rows, the texts and
// messages it passes to the window, the modem's time-out, and the refused peers.

#include "support/engine_fixture.h"

#include <QSignalSpy>

namespace rm::test {
namespace {

// Unit number "00" selects a site's main unit row; status() reads only that row.
const QString Main = QStringLiteral("00");

// Each test starts with two sites on different addresses, so each peer event can be checked
// against the one row whose IP matches.
class LinkEventsTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), QStringLiteral("00000001"), QStringLiteral("10.0.0.1"));
        // South2 has the same address as the peer in the connect and release events below.
        addSite(QStringLiteral("South2"), QStringLiteral("00000002"), QStringLiteral("10.0.0.2"), {}, {}, false);
    }

    // Reads the ConnectStatus column of the site's main unit as text, "Connected" or
    // "Disconnected" in these tests.
    QString status(const QString &devNum) { return unitColumn(QStringLiteral("ConnectStatus"), devNum, Main); }
};

TEST_F(LinkEventsTest, peersMarkTheirSitesConnectedAndDisconnected)
{
    engine().onPeerConnected(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(status(QStringLiteral("00000002")), QStringLiteral("Connected"));
    EXPECT_EQ(status(QStringLiteral("00000001")), QStringLiteral("Disconnected"));
    // One connect event leads to exactly one grid refresh.
    EXPECT_EQ(window.gridRefreshes, 1);

    engine().onPeerReleased(QStringLiteral("10.0.0.2"));
    EXPECT_EQ(status(QStringLiteral("00000002")), QStringLiteral("Disconnected"));

    engine().onPeerConnected(QStringLiteral("10.0.0.1"));
    engine().onPeerConnected(QStringLiteral("10.0.0.2"));
    // Both sites are connected first, so the zero count shows every row was cleared, not only the
    // last one touched.
    engine().markAllSitesDisconnected();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Tab_DevInfo where ConnectStatus='Connected'")), 0);
}

// The three bytes hold no valid frame. Over UDP the sender's address alone is enough to mark its
// row and set LastPeerIP.
TEST_F(LinkEventsTest, datagramMarksItsSenderEvenWhenItHoldsNoFrame)
{
    links.protocol = NetProtocol::Udp;
    engine().onNetworkFrame(QByteArray("\x7E\x01\x7E"), QStringLiteral("10.0.0.2"), 7000);
    EXPECT_EQ(status(QStringLiteral("00000002")), QStringLiteral("Connected"));
    EXPECT_EQ(engine().state().LastPeerIP, QStringLiteral("10.0.0.2"));

    links.protocol = NetProtocol::Tcp;
    // Over TCP the same bytes from North1's address leave North1 disconnected, because the unit is
    // taken from the frame, and there is none.
    engine().onNetworkFrame(QByteArray("\x7E\x01\x7E"), QStringLiteral("10.0.0.1"), 7000);
    EXPECT_EQ(status(QStringLiteral("00000001")), QStringLiteral("Disconnected")) << "TCP data marks the unit it names";
}

// Each link event is passed to the window unchanged: text, colour, glyph index and message kind as
// given.
TEST_F(LinkEventsTest, linkTextsReachTheWindow)
{
    engine().onStatusText(QStringLiteral("Server Start-up"));
    engine().onSendResult(QStringLiteral("Data sent succeed"), SendResultColour::Lime);
    engine().onGlyphChanged(2, QStringLiteral("Ethernet Style"));
    engine().onLinkLogLine(QStringLiteral("line"));
    engine().onLinkMessage(QStringLiteral("Serial port is not open!"), MessageKind::Warning);

    EXPECT_EQ(window.statusTexts, QStringList{QStringLiteral("Server Start-up")});
    EXPECT_EQ(window.sendResults.last(), std::make_pair(QStringLiteral("Data sent succeed"), SendResultColour::Lime));
    EXPECT_EQ(window.glyphs.last(), std::make_pair(2, QStringLiteral("Ethernet Style")));
    EXPECT_EQ(window.log, QStringList{QStringLiteral("line")});
    EXPECT_EQ(window.messages.last(), std::make_pair(MessageKind::Warning, QStringLiteral("Serial port is not open!")));
}

TEST_F(LinkEventsTest, modemTimeOutEndsTheWaitSoTheNextReportIsAnswered)
{
    // Short-message mode: the answer wait is ended by the modem's time-out event, not by the
    // engine's own answer timer.
    engine().setCommStyle(CommSms);
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    ASSERT_TRUE(window.progressVisible);
    // Counts the emissions of answerWaitEnded from here on, so the check below expects exactly one
    // from the time-out.
    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    engine().onSmsAnswerTimedOut();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(window.progressVisible);
    EXPECT_EQ(engine().state().pending, PendingCommand::None);

    // Cleared so the size check counts only the answer to the report below.
    links.smsMessages.clear();
    // The object bytes are those of kindObject(3) in report_handling_test. With no command still
    // waiting, the report gets its answer.
    receive(unitFrame(1, 1, 0, 5, 0, hexBytes("04 41 01 03"), CommSms), CommSms);
    EXPECT_EQ(links.smsMessages.size(), 1) << "the report is answered";
}

TEST_F(LinkEventsTest, refusedPeersAreLoggedAndTheWarningNeverStacks)
{
    // Only the first message box starts a second refusal. Without the counter, every nested box
    // would start another refusal.
    int nested = 0;
    window.duringMessage = [&] {
        if (nested++ == 0)
            engine().onConnectionsRefused(QStringLiteral("10.0.0.102"));   // while the box is open
    };
    engine().onConnectionsRefused(QStringLiteral("10.0.0.101"));

    // The refusal that arrives while the box is open is logged but opens no second box.
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_EQ(window.messages.first(), std::make_pair(MessageKind::Warning, QStringLiteral("Maximum number of connections:100")));
    ASSERT_EQ(window.log.size(), 2);
    EXPECT_TRUE(window.log.at(0).endsWith(QStringLiteral("10.0.0.101")));
    EXPECT_TRUE(window.log.at(1).endsWith(QStringLiteral("10.0.0.102")));

    // This refusal comes after the first box has returned, so a new box is shown.
    engine().onConnectionsRefused(QStringLiteral("10.0.0.103"));
    EXPECT_EQ(window.messages.size(), 2) << "shown again once the first box is closed";
}

TEST_F(LinkEventsTest, serialChunksInSmsModeAreTheModemsNotFrames)
{
    // In short-message mode, serial data is the modem's own reply text. It is neither logged as
    // received data nor taken as the answer, so the Query stays pending.
    engine().setCommStyle(CommSms);
    engine().setPendingCommand(PendingCommand::Query);
    engine().onSerialChunk(QByteArray("\r\nOK\r\n"));
    EXPECT_TRUE(window.log.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);
}

} // namespace
} // namespace rm::test
