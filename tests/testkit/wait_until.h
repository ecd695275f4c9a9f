#pragma once
// Runs the Qt event loop until `condition` holds or `deadlineMs` has passed; true when it holds.
// The condition is tested after every event, so the wait ends as soon as the event that makes
// it true (a datagram, a line of the station's output, the end of a process) is handled; a
// single-shot timer at the deadline guarantees the loop wakes up to give up.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace rm::test {

template <typename Condition>
bool waitUntil(Condition condition, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs, Qt::PreciseTimer);
    // Precise: a coarse timer may fire a little early, and the loop would then sleep on until
    // some unrelated event came.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!condition()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return condition();
        wake.start(int(remaining) + 1);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

} // namespace rm::test
