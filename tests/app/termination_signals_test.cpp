/*
 * Tests TerminationSignals. Raised SIGTERM and SIGINT reach its terminationRequested signal in the
 * order raised, once the event loop runs. The handlers installed while the object lives give way
 * to the former ones when it is destroyed.
 */
#include "app/termination_signals.h"

#include "testkit/qt_app.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace rm {
namespace {

TEST(TerminationSignals, eachSignalArrivesOnTheEventLoop)
{
    test::ensureCoreApp();
    TerminationSignals termination;
    ASSERT_TRUE(termination.ok()) << termination.error().toStdString();
    QSignalSpy spy(&termination, &TerminationSignals::terminationRequested);

    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    // The handler only wrote to the pipe: nothing is emitted before the event loop runs.
    EXPECT_EQ(spy.count(), 0);
    // qWaitFor spins the event loop until both signals have been emitted, or fails after 5
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(spy.at(1).at(0).toInt(), SIGINT);
    EXPECT_EQ(TerminationSignals::signalName(SIGTERM), QStringLiteral("SIGTERM"));
    EXPECT_EQ(TerminationSignals::signalName(SIGINT), QStringLiteral("SIGINT"));
}

TEST(TerminationSignals, theFormerHandlersComeBackAfterwards)
{
    test::ensureCoreApp();
    // Value-initialised; sigaction then fills it with the handler in place before the object
    // exists.
    struct sigaction before
    {
    };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.ok());
        struct sigaction during
        {
        };
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &during), 0);
        // While the object lives, SIGTERM is routed to a different handler.
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after
    {
    };
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace rm
