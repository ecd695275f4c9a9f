#pragma once
// Coalesces requests with a leading edge: the first request runs at once; requests that come
// within the interval after a run are merged into one run at its end. A flood of reports thus
// costs a few re-reads a second, while a lone answer is shown without delay.
//
// Thread: GUI thread only.

#include <QObject>
#include <QTimer>

#include <functional>

namespace rm {

class RefreshCoalescer : public QObject {
    Q_OBJECT
public:
    RefreshCoalescer(int intervalMs, std::function<void()> run, QObject *parent = nullptr);

    void request();
    // A request that need not run at once: it waits for the next flush or the end of the
    // interval (started now when none runs), merged with whatever comes meanwhile.
    void defer();
    // Runs a merged request now, if one waits; the interval goes on, so a flood stays merged.
    void flush();
    bool pending() const { return m_pending; }

private:
    void onInterval();

    std::function<void()> m_run;
    QTimer m_timer;
    bool m_pending = false;
};

} // namespace rm
