#pragma once
// The engine's window when the station runs headless: what the main window would show goes to
// the console, one event per line, each line flushed at once.
//
//   standard output   every log line as it is; the status pane as "[status] TEXT"; the send
//                     result as "[result] TEXT"; the link glyph as "[link up] CAPTION" or
//                     "[link down] CAPTION"
//   standard error    every message box as "[warning] TEXT", "[error] TEXT" or
//                     "[information] TEXT"; a question as "[question] TEXT -> No"
//
// The lines of standard output are gathered while an event is handled and written together, in
// one write, once the event loop is back (a batch of reports is one event: its receive lines, its
// answers' lines and its status texts leave in one write, after its commit). A message box line
// writes what was gathered first, then itself at once. Without a Qt application every line is
// written at once.
//
// A pane that is cleared (an empty text) prints nothing. Nobody is there to answer a question,
// so every question is answered No, the safe answer of each of the station's questions.
//
// There is no site map, no selected site and nobody logged on: the window state reads give
// "no site selected" (empty record, site number 0, main unit, page 0, no channel or frequency
// box ticked, no role). The few values the engine writes into the window (device number,
// remote-unit creation flag, optical counts) are kept and read back. Progress window, cursor
// and views have nothing to show and do nothing.
//
// Thread: GUI thread only, as every EngineWindow. Does not own its streams.

#include "engine/engine_window.h"

#include <QByteArray>
#include <QObject>

#include <cstdio>

namespace rm {

class ConsoleWindow final : public EngineWindow
{
public:
    explicit ConsoleWindow(std::FILE *out = stdout, std::FILE *err = stderr);
    ~ConsoleWindow() override;
    ConsoleWindow(const ConsoleWindow &) = delete;
    ConsoleWindow &operator=(const ConsoleWindow &) = delete;

    // Writes the gathered lines of standard output now.
    void flush();

    // ---- MessageBoxes ------------------------------------------------------------------------
    void showMessage(MessageKind kind, const QString &text) override;
    bool askYesNo(const QString &text) override;

    // ---- log and status bar ------------------------------------------------------------------
    void appendLog(const QString &line) override;
    void setStatusText(const QString &text) override;
    void setSendResult(const QString &text, SendResultColour colour) override;
    void setLinkGlyph(int image, const QString &caption) override;

    // ---- progress window, cursor, views: nothing to show -------------------------------------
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

    // ---- window state: no site selected ------------------------------------------------------
    CurDevInfoRecord currentSite() const override { return {}; }
    quint32 siteNumber() const override { return 0; }
    quint8 deviceNumber() const override { return m_deviceNumber; }
    int currentParameterPage() const override { return 0; }
    QString currentParameterClass() const override { return {}; }
    bool engineeringMode() const override { return false; }
    bool remoteUnitCreation() const override { return m_remoteUnitCreation; }
    quint16 uplinkChannelSwitches() const override { return 0; }
    quint16 downlinkChannelSwitches() const override { return 0; }
    bool frequencyBoxTicked(FrequencyBox) const override { return false; }
    QString frequencyBoxText(FrequencyBox) const override { return {}; }
    bool authenticationOn() const override { return false; }
    QStringList frequencyChannelList() const override { return {}; }
    QString currentUserRole() const override { return {}; }
    QString siteEditorName() const override { return {}; }
    QString siteEditorNumber() const override { return {}; }
    QString selectedNodeText() const override { return {}; }

    void setDeviceNumber(quint8 deviceNumber) override { m_deviceNumber = deviceNumber; }
    void setRemoteUnitCreation(bool on) override { m_remoteUnitCreation = on; }
    void setOpCount(const std::array<quint8, 4> &counts) override { m_opCount = counts; }

private:
    void writeOut(const QString &line);

    std::FILE *m_out;
    std::FILE *m_err;
    quint8 m_deviceNumber = 0;
    bool m_remoteUnitCreation = false;
    std::array<quint8, 4> m_opCount{};
    QByteArray m_gathered;      // lines of standard output not yet written
    bool m_flushPosted = false; // a flush waits in the event loop
    QObject m_flushContext;     // ends a posted flush with this window
};

} // namespace rm
