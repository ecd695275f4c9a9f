// Commands through the engine, answered and stored: the communication engine with the station's
// link adapter over a real network server on loopback, a recording window that has a site
// selected (the headless station has none), and `repeater-sim unit` as the unit. A parameter
// query and a parameter set go out, the unit answers, and the stored QueryValue rows show it;
// a silent unit ends the wait with the time-out line.

#include "app/station_links.h"
#include "app/station_timing.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "support/free_port.h"
#include "support/line_process.h"
#include "support/programs.h"
#include "support/recording_window.h"
#include "support/station_data.h"
#include "testkit/qt_app.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

struct LinkCase
{
    const char *name;
    LinkKind kind;
};

// Test names and failure messages show the case's name.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

// The engine, the station's link adapter and a recording window over one database, and the
// unit; what the tests share.
class EngineOverLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        ASSERT_TRUE(m_data.addSite({QStringLiteral("SiteA"), QStringLiteral("12345678"), {}, {}, {}, 0}))
            << m_data.error().toStdString();
        auto opened = Database::open(m_data.databasePath());
        ASSERT_TRUE(opened) << opened.error().text.toStdString();
        m_database = std::move(opened).value();

        const StationTiming timing = stationTiming(50);
        m_links = std::make_unique<StationLinks>(timing);
        m_engine = std::make_unique<CommEngine>(*m_database, *m_links, m_window, timing.engine);
        m_links->attach(*m_engine, m_window);
        m_waitEnded = std::make_unique<QSignalSpy>(m_engine.get(), &CommEngine::answerWaitEnded);
    }

    // The link configuration's Connect with `kind` on `port` (0: any free port); gives the port.
    quint16 applyLink(LinkKind kind, quint16 port)
    {
        LinkChoice choice;
        choice.kind = kind;
        choice.port = port;
        const LinkApplyResult applied = m_links->apply(choice);
        EXPECT_TRUE(applied.ok) << applied.error.toStdString();
        return m_links->network().serverPort();
    }

    // Starts the unit against the station's `port`, sending from `localPort` (0: any); gives the
    // unit's address and port as it reports them.
    QPair<QString, QString> startUnit(LinkKind kind, quint16 port, quint16 localPort = 0)
    {
        QStringList arguments{QStringLiteral("unit"),
                              QStringLiteral("--unit"),
                              QStringLiteral("12345678:00"),
                              kind == LinkKind::Udp ? QStringLiteral("--udp") : QStringLiteral("--tcp"),
                              QStringLiteral("--station"),
                              QStringLiteral("127.0.0.1:%1").arg(port)};
        if (localPort != 0)
            arguments << QStringLiteral("--local-port") << QString::number(localPort);
        m_sim.start(simProgram(), arguments);
        EXPECT_TRUE(m_sim.waitStarted());
        QRegularExpressionMatch ready;
        EXPECT_GE(m_sim.waitForMatch(Channel::Out,
                                     QRegularExpression(QStringLiteral("^ready .*local=([0-9.]+):(\\d+)")), 0,
                                     DefaultWaitMs, &ready),
                  0)
            << m_sim.transcript().toStdString();
        return {ready.captured(1), ready.captured(2)};
    }

    void TearDown() override
    {
        if (m_links)
            m_links->closeAll();
        m_waitEnded.reset();
        m_engine.reset();
        m_links.reset();
        m_database.reset();
    }

    void exec(const QString &sql, const QVariantList &bindings = {})
    {
        const auto result = m_database->exec(sql, bindings);
        ASSERT_TRUE(result) << result.error().text.toStdString();
    }

    // Ticks exactly the rows of `codes` on the page of `paramClass`, and shows that page.
    void selectRows(int page, const QString &paramClass, const QStringList &codes)
    {
        m_window.page = page;
        m_window.paramClass = paramClass;
        ASSERT_NO_FATAL_FAILURE(exec(QStringLiteral("update Tab_DevParam set SelectFlag=0")));
        for (const QString &code : codes)
            ASSERT_NO_FATAL_FAILURE(exec(
                QStringLiteral("update Tab_DevParam set SelectFlag=1 where DevName='SiteA' and ParamCode=?"),
                {code}));
    }

    QString queryValue(const QString &code)
    {
        const auto rows =
            m_database->exec(QStringLiteral("select QueryValue from Tab_DevParam where DevNum='12345678' "
                                            "and SubDevNum='00' and ParamCode=?"),
                             {code});
        return rows && rows->size() == 1 ? rows->at(0).text(u"QueryValue") : QStringLiteral("<no row>");
    }

    // Runs `command` and waits for the end of its answer wait.
    void run(Command command)
    {
        m_waitEnded->clear();
        ASSERT_TRUE(m_engine->startCommand(command)) << transcript();
        ASSERT_TRUE(m_waitEnded->count() > 0 || m_waitEnded->wait(DefaultWaitMs)) << transcript();
    }

    std::string transcript() const
    {
        return (QStringLiteral("--- window log ---\n") + m_window.log.join(QLatin1Char('\n')) +
                QLatin1Char('\n') + m_sim.transcript())
            .toStdString();
    }

    StationData m_data;
    std::unique_ptr<Database> m_database;
    RecordingWindow m_window;
    std::unique_ptr<StationLinks> m_links;
    std::unique_ptr<CommEngine> m_engine;
    std::unique_ptr<QSignalSpy> m_waitEnded;
    LineProcess m_sim{QStringLiteral("repeater-sim unit")};
};

class EngineCommands : public EngineOverLinks, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EngineOverLinks::SetUp());
        const LinkKind kind = GetParam().kind;
        const quint16 port = applyLink(kind, 0);
        ASSERT_NE(port, 0);
        // No site was current at the server start: no connect-time query, no answer awaited.
        EXPECT_EQ(m_engine->state().pending, PendingCommand::None);
        EXPECT_FALSE(m_engine->state().AnswerPending);

        const auto [ip, unitPort] = startUnit(kind, port);
        ASSERT_FALSE(ip.isEmpty());
        // The site map's selection of the site, with the address the unit has.
        m_window.selectSite(QStringLiteral("SiteA"), QStringLiteral("12345678"));
        m_engine->setCurrentDeviceAddress(ip, unitPort);
        if (kind == LinkKind::Tcp) {
            ASSERT_TRUE(
                QTest::qWaitFor([this, peer = ip] { return m_links->peerRegistered(peer); }, DefaultWaitMs));
        }
    }
};

TEST_P(EngineCommands, aQueryAndASetAreAnsweredAndStored)
{
    // Query: two realtime values come back into QueryValue.
    ASSERT_NO_FATAL_FAILURE(selectRows(2, QStringLiteral("Realtime Parameters"),
                                       {QStringLiteral("0501"), QStringLiteral("0505")}));
    ASSERT_NO_FATAL_FAILURE(run(Command::ParameterQuery));
    EXPECT_EQ(queryValue(QStringLiteral("0501")), QStringLiteral("35")) << transcript();
    EXPECT_EQ(queryValue(QStringLiteral("0505")), QStringLiteral("33")) << transcript();
    EXPECT_GE(m_sim.findLine(Channel::Out, QStringLiteral("command ")), 0) << transcript();
    EXPECT_TRUE(m_window.logContains(QStringLiteral(" Send data:7E"))) << transcript();
    EXPECT_TRUE(m_window.logContains(QStringLiteral(" receive data:7E"))) << transcript();
    EXPECT_FALSE(m_window.logContains(QStringLiteral("No response received"))) << transcript();

    // Set: the unit applies the uplink attenuation and answers with it.
    ASSERT_NO_FATAL_FAILURE(selectRows(4, QStringLiteral("Thresholds"), {QStringLiteral("0440")}));
    ASSERT_NO_FATAL_FAILURE(
        exec(QStringLiteral("update Tab_DevParam set SetValue='12' where DevName='SiteA' and "
                            "ParamCode='0440'")));
    ASSERT_NO_FATAL_FAILURE(run(Command::ParameterSet));
    EXPECT_EQ(queryValue(QStringLiteral("0440")), QStringLiteral("12")) << transcript();
    EXPECT_GE(m_sim.findLine(Channel::Out, QStringLiteral("set ")), 0) << transcript();

    // Read back from the unit: it kept the value.
    ASSERT_NO_FATAL_FAILURE(
        exec(QStringLiteral("update Tab_DevParam set QueryValue='' where ParamCode='0440'")));
    ASSERT_NO_FATAL_FAILURE(run(Command::ParameterQuery));
    EXPECT_EQ(queryValue(QStringLiteral("0440")), QStringLiteral("12")) << transcript();
    EXPECT_EQ(m_engine->state().pending, PendingCommand::None);
}

TEST_P(EngineCommands, aSilentUnitEndsTheWaitWithTheTimeOut)
{
    const int from = m_sim.lineCount(Channel::Out);
    m_sim.writeLine(QStringLiteral("silent on"));
    // The unit reads its input in order: once "status" is answered, it is silent.
    m_sim.writeLine(QStringLiteral("status"));
    ASSERT_GE(m_sim.waitForLine(Channel::Out, QStringLiteral("status unit=0"), from), 0) << transcript();

    ASSERT_NO_FATAL_FAILURE(selectRows(2, QStringLiteral("Realtime Parameters"), {QStringLiteral("0501")}));
    ASSERT_NO_FATAL_FAILURE(run(Command::ParameterQuery));
    EXPECT_TRUE(m_window.log.contains(
        QStringLiteral("No response received within the specified time, operation failed")))
        << transcript();
    EXPECT_EQ(queryValue(QStringLiteral("0501")), QString());
    EXPECT_EQ(m_engine->state().pending, PendingCommand::None);
    EXPECT_FALSE(m_engine->state().AnswerPending);
    EXPECT_GE(m_sim.findLine(Channel::Out, QStringLiteral("silent "), from), 0) << transcript();
}

TEST_F(EngineOverLinks, aUdpServerStartAsksTheCurrentSiteWithoutLogLines)
{
    const quint16 port = freePort();
    quint16 unitPort = freePort();
    while (unitPort == port)
        unitPort = freePort();
    ASSERT_NE(port, 0);
    ASSERT_NE(unitPort, 0);
    const auto [ip, reported] = startUnit(LinkKind::Udp, port, unitPort);
    ASSERT_EQ(reported, QString::number(unitPort));

    // A site is current when the server starts: the connect-time query goes to it.
    m_window.selectSite(QStringLiteral("SiteA"), QStringLiteral("12345678"));
    m_engine->setCurrentDeviceAddress(ip, reported);
    ASSERT_EQ(applyLink(LinkKind::Udp, port), port);
    ASSERT_TRUE(m_waitEnded->count() > 0 || m_waitEnded->wait(DefaultWaitMs)) << transcript();

    EXPECT_GE(m_sim.findLine(Channel::Out, QStringLiteral("0A02")), 0) << transcript();
    EXPECT_FALSE(queryValue(QStringLiteral("0A02")).isEmpty()) << transcript();
    EXPECT_EQ(m_engine->state().pending, PendingCommand::None);
    // Its frames are handled without log lines.
    EXPECT_FALSE(m_window.logContains(QStringLiteral(" Send data:"))) << transcript();
    EXPECT_FALSE(m_window.logContains(QStringLiteral(" receive data:"))) << transcript();
    EXPECT_FALSE(m_window.logContains(QStringLiteral("Command Successfully"))) << transcript();
}

INSTANTIATE_TEST_SUITE_P(Links, EngineCommands,
                         ::testing::Values(LinkCase{"udp", LinkKind::Udp}, LinkCase{"tcp", LinkKind::Tcp}),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
} // namespace rm::test
