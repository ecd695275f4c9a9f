#pragma once
// A headless station as a separate process, for tests that must see it survive (or die and come
// back): started with QProcess on a data folder of its own, watched through its standard output.
//
// Every wait here is bounded by a deadline and ends as soon as its condition holds; no wait
// guesses how long the station needs.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace rm::test {

// A data folder for one station: Data/ holds a copy of the shipped database (RM_BIN_DIR/Data)
// with the sites a test asks for, BackUp/ is empty.
class StationDataFolder {
public:
    StationDataFolder();
    bool ok() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString databasePath() const;
    // Adds a site (main unit "00", its parameter rows) named `name` with site number `number`.
    bool addSite(const QString &name, std::uint32_t number);

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

// A port on 127.0.0.1 that nobody uses right now (bound to port 0 and released again).
quint16 freeUdpPort();
quint16 freeTcpPort();

class StationProcess {
public:
    StationProcess() = default;
    ~StationProcess();
    StationProcess(const StationProcess &) = delete;
    StationProcess &operator=(const StationProcess &) = delete;

    // Program file of the station under test (RM_BIN_DIR/repeater-monitor).
    static QString program();

    // Starts `repeater-monitor --headless --link LINK --data-dir FOLDER` and waits until it has
    // printed "[status] Server Start-up" (the server listens). False, with the reason in
    // failure(), when the process ends or does not get there by the deadline.
    bool start(const QString &link, const QString &dataFolder, int deadlineMs = 30000);

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // SIGKILL, then waits for the process to be gone.
    void kill();
    // SIGTERM and a clean end; false when it does not end by the deadline or exits non-zero.
    bool terminate(int deadlineMs = 20000);

    // Waits until the station's standard output holds a line containing `text`.
    bool waitForOutput(const QString &text, int deadlineMs);
    // Output kept for diagnostics: the start and the last part of standard output and error.
    QString failure() const { return m_failure; }
    QString outputTail() const;

private:
    void drain();

    QProcess m_process;
    QByteArray m_out;       // standard output not yet matched, trimmed to its last part
    QByteArray m_err;       // standard error, trimmed to its last part
    QString m_failure;
};

} // namespace rm::test
