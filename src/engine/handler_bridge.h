#pragma once
// The engine's side of the frame handlers' effects. State of the engine (the answer timer, the
// pending command kind, the current site's address) changes at once; the window's effects are
// queued and carried out by apply(), after the frame's transaction is committed, in the order
// the handlers asked for them. A window effect may run an event loop (a message box, the site
// opening), so none may run while the transaction is open.

#include "store/handlers/handler_effects.h"

#include <functional>
#include <vector>

namespace rm {

class CommEngine;

class EngineHandlerEffects final : public HandlerEffects {
public:
    explicit EngineHandlerEffects(CommEngine &engine) : m_engine(engine) {}

    // Carries out the queued window effects, once.
    void apply();

    void stopAnswerTimer() override;
    void setPendingCommand(PendingCommand kind) override;
    void stepProgress() override;
    void closeProgress() override;
    void logLine(const QString &line) override;
    void showWarning(const QString &text) override;
    void setChannelSwitchBoxes(quint16 flags) override;
    void setDownlinkChannelBoxes(quint16 flags) override;
    void setFrequencyBox(int box, const QString &text) override;
    void rebuildFrequencyChannelList() override;
    void refreshParameterPage(int page, std::optional<quint16> locateCode) override;
    void refreshAlarmReportPage() override;
    void refreshGrid() override;
    void setTreeNodeImage(quint8 deviceNumber, bool alarm) override;
    void setCurrentDeviceAddress(const QString &ip) override;
    void setCurrentDevicePort(const QString &port) override;
    void remoteUnitsInitialised(const std::optional<std::array<quint8, 4>> &opCount) override;
    bool peerRegistered(const QString &ip) const override;
    void releasePeer(const QString &ip) override;

private:
    void later(std::function<void()> effect) { m_queue.push_back(std::move(effect)); }

    CommEngine &m_engine;
    std::vector<std::function<void()>> m_queue;
};

} // namespace rm
