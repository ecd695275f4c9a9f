#pragma once
// A main window for engine tests: it records every effect the engine asks for and answers the
// engine's reads from plain fields the test sets.

#include "engine/engine_window.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace rm::test {

class RecordingWindow : public EngineWindow {
public:
    // ---- what the engine did ----
    QStringList log;
    QStringList statusTexts;
    QList<std::pair<QString, SendResultColour>> sendResults;
    QList<std::pair<int, QString>> glyphs;
    QList<std::pair<MessageKind, QString>> messages;
    bool answerYes = true;
    // Runs inside every message box (questions too), as events run inside a modal box of the
    // real window.
    std::function<void()> duringMessage;
    QStringList questions;

    QString progressCaption;
    int progressMaximum = 30;
    int progressPosition = 0;
    bool progressVisible = false;
    int progressShows = 0;
    int progressCloses = 0;
    bool busyCursor = false;

    int gridRefreshes = 0;
    QList<std::pair<int, std::optional<quint16>>> pageRefreshes;
    int alarmPageRefreshes = 0;
    QMap<quint8, TreeImage> treeImages;
    QList<quint16> channelBoxes;
    QList<quint16> downlinkBoxes;
    std::array<QString, 4> frequencyTexts{};
    int frequencyListRebuilds = 0;
    int siteOpenings = 0;
    QStringList siteEditorAddresses;
    QStringList siteEditorPorts;
    // Every effect in order, one short word each ("log", "refreshGrid", "openSite", ...).
    QStringList events;

    // ---- what the engine reads (and the few things it writes) ----
    CurDevInfoRecord site;
    quint32 numericSite = 0;
    quint8 device = 0;
    int page = 0;
    QString paramClass = QStringLiteral("Device Information");
    bool engineering = false;
    bool remoteCreation = false;
    quint16 uplinkSwitches = 0;
    quint16 downlinkSwitches = 0;
    std::array<bool, 4> frequencyTicked{true, true, true, true};
    std::array<QString, 4> frequencyInput{};
    bool authentication = true;
    QStringList channels{QStringLiteral("CH-NO   Uplink     Downlink")};
    QString role = QStringLiteral("Administrator");
    QString editorName;
    QString editorNumber;
    QString nodeText;

    // Puts a site into the window as the site map selection would.
    void selectSite(const QString &name, const QString &number, quint32 numeric);
    // Lines of the log that carry a stamp tag, without the stamp ("receive data:7E...").
    QStringList taggedLines() const;

    // MessageBoxes
    void showMessage(MessageKind kind, const QString &text) override;
    bool askYesNo(const QString &text) override;

    // EngineWindow
    void appendLog(const QString &line) override;
    void setStatusText(const QString &text) override;
    void setSendResult(const QString &text, SendResultColour colour) override;
    void setLinkGlyph(int image, const QString &caption) override;
    void setProgressCaption(const QString &caption) override;
    void resetProgressBar(int maximum) override;
    void showProgress() override;
    void stepProgress() override;
    void closeProgress() override;
    void setBusyCursor(bool busy) override;
    void refreshGrid() override;
    void refreshParameterPage(int pageNumber, std::optional<quint16> locateCode) override;
    void refreshAlarmReportPage() override;
    void setTreeNodeImage(quint8 deviceNumber, TreeImage image) override;
    void setChannelSwitchBoxes(quint16 flags) override;
    void setDownlinkChannelBoxes(quint16 flags) override;
    void setFrequencyBox(FrequencyBox box, const QString &text) override;
    void rebuildFrequencyChannelList() override;
    void openSite() override;
    void setSiteEditorAddress(const QString &ip) override;
    void setSiteEditorPort(const QString &port) override;

    CurDevInfoRecord currentSite() const override { return site; }
    quint32 siteNumber() const override { return numericSite; }
    quint8 deviceNumber() const override { return device; }
    int currentParameterPage() const override { return page; }
    QString currentParameterClass() const override { return paramClass; }
    bool engineeringMode() const override { return engineering; }
    bool remoteUnitCreation() const override { return remoteCreation; }
    quint16 uplinkChannelSwitches() const override { return uplinkSwitches; }
    quint16 downlinkChannelSwitches() const override { return downlinkSwitches; }
    bool frequencyBoxTicked(FrequencyBox box) const override;
    QString frequencyBoxText(FrequencyBox box) const override;
    bool authenticationOn() const override { return authentication; }
    QStringList frequencyChannelList() const override { return channels; }
    QString currentUserRole() const override { return role; }
    QString siteEditorName() const override { return editorName; }
    QString siteEditorNumber() const override { return editorNumber; }
    QString selectedNodeText() const override { return nodeText; }

    void setDeviceNumber(quint8 deviceNumber) override;
    void setRemoteUnitCreation(bool on) override;
    void setOpCount(const std::array<quint8, 4> &counts) override;
};

} // namespace rm::test
