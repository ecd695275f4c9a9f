// Reports from the field reach the headless station on each of its links, are stored, and are
// answered: the station as a process on a temporary data folder, `repeater-sim unit` as the
// field side over loopback UDP, TCP (Ethernet and GPRS) and a pseudo-terminal serial line.
// The database is read beside the running station once the unit has seen the answer: the
// station commits a frame's rows before it answers it.

#include "support/free_port.h"
#include "support/line_process.h"
#include "support/programs.h"
#include "support/pty_pair.h"
#include "support/read_only_db.h"
#include "support/station_data.h"
#include "support/station_start.h"
#include "testkit/qt_app.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace rm::test {
namespace {

using Channel = LineProcess::Channel;

struct LinkCase
{
    const char *name;
    const char *kind; // the --link kind
};

// Test names and failure messages show the case's name.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportsOverLink : public ::testing::TestWithParam<LinkCase>
{
protected:
    void SetUp() override
    {
        ensureCoreApp();
        ASSERT_TRUE(m_data.error().isEmpty()) << m_data.error().toStdString();
        ASSERT_TRUE(m_data.addSite({QStringLiteral("SiteA"), QStringLiteral("12345678"), {}, {}, {}, 0}))
            << m_data.error().toStdString();

        const QString kind = QString::fromUtf8(GetParam().kind);
        QStringList simArguments{QStringLiteral("unit"), QStringLiteral("--unit"),
                                 QStringLiteral("12345678:00"), QStringLiteral("--tries"),
                                 QStringLiteral("1")};
        QString link;
        if (kind == QLatin1String("serial")) {
            m_pty = std::make_unique<PtyPair>();
            QString error;
            ASSERT_TRUE(m_pty->open(&error)) << error.toStdString();
            link = QStringLiteral("serial:") + m_pty->first();
            simArguments << QStringLiteral("--serial") << m_pty->second();
        } else {
            const quint16 port = freePort();
            ASSERT_NE(port, 0);
            link = kind + QLatin1Char(':') + QString::number(port);
            simArguments << (kind == QLatin1String("udp") ? QStringLiteral("--udp") : QStringLiteral("--tcp"))
                         << QStringLiteral("--station") << QStringLiteral("127.0.0.1:%1").arg(port);
        }
        QString why;
        ASSERT_TRUE(startStation(m_station, m_data, link, 50, &why)) << why.toStdString();

        m_sim.start(simProgram(), simArguments);
        ASSERT_TRUE(m_sim.waitStarted());
        ASSERT_GE(m_sim.waitForLine(Channel::Out, QStringLiteral("ready ")), 0) << transcripts();
    }

    std::string transcripts() const
    {
        return (m_station.transcript() + '\n' + m_sim.transcript()).toStdString();
    }

    // Sends `command` on the unit and waits for its check of the station's answer to report `packet`.
    void reportAndAwaitAnswer(const QString &command, int packet)
    {
        const int from = m_sim.lineCount(Channel::Out);
        m_sim.writeLine(command);
        const QRegularExpression answered(
            QStringLiteral("^autoresponse site=12345678 dev=00 pkt=%1 ok=(\\d)").arg(packet));
        QRegularExpressionMatch match;
        ASSERT_GE(m_sim.waitForMatch(Channel::Out, answered, from, DefaultWaitMs, &match), 0)
            << transcripts();
        ASSERT_EQ(match.captured(1), QStringLiteral("1")) << transcripts();
    }

    QList<QVariantMap> reports(ReadOnlyDb &db)
    {
        return db.rows(QStringLiteral("select DevName, DevNum, SubDevNum, ReportItem, AlarmItem, AlarmStatus "
                                      "from AutoReportLog order by ReportId"));
    }

    StationData m_data;
    std::unique_ptr<PtyPair> m_pty;
    LineProcess m_station{QStringLiteral("station")};
    LineProcess m_sim{QStringLiteral("repeater-sim unit")};
};

QStringList reportText(const QVariantMap &row)
{
    return {row.value(QStringLiteral("DevName")).toString(),
            row.value(QStringLiteral("DevNum")).toString(),
            row.value(QStringLiteral("SubDevNum")).toString(),
            row.value(QStringLiteral("ReportItem")).toString(),
            row.value(QStringLiteral("AlarmItem")).toString(),
            row.value(QStringLiteral("AlarmStatus")).toString()};
}

TEST_P(ReportsOverLink, areStoredAndAnswered)
{
    const bool network = QString::fromUtf8(GetParam().kind) != QLatin1String("serial");
    ReadOnlyDb db(m_data.databasePath());
    ASSERT_TRUE(db.error().isEmpty()) << db.error().toStdString();

    // An alarm report with two alarms: one row per alarm, the unit's alarm columns and summary.
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(QStringLiteral("alarm 0301=1 0317=1"), 1));
    auto rows = reports(db);
    ASSERT_EQ(rows.size(), 2) << db.error().toStdString() << transcripts();
    EXPECT_EQ(reportText(rows.at(0)),
              (QStringList{QStringLiteral("SiteA"), QStringLiteral("12345678"), QStringLiteral("00"),
                           QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                           QStringLiteral("Alarm")}));
    EXPECT_EQ(reportText(rows.at(1)).mid(3),
              (QStringList{QStringLiteral("Alarm reporting"), QStringLiteral("Door alarm"),
                           QStringLiteral("Alarm")}));

    auto unit =
        db.rows(QStringLiteral("select alarm0301, alarm0317, alarm0302, AlarmStatus, ConnectStatus, "
                               "IPAddress from Tab_DevInfo where DevNum='12345678' and SubDevNum='00'"));
    ASSERT_EQ(unit.size(), 1);
    EXPECT_EQ(unit.at(0).value(QStringLiteral("alarm0301")).toString(), QStringLiteral("Alarm"));
    EXPECT_EQ(unit.at(0).value(QStringLiteral("alarm0317")).toString(), QStringLiteral("Alarm"));
    EXPECT_EQ(unit.at(0).value(QStringLiteral("alarm0302")).toString(), QString());
    EXPECT_EQ(unit.at(0).value(QStringLiteral("AlarmStatus")).toString(), QStringLiteral("Alarm"));
    if (network) {
        // The network bookkeeping: the unit named by a valid frame is connected at its sender.
        EXPECT_EQ(unit.at(0).value(QStringLiteral("ConnectStatus")).toString(), QStringLiteral("Connected"));
        EXPECT_EQ(unit.at(0).value(QStringLiteral("IPAddress")).toString(), QStringLiteral("127.0.0.1"));
    } else {
        EXPECT_EQ(unit.at(0).value(QStringLiteral("ConnectStatus")).toString(),
                  QStringLiteral("Disconnected"));
    }

    // Another kind of report, then one alarm cleared while the other stays raised.
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(QStringLiteral("report 3"), 2));
    ASSERT_NO_FATAL_FAILURE(reportAndAwaitAnswer(QStringLiteral("alarm 0301=0"), 3));
    rows = reports(db);
    ASSERT_EQ(rows.size(), 4) << transcripts();
    EXPECT_EQ(reportText(rows.at(2)).mid(3),
              (QStringList{QStringLiteral("Inspection report"), QString(), QStringLiteral("Successfully")}));
    EXPECT_EQ(reportText(rows.at(3)).mid(3),
              (QStringList{QStringLiteral("Alarm reporting"), QStringLiteral("Power failure alarm"),
                           QStringLiteral("Normal")}));
    unit = db.rows(QStringLiteral("select alarm0301, alarm0317, AlarmStatus from Tab_DevInfo "
                                  "where DevNum='12345678' and SubDevNum='00'"));
    ASSERT_EQ(unit.size(), 1);
    EXPECT_EQ(unit.at(0).value(QStringLiteral("alarm0301")).toString(), QStringLiteral("Normal"));
    EXPECT_EQ(unit.at(0).value(QStringLiteral("AlarmStatus")).toString(), QStringLiteral("Alarm"));

    // The log shows each report received and each answer sent.
    int received = 0;
    int answers = 0;
    for (const QString &line : m_station.lines(Channel::Out)) {
        received += line.contains(QLatin1String(" receive data:7E")) ? 1 : 0;
        answers += line.contains(QLatin1String(" Alarm autoResponse:7E")) ? 1 : 0;
    }
    EXPECT_EQ(received, 3) << transcripts();
    EXPECT_EQ(answers, 3) << transcripts();
    EXPECT_LT(m_sim.findLine(Channel::Out, QStringLiteral("report-unanswered")), 0) << transcripts();
}

INSTANTIATE_TEST_SUITE_P(Links, ReportsOverLink,
                         ::testing::Values(LinkCase{"udp", "udp"}, LinkCase{"tcp", "tcp"},
                                           LinkCase{"gprs", "gprs"}, LinkCase{"serial", "serial"}),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
} // namespace rm::test
