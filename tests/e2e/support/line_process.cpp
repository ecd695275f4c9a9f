/*
 * Runs a child program and splits its stdout and stderr into separate line lists as the data
 * arrives. The constructor connects the process's ready-read signals and its finished signal to
 * readChannel(). Every waitFor variant searches the lists collected so far and then spins the
 * event loop with QTest::qWaitFor until a line matches, the process ends or the time runs out.
 * findLine() searches without waiting, and transcript() joins everything read for failure
 * messages.
 */
#include "line_process.h"

#include <QTest>

#include <csignal>
#include <functional>

namespace rm::test {

LineProcess::LineProcess(QString name, QObject *parent) : QObject(parent), m_name(std::move(name))
{
    // Separate channels keep stderr lines out of the stdout list, so a test can wait on each
    // channel on its own.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { readChannel(Channel::Out, false); });
    connect(&m_process, &QProcess::readyReadStandardError, this,
            [this] { readChannel(Channel::Err, false); });
    // On exit, both channels are read with flushPartial set, so a last line that has no line feed
    // is still recorded.
    connect(&m_process, &QProcess::finished, this, [this] {
        readChannel(Channel::Out, true);
        readChannel(Channel::Err, true);
    });
}

LineProcess::~LineProcess()
{
    kill();
}

void LineProcess::start(const QString &program, const QStringList &arguments)
{
    m_process.start(program, arguments);
}

bool LineProcess::waitStarted(int timeoutMs)
{
    return m_process.waitForStarted(timeoutMs);
}

void LineProcess::writeLine(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
}

// Appends the new bytes to the channel's leftover partial line, moves every complete line into the
// list, and keeps only the unfinished tail. Example: leftover "ab" plus new data "c\nde" gives the
// line "abc" and leaves "de" as the leftover.
void LineProcess::readChannel(Channel channel, bool flushPartial)
{
    QByteArray &partial = channel == Channel::Out ? m_outPartial : m_errPartial;
    QStringList &lines = channel == Channel::Out ? m_out : m_err;
    partial += channel == Channel::Out ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    qsizetype start = 0;
    for (qsizetype end = partial.indexOf('\n'); end >= 0; end = partial.indexOf('\n', start)) {
        lines.append(QString::fromUtf8(partial.mid(start, end - start)));
        start = end + 1;
    }
    // Removing only up to just past the last line feed keeps the unfinished tail for the next
    // read.
    partial.remove(0, start);
    if (flushPartial && !partial.isEmpty()) {
        lines.append(QString::fromUtf8(partial));
        partial.clear();
    }
}

const QStringList &LineProcess::lines(Channel channel) const
{
    return channel == Channel::Out ? m_out : m_err;
}

int LineProcess::search(Channel channel, int from, const std::function<bool(const QString &)> &test) const
{
    const QStringList &all = lines(channel);
    // A negative `from` is treated as 0, so callers can pass `seen + 1` starting from -1.
    for (int i = std::max(from, 0); i < all.size(); ++i) {
        if (test(all.at(i)))
            return i;
    }
    return -1;
}

int LineProcess::waitFor(Channel channel, int from, int timeoutMs,
                         const std::function<bool(const QString &)> &test)
{
    // A line that is already present is returned without running the event loop.
    int found = search(channel, from, test);
    if (found >= 0)
        return found;
    (void)QTest::qWaitFor(
        [&] {
            found = search(channel, from, test);
            // The wait also stops when the process has ended, so a dead process does not use up
            // the whole time-out.
            return found >= 0 || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // A final read picks up output that has not yet been delivered through the ready-read signals.
    // It flushes the partial line only when the process has stopped.
    if (found < 0) {
        // The process may have ended with the line still in its pipe.
        readChannel(channel, m_process.state() == QProcess::NotRunning);
        found = search(channel, from, test);
    }
    return found;
}

int LineProcess::waitForLine(Channel channel, const QString &needle, int from, int timeoutMs)
{
    return waitFor(channel, from, timeoutMs, [&](const QString &line) { return line.contains(needle); });
}

int LineProcess::waitForMatch(Channel channel, const QRegularExpression &pattern, int from, int timeoutMs,
                              QRegularExpressionMatch *match)
{
    const int index = waitFor(channel, from, timeoutMs,
                              [&](const QString &line) { return pattern.match(line).hasMatch(); });
    // The match is run a second time on the line that was found, because the predicate did not
    // keep its match result.
    if (index >= 0 && match)
        *match = pattern.match(lines(channel).at(index));
    return index;
}

int LineProcess::findLine(Channel channel, const QString &needle, int from) const
{
    return search(channel, from, [&](const QString &line) { return line.contains(needle); });
}

void LineProcess::sendSignal(int signalNumber)
{
    // When the process never started, the pid is 0, so no signal is sent. The global `::kill` is
    // written out because the member kill() would otherwise hide it.
    const qint64 pid = m_process.processId();
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), signalNumber);
}

bool LineProcess::waitForFinished(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    (void)QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return m_process.state() == QProcess::NotRunning;
}

void LineProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waits up to 10 s for the killed process to be reaped.
    m_process.waitForFinished(10000);
}

QString LineProcess::transcript() const
{
    QString text = QStringLiteral("--- %1 stdout ---\n").arg(m_name) + m_out.join(QLatin1Char('\n'));
    text += QStringLiteral("\n--- %1 stderr ---\n").arg(m_name) + m_err.join(QLatin1Char('\n'));
    return text;
}

} // namespace rm::test
