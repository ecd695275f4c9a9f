#pragma once
// The link and answer-wait state the engine owns. Plain data: the engine writes it, the windows
// and the adapter read it through CommEngine::state() and change the few parts they own through
// the engine's setters (the link choice, the current site's address).
//
// Thread: GUI thread only. Nothing is locked; the only re-entrancy comes from the bounded waits
// (PumpWait, the SMS send), during which frames and timers may change this state.

#include "protocol/frame.h"
#include "store/handlers/pending_command.h"

#include <QString>
#include <cstdint>

namespace rm {

struct EngineState {
    // The active link; also the link type byte of every frame the station sends.
    rm::CommStyle CommStyle = CommNetwork;

    // Set by the command buttons (and by the connect-time query itself), reset when an answer,
    // a rejected answer or the answer time-out ends the wait.
    PendingCommand pending = PendingCommand::None;

    // Set while the automatic answer to a report is being sent: the send paths then log
    // " Alarm autoResponse:", start no answer wait and clear it.
    bool autoResponse = false;

    // Answer wait of the serial and network links (Timer1 counts AnswerTicks). On the SMS link
    // the modem link's own tick timer watches the message's "OK".
    bool AnswerPending = false;
    int AnswerTicks = 0;

    // Header of the last valid frame received.
    std::uint32_t LastFrameSiteNumber = 0;
    std::uint8_t LastFrameDeviceNumber = 0;
    std::uint16_t LastFramePacketNumber = 0;

    // Address of the current site (set by the site map selection, updated when the site is
    // heard on the network or its address is set) and of the peer whose frame arrived last.
    QString CurDevIP;
    QString CurDevPort;
    QString CurDevTel;    // destination of short messages: DevTel of the current site
    QString LastPeerIP;
    // Remote port of the last network frame: on TCP it tells apart several connections from one
    // address (units behind one gateway), so an answer goes back on the connection it came from.
    quint16 LastPeerPort = 0;

    // SMS reading: the sender of the message being decoded, and whether the delete-read-messages
    // command was sent for it (the modem's next "OK" belongs to that command).
    QString SmsSenderNumber;
    bool SmsDeleteDone = false;
};

} // namespace rm
