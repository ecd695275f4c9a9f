#pragma once
// When the report list may be read again after reports arrived. Reports can come by the hundred
// a second; the list is re-read at most MaxPerSecond times a second, and never sooner after the
// end of a read than DurationFactor times that read's length, so that on a slow disk or a huge
// list the reads take at most a fifth of the time.
//
// Times are milliseconds of any monotonic clock.

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace rm {

class RefreshPacer
{
public:
    static constexpr qint64 MinIntervalMs = 334; // at most 3 a second
    static constexpr qint64 DurationFactor = 4;

    void started(qint64 now)
    {
        m_lastStart = now;
        m_running = true;
    }
    void finished(qint64 now)
    {
        m_lastEnd = now;
        m_lastDuration = std::max<qint64>(now - m_lastStart, 0);
        m_running = false;
    }
    bool isRunning() const { return m_running; }

    // The earliest time the next read may start.
    qint64 earliestStart() const
    {
        if (!hasRun())
            return 0;
        return std::max(m_lastStart + MinIntervalMs, m_lastEnd + DurationFactor * m_lastDuration);
    }
    // How long to wait from `now` (0: at once).
    qint64 delayFrom(qint64 now) const { return std::max<qint64>(earliestStart() - now, 0); }

private:
    bool hasRun() const { return m_lastStart != NotYet; }

    static constexpr qint64 NotYet = std::numeric_limits<qint64>::min() / 4;
    qint64 m_lastStart = NotYet;
    qint64 m_lastEnd = NotYet;
    qint64 m_lastDuration = 0;
    bool m_running = false;
};

} // namespace rm
