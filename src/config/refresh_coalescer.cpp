/*
 * Keeps one single-shot timer as the quiet interval after each run. request, defer and flush only
 * set or clear the pending flag around it, and onInterval turns a waiting flag into a run.
 */
#include "config/refresh_coalescer.h"

namespace rm {

RefreshCoalescer::RefreshCoalescer(int intervalMs, std::function<void()> run, QObject *parent)
    : QObject(parent), m_run(std::move(run))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RefreshCoalescer::onInterval);
}

void RefreshCoalescer::request()
{
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    // The timer starts before m_run, so a request made from inside the run is merged rather than
    // run nested.
    m_timer.start();
    m_run();
}

void RefreshCoalescer::defer()
{
    m_pending = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void RefreshCoalescer::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_run();
}

void RefreshCoalescer::onInterval()
{
    if (!m_pending)
        return;
    m_pending = false;
    // Restarted before the run, so requests that come during and after it wait for a fresh
    // interval.
    m_timer.start();
    m_run();
}

} // namespace rm
