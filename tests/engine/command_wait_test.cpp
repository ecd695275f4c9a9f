// A command started while another one awaits its answer: the operator decides whether the first
// is abandoned; the connect-time query never takes over an operator's wait. Also list-coded
// values that the list no longer offers.

#include "support/engine_fixture.h"

#include "protocol/frame.h"

#include <QSignalSpy>

namespace rm::test {
namespace {

const QString SiteText = QStringLiteral("00001234");
// Asked before a new command replaces one that still awaits its answer.
const QString AbandonQuestion =
    QStringLiteral("The previous command is still waiting for its answer.\rAbandon it and send this one?");
// The log line written when the answer wait runs out.
const QString NoResponse = QStringLiteral("No response received within the specified time, operation failed");

class CommandWaitTest : public EngineTest {
public:
    // Every test starts with row 0131 selected with 9000 on the network page, so ParameterSet has
    // one row to send.
    void SetUp() override
    {
        EngineTest::SetUp();
        addSite(QStringLiteral("North1"), SiteText, QStringLiteral("10.0.0.7"), QStringLiteral("5000"));
        links.protocol = NetProtocol::Udp;
        window.page = 1;
        window.paramClass = QStringLiteral("network Parameter");
        setParam(QStringLiteral("SelectFlag"), 1, SiteText, QStringLiteral("0131"));
        setParam(QStringLiteral("SetValue"), QStringLiteral("9000"), SiteText, QStringLiteral("0131"));
    }

    // Counts the log entries equal to NoResponse exactly, one for each wait that ran out.
    int noResponseLines() const { return static_cast<int>(window.log.count(NoResponse)); }
};

TEST_F(CommandWaitTest, noKeepsTheWaitingCommandAndSendsNothing)
{
    ASSERT_TRUE(engine().startCommand(Command::ParameterSet));
    const int sends = static_cast<int>(links.networkSends.size());
    window.answerYes = false;
    // The caption is set by hand so that the refused second command can be seen to leave it in
    // place.
    window.progressCaption = QStringLiteral("Set parameters");

    EXPECT_FALSE(engine().startCommand(Command::ChannelSwitchQuery));

    EXPECT_EQ(window.questions, QStringList{AbandonQuestion});
    EXPECT_EQ(links.networkSends.size(), sends);
    EXPECT_EQ(engine().state().pending, PendingCommand::Set);
    EXPECT_TRUE(engine().state().AnswerPending);
    // The first command's answer timer keeps running after the refusal.
    EXPECT_TRUE(engine().answerTimerRunning());
    EXPECT_EQ(window.progressCaption, QStringLiteral("Set parameters"));
    EXPECT_TRUE(window.progressVisible);
}

TEST_F(CommandWaitTest, yesAbandonsTheWaitWithoutATimeOutLineAndSends)
{
    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    window.answerYes = true;

    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    EXPECT_EQ(window.questions, QStringList{AbandonQuestion});
    EXPECT_EQ(links.networkSends.size(), 2);
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);

    // Only the second command's wait runs out: one line, not two.
    QSignalSpy ended(&engine(), &CommEngine::answerWaitEnded);
    // Waits for the second command's time-out. The abandoned wait must add neither its own log
    // line nor a second signal.
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(noResponseLines(), 1);
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(CommandWaitTest, abandoningAnInitialisationClearsTheCreationFlag)
{
    ASSERT_TRUE(engine().startCommand(Command::InitialiseRemoteUnit));
    ASSERT_TRUE(window.remoteCreation);

    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    // Without this, the answer to the query would still create remote units.
    EXPECT_FALSE(window.remoteCreation) << "the new command's answer must not create remote units";
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);
}

TEST_F(CommandWaitTest, aConnectTimeWaitIsReplacedWithoutAQuestion)
{
    // A connect-time wait is replaced silently, without the abandon question.
    ASSERT_TRUE(engine().connectTimeQuery());
    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    EXPECT_TRUE(window.questions.isEmpty());
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);
}

TEST_F(CommandWaitTest, noConnectTimeQueryWhileACommandWaits)
{
    for (Command waiting : {Command::ParameterQuery, Command::ParameterSet, Command::InitialiseRemoteUnit}) {
        SCOPED_TRACE(static_cast<int>(waiting));
        // Pending is reset in each round, so each command starts with no wait to abandon.
        engine().setPendingCommand(PendingCommand::None);
        ASSERT_TRUE(engine().startCommand(waiting));
        const auto kind = engine().state().pending;
        const int sends = static_cast<int>(links.networkSends.size());

        EXPECT_FALSE(engine().connectTimeQuery());
        // The same refusal holds when the connect-time query goes through startCommand.
        EXPECT_FALSE(engine().startCommand(Command::ConnectTimeQuery));
        EXPECT_EQ(links.networkSends.size(), sends);
        EXPECT_EQ(engine().state().pending, kind);
    }
    EXPECT_TRUE(window.questions.isEmpty());
}

TEST_F(CommandWaitTest, aReadOnlyUserIsRefusedBeforeBeingAsked)
{
    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    window.role = QStringLiteral("Read-only user");

    // The role check comes before the abandon question, so the waiting query is left untouched.
    EXPECT_FALSE(engine().startCommand(Command::ParameterSet));
    EXPECT_TRUE(window.questions.isEmpty());
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_EQ(engine().state().pending, PendingCommand::Query) << "the query still awaits its answer";
}

TEST_F(CommandWaitTest, anAnswerDuringTheQuestionLeavesNothingToAbandon)
{
    ASSERT_TRUE(engine().startCommand(Command::ChannelSwitchQuery));
    // The unit answers while the box is open.
    window.duringMessage = [this] {
        receive(unitFrame(CmdQuery, 0x1234, 0, 0, 0, object(0x0A16, hexBytes("05 00"))));
    };
    ASSERT_TRUE(engine().startCommand(Command::ParameterQuery));
    EXPECT_EQ(engine().state().pending, PendingCommand::Query);
    EXPECT_TRUE(engine().state().AnswerPending);
}

} // namespace
} // namespace rm::test
