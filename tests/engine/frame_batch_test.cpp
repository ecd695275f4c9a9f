// Frames received together share one commit: nothing of them is stored, answered or shown before
// it, every frame is answered after it, and a failed commit answers nothing.

#include "support/engine_fixture.h"

#include "protocol/frame.h"

#include <QSignalSpy>

namespace rm::test {
namespace {

const QString SiteText = QStringLiteral("12345678");
constexpr std::uint32_t Site = 0x12345678;
const QString Peer = QStringLiteral("192.168.5.5");
constexpr quint16 PeerPort = 6001;

// Reports come from Peer, a UDP address other than the site's, so the tests can check that answers
// go back to the sender.
class FrameBatchTest : public EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
        links.udpPeerIp = Peer;
        links.udpPeerPort = PeerPort;
    }

    static QByteArray alarmReport(std::uint16_t packet)
    {
        // An alarm report with two one-byte objects. The packet number differs per call so each
        // answer can be matched to its report.
        return unitFrame(CmdReport, Site, 0, packet, 0, object(0x0141, QByteArray(1, '\x01')) + object(0x0301, QByteArray(1, '\x01')));
    }
    // Escapes the raw frame and hands it to the engine as arriving from Peer.
    void receiveFromPeer(const QByteArray &raw) { engine().onNetworkFrame(wireOf(raw), Peer, PeerPort); }

    // Report rows as another connection sees them: only what is committed.
    int committedReportRows()
    {
        // A separate connection sees only committed rows. -1 means it could not open and -2 that
        // the count failed, both apart from any real count.
        auto observer = Database::open(databasePath());
        if (!observer)
            return -1;
        auto rows = observer.value()->exec(QStringLiteral("select count(*) from AutoReportLog"));
        return rows ? rows->at(0).value(0).toInt() : -2;
    }

    // The packet number is read from bytes 8 and 9 of the escaped frame, low byte first.
    static std::uint16_t packetOf(const QByteArray &wire) { return std::uint16_t(std::uint8_t(wire[8]) | std::uint8_t(wire[9]) << 8); }
};

TEST_F(FrameBatchTest, reportsOfOneBatchAreStoredTogetherAndAnsweredAfterTheCommit)
{
    // Between begin and end, each frame is handled but storing, answering and success lines wait
    // for the commit.
    engine().beginFrameBatch();
    for (std::uint16_t packet : {11, 12, 13})
        receiveFromPeer(alarmReport(packet));

    EXPECT_TRUE(links.networkSends.isEmpty()) << "no answer before the commit";
    EXPECT_EQ(committedReportRows(), 0);
    // Receive lines are logged at once, before the commit.
    EXPECT_EQ(window.taggedLines().size(), 3) << "only the three receive lines so far";
    EXPECT_FALSE(window.log.contains(QStringLiteral("Command Successfully")));

    engine().endFrameBatch();

    EXPECT_EQ(committedReportRows(), 3);
    ASSERT_EQ(links.networkSends.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(links.networkSends[k].ip, Peer);
        EXPECT_EQ(links.networkSends[k].port, PeerPort);
        EXPECT_EQ(packetOf(links.networkSends[k].wire), 11 + k) << "answers in the order of the reports";
    }
    const QStringList tagged = window.taggedLines();
    ASSERT_EQ(tagged.size(), 6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(tagged[k].startsWith(QStringLiteral("receive data:")));
        EXPECT_TRUE(tagged[3 + k].startsWith(QStringLiteral("Alarm autoResponse:")));
    }
    EXPECT_EQ(window.log.count(QStringLiteral("Command Successfully")), 3);
    // The batch's transaction is closed again after the commit.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_F(FrameBatchTest, answerEndsTheWaitAtOnceSoALaterReportOfTheBatchIsAnswered)
{
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    QSignalSpy waitEnded(&engine(), &CommEngine::answerWaitEnded);
    links.networkSends.clear();

    engine().beginFrameBatch();
    // The answer clears the pending command at once, so the report that follows in the same batch
    // is treated as a report.
    receiveFromPeer(unitFrame(CmdQuery, Site, 0, 1, 0, object(0x0501, QByteArray(1, char(35)))));
    EXPECT_EQ(engine().state().pending, PendingCommand::None);
    EXPECT_EQ(waitEnded.count(), 0) << "whoever waits for the answer learns of it after the commit";
    receiveFromPeer(alarmReport(21));
    engine().endFrameBatch();

    EXPECT_EQ(waitEnded.count(), 2) << "every handled frame ends the wait, the report too";
    // Only the report is acknowledged; the query answer gets no reply.
    ASSERT_EQ(links.networkSends.size(), 1);
    EXPECT_EQ(packetOf(links.networkSends.first().wire), 21);
    EXPECT_EQ(paramValue(QStringLiteral("QueryValue"), SiteText, QStringLiteral("00"), QStringLiteral("0501")),
              QStringLiteral("35"));
}

TEST_F(FrameBatchTest, failedCommitAnswersNothingAndClaimsNoSuccess)
{
    // A deferred foreign key that the batch's report rows break: the statements succeed, the
    // commit fails, as a full disk would make it fail.
    ASSERT_TRUE(db().exec(QStringLiteral("PRAGMA foreign_keys=ON")).ok());
    ASSERT_TRUE(db().exec(QStringLiteral("create temp table Missing (id integer primary key)")).ok());
    ASSERT_TRUE(db().exec(QStringLiteral("create temp table Dangling (id integer references Missing(id) "
                                         "deferrable initially deferred)"))
                    .ok());
    // Every insert into AutoReportLog adds a row that points at nothing, so any commit holding a
    // report fails.
    ASSERT_TRUE(db().exec(QStringLiteral("create temp trigger BreakCommit after insert on main.AutoReportLog "
                                         "begin insert into Dangling values (1); end"))
                    .ok());

    // Without a batch, a single frame still gets its own commit, which fails the same way.
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batch of two" : "single frame");
        window.log.clear();
        window.messages.clear();
        links.networkSends.clear();
        if (batched)
            engine().beginFrameBatch();
        receiveFromPeer(alarmReport(31));
        if (batched) {
            receiveFromPeer(alarmReport(32));
            engine().endFrameBatch();
        }
        EXPECT_TRUE(links.networkSends.isEmpty()) << "a report that is not stored is not acknowledged";
        EXPECT_EQ(committedReportRows(), 0);
        EXPECT_FALSE(window.log.contains(QStringLiteral("Command Successfully")));
        // One message box carries the database's error text.
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_TRUE(window.messages.first().second.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive))
            << window.messages.first().second.toStdString();
        EXPECT_EQ(db().transactionDepth(), 0);
    }
}

TEST_F(FrameBatchTest, nestedBatchesCommitAtTheOutermostEnd)
{
    // The batches nest: the inner end only lowers the depth, and only the outermost end commits.
    engine().beginFrameBatch();
    engine().beginFrameBatch();
    receiveFromPeer(alarmReport(41));
    engine().endFrameBatch();
    EXPECT_TRUE(links.networkSends.isEmpty());
    receiveFromPeer(alarmReport(42));
    engine().endFrameBatch();
    EXPECT_EQ(links.networkSends.size(), 2);
    EXPECT_EQ(committedReportRows(), 2);
    engine().endFrameBatch(); // an unmatched end does nothing
    EXPECT_EQ(links.networkSends.size(), 2);
}

} // namespace
} // namespace rm::test
