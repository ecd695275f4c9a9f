/*
 * Implements the handler effects for the engine. Engine state (the answer timer, the pending
 * command, the current address, the peer table) is changed at once through the engine's members.
 * Every window call is instead wrapped by later() in a lambda that holds the window's address and
 * copies of its arguments. That lambda waits in m_queue until apply().
 */
#include "engine/handler_bridge.h"

#include "engine/comm_engine.h"

namespace rm {

void EngineHandlerEffects::apply()
{
    // Taken out first: an effect may start another frame's handling with its own queue.
    auto queue = std::move(m_queue);
    // A moved-from vector is only valid, not necessarily empty; clear() makes sure effects queued
    // while the loop runs start a fresh queue.
    m_queue.clear();
    for (auto &effect : queue)
        effect();
}

void EngineHandlerEffects::stopAnswerTimer()
{
    m_engine.m_answerTimer.stop();
}

void EngineHandlerEffects::setPendingCommand(PendingCommand kind)
{
    m_engine.m_state.pending = kind;
}

void EngineHandlerEffects::stepProgress()
{
    later([w = &m_engine.m_window] { w->stepProgress(); });
}

void EngineHandlerEffects::closeProgress()
{
    // Hiding the progress window and restoring the default cursor are queued as one effect, so
    // they always happen together.
    later([w = &m_engine.m_window] {
        w->closeProgress();
        w->setBusyCursor(false);
    });
}

void EngineHandlerEffects::logLine(const QString &line)
{
    later([w = &m_engine.m_window, line] { w->appendLog(line); });
}

void EngineHandlerEffects::showWarning(const QString &text)
{
    later([w = &m_engine.m_window, text] { w->showMessage(MessageKind::Warning, text); });
}

void EngineHandlerEffects::setChannelSwitchBoxes(quint16 flags)
{
    later([w = &m_engine.m_window, flags] { w->setChannelSwitchBoxes(flags); });
}

void EngineHandlerEffects::setDownlinkChannelBoxes(quint16 flags)
{
    later([w = &m_engine.m_window, flags] { w->setDownlinkChannelBoxes(flags); });
}

void EngineHandlerEffects::setFrequencyBox(int box, const QString &text)
{
    // Numbers outside 0..3 have no FrequencyBox value and are dropped, so the cast only ever
    // yields UplinkStart..ChannelBandwidth.
    if (box < 0 || box > 3)
        return;
    later([w = &m_engine.m_window, box, text] { w->setFrequencyBox(static_cast<FrequencyBox>(box), text); });
}

void EngineHandlerEffects::rebuildFrequencyChannelList()
{
    later([w = &m_engine.m_window] { w->rebuildFrequencyChannelList(); });
}

void EngineHandlerEffects::refreshParameterPage(int page, std::optional<quint16> locateCode)
{
    later([w = &m_engine.m_window, page, locateCode] { w->refreshParameterPage(page, locateCode); });
}

void EngineHandlerEffects::refreshAlarmReportPage()
{
    later([w = &m_engine.m_window] { w->refreshAlarmReportPage(); });
}

void EngineHandlerEffects::refreshGrid()
{
    later([w = &m_engine.m_window] { w->refreshGrid(); });
}

void EngineHandlerEffects::setTreeNodeImage(quint8 deviceNumber, bool alarm)
{
    later([w = &m_engine.m_window, deviceNumber, alarm] {
        // The bool maps false to Normal (image 1) and true to Alarm (image 2).
        w->setTreeNodeImage(deviceNumber, alarm ? TreeImage::Alarm : TreeImage::Normal);
    });
}

void EngineHandlerEffects::setCurrentDeviceAddress(const QString &ip)
{
    // Code that runs before apply() already sees the new address; only the site editor box waits.
    m_engine.m_state.CurDevIP = ip;
    later([w = &m_engine.m_window, ip] { w->setSiteEditorAddress(ip); });
}

void EngineHandlerEffects::setCurrentDevicePort(const QString &port)
{
    m_engine.m_state.CurDevPort = port;
    later([w = &m_engine.m_window, port] { w->setSiteEditorPort(port); });
}

void EngineHandlerEffects::remoteUnitsInitialised(const std::optional<std::array<quint8, 4>> &opCount)
{
    // The creation flag is cleared even when no counts came; only with counts are OpCount stored
    // and the site reopened.
    later([w = &m_engine.m_window, opCount] {
        // The units are stored already; the opening only rebuilds the tree and the pages.
        w->setRemoteUnitCreation(false);
        if (opCount) {
            w->setOpCount(*opCount);
            w->openSite();
        }
    });
}

bool EngineHandlerEffects::peerRegistered(const QString &ip) const
{
    return m_engine.m_links.peerRegistered(ip);
}

void EngineHandlerEffects::releasePeer(const QString &ip)
{
    m_engine.m_links.releasePeer(ip);
}

} // namespace rm
