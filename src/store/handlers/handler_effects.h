#pragma once
// The seam between the frame handlers (answers and reports) and the engine above them. The
// handlers write the database themselves; everything else they cause - the window's views and
// panels, the answer wait, the current site's address, the peer table - they ask of the engine
// through HandlerEffects, and they read the station's state from a HandlerContext snapshot taken
// when the frame arrived. The handlers never include engine or window headers.
//
// Thread: GUI thread, inside the engine's receive operation, one frame at a time.

#include "store/db_result.h"
#include "store/handlers/pending_command.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

namespace rm {

// What the handlers read of the station, as it stood when the frame arrived.
struct HandlerContext {
    std::uint8_t linkType = 3;               // link the frame came on: 1 serial, 2 SMS, 3 network
    std::uint8_t commStyle = 3;              // the active link: link type byte of the answer
    PendingCommand pending = PendingCommand::None;
    QString currentSiteNumber;               // DevNum of the current site record
    QString unitName;                        // UnitName of the current site record
    std::array<quint8, 4> opCount{};         // OpCount of the current site record
    QString curDevIP;                        // CurDevIP
    QString curDevPort;                      // CurDevPort
    int currentPage = 0;                     // current parameter page, 0..5
    bool remoteUnitCreation = false;         // remote-unit creation flag
    QString siteEditorName;                  // site editor: site name box
    QString siteEditorNumber;                // site editor: site number box
    QString selectedNodeText;                // caption of the selected device tree node
    QStringList frequencyChannels;           // CB_Frequency as it stands
    QDateTime now;                           // local time of handling (report rows)
};

// What the handlers ask of the engine. Window effects may be carried out later (after the
// frame's transaction is committed), in the order they were asked for.
class HandlerEffects {
public:
    virtual ~HandlerEffects() = default;

    // ---- answer wait -------------------------------------------------------------------------
    virtual void stopAnswerTimer() = 0;
    virtual void setPendingCommand(PendingCommand kind) = 0;
    virtual void stepProgress() = 0;
    // Closes the progress window and restores the default cursor.
    virtual void closeProgress() = 0;

    // ---- log and messages --------------------------------------------------------------------
    virtual void logLine(const QString &line) = 0;
    virtual void showWarning(const QString &text) = 0;

    // ---- views and panels --------------------------------------------------------------------
    virtual void setChannelSwitchBoxes(quint16 flags) = 0;
    virtual void setDownlinkChannelBoxes(quint16 flags) = 0;
    // Box 0..3: uplink start, downlink start, work bandwidth, channel bandwidth (0x0A18..0x0A1B).
    virtual void setFrequencyBox(int box, const QString &text) = 0;
    virtual void rebuildFrequencyChannelList() = 0;
    virtual void refreshParameterPage(int page, std::optional<quint16> locateCode) = 0;
    virtual void refreshAlarmReportPage() = 0;
    virtual void refreshGrid() = 0;
    // Only asked for units of the current site.
    virtual void setTreeNodeImage(quint8 deviceNumber, bool alarm) = 0;

    // ---- the current site --------------------------------------------------------------------
    // New CurDevIP / CurDevPort of the current site (also shown in the site editor).
    virtual void setCurrentDeviceAddress(const QString &ip) = 0;
    virtual void setCurrentDevicePort(const QString &port) = 0;
    // The answer to a remote-unit initialisation was handled: the engine clears the remote-unit
    // creation flag and, given the new OpCount (the units are stored), opens the site again.
    virtual void remoteUnitsInitialised(const std::optional<std::array<quint8, 4>> &opCount) = 0;

    // ---- the network link's peer table -------------------------------------------------------
    virtual bool peerRegistered(const QString &ip) const = 0;
    virtual void releasePeer(const QString &ip) = 0;
};

// What handling one frame gave.
struct HandlerResult {
    // False when the frame was dropped whole (more objects than a frame may carry).
    bool handled = true;
    // The automatic answer to a report, a raw frame ([0] start flag, header, objects, CRC; no
    // end flag), to be sent once the frame's writes are committed.
    std::optional<QByteArray> autoResponse;
    // A database error that ended the handling of an answer (or failed a statement of a report
    // outside its rows); to be shown after the frame's transaction is settled.
    std::optional<DbError> databaseError;
};

} // namespace rm
