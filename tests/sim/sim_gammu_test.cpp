// A real SMS client against the simulated modem: Debian's gammu must identify it and send a text
// message through it. Skipped when gammu is not installed.

#include "testkit/qt_app.h"

#include "sim/gsm_modem.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rm;
using namespace rm::sim;

namespace {

// gammu talks to the modem in this process, so it runs as a child while our event loop serves
// the pty; its own time-outs are a few seconds per command, this bounds the whole run.
constexpr int GammuRunMs = 90000;

class GammuAgainstModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        gammu = QStandardPaths::findExecutable(QStringLiteral("gammu"));
        if (gammu.isEmpty())
            GTEST_SKIP() << "gammu is not installed (Debian package gammu)";
        ASSERT_TRUE(folder.isValid());
        QString error;
        ASSERT_TRUE(modem.open(&error)) << error.toStdString();
        rcPath = folder.filePath(QStringLiteral("gammurc"));
        QFile rc(rcPath);
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
        rc.write("[gammu]\nconnection = at\ndevice = " + modem.devicePath().toLocal8Bit() + "\nlogfile = "
                 + folder.filePath(QStringLiteral("gammu.log")).toLocal8Bit() + "\nlogformat = textall\n");
    }

    // Runs gammu with our configuration; returns its exit code (-1 when it did not finish).
    int runGammu(const QStringList &arguments, QByteArray *output)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(gammu, QStringList{QStringLiteral("-c"), rcPath} + arguments);
        if (!finished.wait(GammuRunMs)) {
            process.kill();
            process.waitForFinished(5000);
            *output = process.readAll();
            return -1;
        }
        *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString log()
    {
        QFile file(folder.filePath(QStringLiteral("gammu.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000)) : QString();
    }

    QString gammu;
    QTemporaryDir folder;
    QString rcPath;
    GsmModem modem;
};

TEST_F(GammuAgainstModem, IdentifiesTheModem)
{
    QByteArray output;
    ASSERT_EQ(runGammu({QStringLiteral("identify")}, &output), 0) << output.toStdString() << log().toStdString();
    EXPECT_TRUE(output.contains("RepeaterSim")) << output.toStdString();
    EXPECT_TRUE(output.contains("356938035643809")) << output.toStdString();
}

TEST_F(GammuAgainstModem, SendsATextMessageThroughTheModem)
{
    QSignalSpy submitted(modem.engine(), &ModemEngine::messageSubmitted);
    QByteArray output;
    ASSERT_EQ(runGammu({QStringLiteral("sendsms"), QStringLiteral("TEXT"), QStringLiteral("13800000001"),
                        QStringLiteral("-text"), QStringLiteral("hello")},
                       &output),
              0)
        << output.toStdString() << log().toStdString();
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0).at(0).toString(), QStringLiteral("13800000001"));
    EXPECT_EQ(submitted.at(0).at(1).toByteArray(), QByteArray("hello"));
}

} // namespace
