#pragma once
// The engine's one way to the main window: everything the engine shows, and everything it reads
// of the window's selection state. The main window implements it; the headless station
// implements it by printing; tests implement it by recording (tests/engine/support).
//
// Ownership: the main window owns the current site record, the selection (site, unit, page),
// the command panels and the logged-on user; the engine owns the link and answer-wait state
// (engine_state.h) and reads the window's state through the getters below at the moment it
// needs it. The engine writes window state only through the few setters in "Window state".
//
// Thread: GUI thread only. Apart from the message boxes (message_boxes.h) no call may run an
// event loop; the engine calls them in the middle of its operations.

#include "engine/message_boxes.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

namespace rm {

// The current site record (curDevInfo_record): the site shown in the main window.
struct CurDevInfoRecord {
    QString DevName;                  // site name
    QString DevNum;                   // site number text, 8 hexadecimal digits
    quint8 NodeIndex = 0;             // absolute index of the selected device tree node
    QString Email;
    QString Area;
    QString Location;
    quint8 FarNum = 0;                // remote units attached directly
    QString DevType;
    QString UnitName;                 // unit whose parameters are shown
    std::array<quint8, 4> OpCount{};  // remote units on optical ports 1..4
};

// Text colour of the send result pane (RzStatusPane5); Keep leaves the colour as it is.
enum class SendResultColour { Keep, Lime, Red };

// The four frequency initial parameter boxes, in command order (0x0A18..0x0A1B).
enum class FrequencyBox {
    UplinkStart,        // Chbulstfreq / Edulstfreq
    DownlinkStart,      // Chbdlstfreq / Eddlstfreq
    WorkBandwidth,      // Chbwkwd / Edwkwd
    ChannelBandwidth,   // Chbchwd / Edchwd
};

// Images of the device tree nodes.
enum class TreeImage { Normal = 1, Alarm = 2 };

class EngineWindow : public MessageBoxes {
public:
    ~EngineWindow() override = default;

    // ---- log and status bar ------------------------------------------------------------------

    // Appends one line to the log (Memo1). The engine composes the whole line, stamp included.
    virtual void appendLog(const QString &line) = 0;
    // RzStatusPane1: the latest status message.
    virtual void setStatusText(const QString &text) = 0;
    // RzStatusPane5: the result of the latest send, in `colour` (the colour stays until changed).
    virtual void setSendResult(const QString &text, SendResultColour colour) = 0;
    // RzGlyphStatus1: image 0 link down, 2 link up, and the link name.
    virtual void setLinkGlyph(int image, const QString &caption) = 0;

    // ---- progress window and cursor ----------------------------------------------------------

    virtual void setProgressCaption(const QString &caption) = 0;
    // Position 0 and the given maximum.
    virtual void resetProgressBar(int maximum) = 0;
    // Shows the window without making it modal.
    virtual void showProgress() = 0;
    // Advances the bar by one while its position is below its maximum (never past it).
    virtual void stepProgress() = 0;
    // Hides the window.
    virtual void closeProgress() = 0;
    // The hourglass cursor (true) or the default cursor (false).
    virtual void setBusyCursor(bool busy) = 0;

    // ---- views the engine refreshes ----------------------------------------------------------

    // Site map grid: re-reads the stored connection and alarm states.
    virtual void refreshGrid() = 0;
    // Re-reads the parameter page (0..5) and, given a code, moves to its row.
    virtual void refreshParameterPage(int page, std::optional<quint16> locateCode) = 0;
    // Re-reads the received reports page (ADOQ_AutoAlarm).
    virtual void refreshAlarmReportPage() = 0;
    // Gives the device tree node of a unit of the current site its image. `deviceNumber` is the
    // unit's device number (0 the site node, 16*p+k remote unit k of optical port p); numbers
    // without a node change nothing.
    virtual void setTreeNodeImage(quint8 deviceNumber, TreeImage image) = 0;

    // ---- command panels ----------------------------------------------------------------------

    // Ticks UCh1sw..UCh16sw by bits 0..15 ("ALL" is not changed).
    virtual void setChannelSwitchBoxes(quint16 flags) = 0;
    // Ticks DCh1sw..DCh16sw by bits 0..15.
    virtual void setDownlinkChannelBoxes(quint16 flags) = 0;
    virtual void setFrequencyBox(FrequencyBox box, const QString &text) = 0;
    // Recomputes CB_Frequency from the four frequency boxes.
    virtual void rebuildFrequencyChannelList() = 0;

    // ---- site map and site editor ------------------------------------------------------------

    // Opens the current site again (RzStringGrid1DblClick without a sender) after a remote-unit
    // initialisation: the engine has already stored the new remote units and cleared the
    // remote-unit creation flag, so the opening only rebuilds the tree and the pages.
    virtual void openSite() = 0;
    // The site editor's device IP address box (cxTextEdit10) and port box (cxTextEdit11).
    virtual void setSiteEditorAddress(const QString &ip) = 0;
    virtual void setSiteEditorPort(const QString &port) = 0;

    // ---- window state the engine reads -------------------------------------------------------

    virtual CurDevInfoRecord currentSite() const = 0;
    // The numeric site number (the current site number text read as hexadecimal).
    virtual quint32 siteNumber() const = 0;
    // The device number commands are addressed to: 0 for the main unit, 16*p+k for remote unit k
    // of optical port p (the number the stored rows use, never the tree's node index).
    virtual quint8 deviceNumber() const = 0;
    // Current parameter page (0..5, also the active tab of the parameter grid) and its class.
    virtual int currentParameterPage() const = 0;
    virtual QString currentParameterClass() const = 0;
    // Engineering mode (F12).
    virtual bool engineeringMode() const = 0;
    // The remote-unit creation flag set by "Initialize Remote Unit ".
    virtual bool remoteUnitCreation() const = 0;
    // Flag words of UCh1sw..UCh16sw and DCh1sw..DCh16sw (bit k-1 for channel k).
    virtual quint16 uplinkChannelSwitches() const = 0;
    virtual quint16 downlinkChannelSwitches() const = 0;
    // Tick box and text of a frequency initial parameter.
    virtual bool frequencyBoxTicked(FrequencyBox box) const = 0;
    virtual QString frequencyBoxText(FrequencyBox box) const = 0;
    // "ON" (Rbtjqswon) is chosen in the Authentication group.
    virtual bool authenticationOn() const = 0;
    // The items of CB_Frequency as they stand.
    virtual QStringList frequencyChannelList() const = 0;
    // Role (PopeName) of the logged-on user; empty while nobody is logged on.
    virtual QString currentUserRole() const = 0;
    // The site editor's site name (cxTextEdit1) and site number (cxTextEdit2) boxes.
    virtual QString siteEditorName() const = 0;
    virtual QString siteEditorNumber() const = 0;
    // Caption of the selected device tree node.
    virtual QString selectedNodeText() const = 0;

    // ---- window state the engine writes ------------------------------------------------------

    virtual void setDeviceNumber(quint8 deviceNumber) = 0;
    virtual void setRemoteUnitCreation(bool on) = 0;
    // The current site record's OpCount after a remote-unit initialisation.
    virtual void setOpCount(const std::array<quint8, 4> &counts) = 0;
};

} // namespace rm
