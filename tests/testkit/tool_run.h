#pragma once
// Runs a command-line program to its end (a packaging tool, a validator, one of our programs with
// --help) and keeps what it printed; and finds a tool on PATH, for tests that skip with a reason
// when it is not installed.
// Thread: the test's thread; no event loop needed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace rm::test {

struct ToolRun
{
    bool finished = false; // started and ended by itself in time
    int exitCode = -1;
    QString out;
    QString err;

    bool ok() const { return finished && exitCode == 0; }
    // For failure messages: how it ended and everything it printed.
    std::string transcript() const
    {
        return (QStringLiteral("finished=%1 exit=%2\n--- stdout\n%3\n--- stderr\n%4")
                    .arg(finished)
                    .arg(exitCode)
                    .arg(out, err))
            .toStdString();
    }
};

inline ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs = 120000,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    ToolRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        run.err = program + QStringLiteral(": ") + process.errorString();
        return run;
    }
    process.closeWriteChannel();
    run.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The tool's path, or empty when it is not on PATH.
inline QString findTool(const char *name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace rm::test
