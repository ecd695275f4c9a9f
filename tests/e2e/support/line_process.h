#pragma once
// A program of the end-to-end tests (the station, the simulator, socat) as a child process whose
// standard output and standard error are read line by line as they come.
//
// Every wait runs the Qt event loop until its condition holds or its time-out passes, so the
// test's own sockets and timers keep working meanwhile; no wait guesses a duration. The
// destructor kills a process that is still running (fixture teardown leaves nothing behind).
// Thread: the test's thread (a QCoreApplication must exist).

#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace rm::test {

// Generous: the programs run under AddressSanitizer on a shared machine.
inline constexpr int DefaultWaitMs = 30000;

class LineProcess : public QObject
{
    Q_OBJECT
public:
    enum class Channel { Out, Err };

    explicit LineProcess(QString name, QObject *parent = nullptr);
    ~LineProcess() override;

    void start(const QString &program, const QStringList &arguments);
    bool waitStarted(int timeoutMs = DefaultWaitMs);

    // Writes `line` and a line feed to the process's standard input.
    void writeLine(const QString &line);

    // Index of the first line at or after `from` that contains `needle` (or matches `pattern`),
    // waiting until it comes; -1 when it did not come in time or the process ended without it.
    int waitForLine(Channel channel, const QString &needle, int from = 0, int timeoutMs = DefaultWaitMs);
    int waitForMatch(Channel channel, const QRegularExpression &pattern, int from = 0,
                     int timeoutMs = DefaultWaitMs, QRegularExpressionMatch *match = nullptr);
    // The same without waiting.
    int findLine(Channel channel, const QString &needle, int from = 0) const;

    const QStringList &lines(Channel channel) const;
    int lineCount(Channel channel) const { return static_cast<int>(lines(channel).size()); }

    // Sends a signal (SIGTERM, SIGINT, ...) to the process.
    void sendSignal(int signalNumber);
    // Waits for the process to end; false on time-out.
    bool waitForFinished(int timeoutMs = DefaultWaitMs);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    // Kills the process if it runs and waits for it.
    void kill();

    // Everything read so far, for failure messages.
    QString transcript() const;
    QProcess &process() { return m_process; }

private:
    void readChannel(Channel channel, bool flushPartial);
    int search(Channel channel, int from, const std::function<bool(const QString &)> &test) const;
    int waitFor(Channel channel, int from, int timeoutMs, const std::function<bool(const QString &)> &test);

    QString m_name;
    QProcess m_process;
    QStringList m_out;
    QStringList m_err;
    QByteArray m_outPartial;
    QByteArray m_errPartial;
};

} // namespace rm::test
