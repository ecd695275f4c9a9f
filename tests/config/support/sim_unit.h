#pragma once
// `repeater-sim unit` as a child process for the Configure page tests: started at the port the
// site's row names (--local-port), its output lines kept as they come. Every wait runs the event
// loop until its line comes or its time-out passes; the destructor stops the process.
// Thread: the test's thread (a QApplication exists).

#include "testkit/wait_until.h"

#include <QProcess>
#include <QStringList>

namespace rm::test {

class SimUnit {
public:
    ~SimUnit() { stop(); }

    // Starts the unit(s) and waits for its "ready" line; false (with transcript()) otherwise.
    bool start(quint16 stationPort, quint16 localPort, const QStringList &extra = {})
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        QStringList arguments{QStringLiteral("unit"), QStringLiteral("--udp"), QStringLiteral("--station"),
                              QStringLiteral("127.0.0.1:%1").arg(stationPort), QStringLiteral("--local-port"),
                              QString::number(localPort)};
        m_process.start(QStringLiteral(RM_BIN_DIR "/repeater-sim"), arguments + extra);
        return waitForLine(QStringLiteral("ready")) >= 0;
    }

    // Index of the first line from `from` on that begins with `word`, waiting for it; -1 when it
    // did not come in time.
    int waitForLine(const QString &word, int from = 0, int timeoutMs = 30000)
    {
        int found = -1;
        waitUntil([&] {
            found = findLine(word, from);
            return found >= 0 || m_process.state() == QProcess::NotRunning;
        }, timeoutMs);
        return found;
    }
    int findLine(const QString &word, int from = 0) const
    {
        for (int i = from; i < m_lines.size(); ++i) {
            if (m_lines[i] == word || m_lines[i].startsWith(word + QLatin1Char(' ')))
                return i;
        }
        return -1;
    }
    int count(const QString &word) const
    {
        int n = 0;
        for (int i = findLine(word); i >= 0; i = findLine(word, i + 1))
            ++n;
        return n;
    }
    const QStringList &lines() const { return m_lines; }
    QString transcript() const
    {
        return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr\n") +
               QString::fromUtf8(const_cast<QProcess &>(m_process).readAllStandardError());
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
            m_lines << QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
        }
    }

    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

} // namespace rm::test
