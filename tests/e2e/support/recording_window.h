/*
 * A test double of the engine window that keeps its state in public fields. Each show or log call
 * from the engine is appended to one of the lists at the top, in call order, so a test can check
 * what was shown. The selection getters return the fields a test sets directly or through
 * selectSite(). The setters the engine calls write back into those same fields, so later reads see
 * the change. Progress, cursor, refresh and editor calls do nothing.
 */
#pragma once
// An engine window for in-process tests: it records what the engine shows (log lines, status
// texts, send results, glyphs, message boxes) and gives the selection a test sets up (a site, a
// unit, a parameter page), as the main window would after a site was opened.

#include "engine/engine_window.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace rm::test {

class RecordingWindow final : public EngineWindow
{
public:
    // ---- what the engine showed --------------------------------------------------------------
    QStringList log;
    QStringList statusTexts;
    QStringList sendResults;
    QStringList glyphCaptions;
    // Message boxes and yes/no questions, each with the kind it was shown as.
    QList<QPair<MessageKind, QString>> messages;

    // ---- the selection the engine reads ------------------------------------------------------
    CurDevInfoRecord site;
    quint32 siteNumberValue = 0;
    quint8 deviceNumberValue = 0;
    int page = 0;
    QString paramClass;
    QString role;
    // The answer askYesNo() gives; false unless a test sets it.
    bool answerYes = false;

    // Selects the main unit of a site: record, numeric site number, device 0.
    void selectSite(const QString &name, const QString &devNum);

    bool logContains(const QString &needle) const;

    void showMessage(MessageKind kind, const QString &text) override { messages.append({kind, text}); }
    // The question is recorded as an Information message, so tests find it among the message
    // boxes.
    bool askYesNo(const QString &text) override
    {
        messages.append({MessageKind::Information, text});
        return answerYes;
    }

    void appendLog(const QString &line) override { log.append(line); }
    void setStatusText(const QString &text) override { statusTexts.append(text); }
    // Only the text is kept; the colour is dropped.
    void setSendResult(const QString &text, SendResultColour) override { sendResults.append(text); }
    // Only the caption is kept; the glyph index is dropped.
    void setLinkGlyph(int, const QString &caption) override { glyphCaptions.append(caption); }

    void setProgressCaption(const QString &) override {}
    void resetProgressBar(int) override {}
    void showProgress() override {}
    void stepProgress() override {}
    void closeProgress() override {}
    void setBusyCursor(bool) override {}
    void refreshGrid() override {}
    void refreshParameterPage(int, std::optional<quint16>) override {}
    void refreshAlarmReportPage() override {}
    void setTreeNodeImage(quint8, TreeImage) override {}
    void setChannelSwitchBoxes(quint16) override {}
    void setDownlinkChannelBoxes(quint16) override {}
    void setFrequencyBox(FrequencyBox, const QString &) override {}
    void rebuildFrequencyChannelList() override {}
    void openSite() override {}
    void setSiteEditorAddress(const QString &) override {}
    void setSiteEditorPort(const QString &) override {}

    CurDevInfoRecord currentSite() const override { return site; }
    quint32 siteNumber() const override { return siteNumberValue; }
    quint8 deviceNumber() const override { return deviceNumberValue; }
    int currentParameterPage() const override { return page; }
    QString currentParameterClass() const override { return paramClass; }
    // Engineering mode, authentication, the channel switches and the frequency boxes are fixed off
    // or empty, so the engine always sees their default state.
    bool engineeringMode() const override { return false; }
    bool remoteUnitCreation() const override { return m_remoteUnitCreation; }
    quint16 uplinkChannelSwitches() const override { return 0; }
    quint16 downlinkChannelSwitches() const override { return 0; }
    bool frequencyBoxTicked(FrequencyBox) const override { return false; }
    QString frequencyBoxText(FrequencyBox) const override { return {}; }
    bool authenticationOn() const override { return false; }
    QStringList frequencyChannelList() const override { return {}; }
    QString currentUserRole() const override { return role; }
    QString siteEditorName() const override { return site.DevName; }
    QString siteEditorNumber() const override { return site.DevNum; }
    QString selectedNodeText() const override { return site.DevName; }

    // The engine can change the device number, and the change shows in deviceNumber().
    void setDeviceNumber(quint8 deviceNumber) override { deviceNumberValue = deviceNumber; }
    void setRemoteUnitCreation(bool on) override { m_remoteUnitCreation = on; }
    void setOpCount(const std::array<quint8, 4> &counts) override { site.OpCount = counts; }

private:
    bool m_remoteUnitCreation = false;
};

} // namespace rm::test
