#pragma once
// The load generator: many units sending alarm reports (two alarm objects each) to a station over
// UDP or TCP, measuring how many reports are answered and how long the answers take.
//
// Closed loop (rate 0): every unit waits for the answer to its report (or its time-out) before the
// next one. Open loop (rate > 0): reports leave at that total rate, spread over the units in turn,
// whatever the answers do. The run sends for `durationMs` or `count` reports (whichever ends first;
// at least one must be set), then waits up to `timeoutMs` for the last answers.
//
// Owns its sockets. One thread; all timing from a monotonic clock.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QElapsedTimer>
#include <cstdint>

class QTimer;

namespace rm::sim {

struct FloodOptions {
    QHostAddress station = QHostAddress(QHostAddress::LocalHost);
    quint16 stationPort = 9000;
    bool tcp = false;
    int units = 100;
    std::uint32_t firstSite = 1;      // unit i has site number firstSite + i, device 0
    double rate = 0;                  // reports per second in all; 0 = closed loop
    int durationMs = 0;               // 0 = no time limit
    qint64 count = 0;                 // 0 = no count limit
    int timeoutMs = 2000;             // an answer later than this counts as lost
};

struct FloodStats {
    qint64 sent = 0;
    qint64 answered = 0;              // good auto-responses (packet, flag, objects, CRC)
    qint64 bad = 0;                   // answers to a report that failed a check
    qint64 lost = 0;                  // reports without any answer in time
    double elapsedSeconds = 0;
    double answersPerSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

// Nearest-rank percentile (0 < p <= 100) of unsorted samples; 0 for none.
double percentile(QList<double> samples, double p);

class FloodUnit;

class FloodRun : public QObject
{
    Q_OBJECT
public:
    explicit FloodRun(const FloodOptions &options, QObject *parent = nullptr);
    ~FloodRun() override;

    void start();
    // Ends the run now (a reports still waiting count as lost); `finished` follows at once.
    void stop() { finish(); }
    const FloodStats &stats() const { return m_stats; }
    // "flood sent=... answered=... lost=... bad=... elapsed_s=... answers_per_s=... median_ms=... p99_ms=..."
    static QString summaryLine(const FloodStats &stats);

Q_SIGNALS:
    void finished(const rm::sim::FloodStats &stats);
    void eventLine(const QString &line);

private:
    friend class FloodUnit;
    bool maySend() const;
    void unitReady(FloodUnit *unit);
    void sent();
    void answered(double latencyMs, bool good);
    void lost(qint64 reports);
    void tick();
    void endSending();
    void checkDrained();
    void finish();

    FloodOptions m_options;
    FloodStats m_stats;
    QList<FloodUnit *> m_units;
    QList<double> m_latencies;
    QElapsedTimer m_clock;
    QTimer *m_rateTimer;
    QTimer *m_endTimer;
    QTimer *m_drainTimer;
    bool m_sending = false;
    bool m_finished = false;
    int m_nextUnit = 0;
};

} // namespace rm::sim
