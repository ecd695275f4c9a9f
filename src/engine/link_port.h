#pragma once
// What the engine asks of the links. The engine owns the answer timer, the link and answer-wait
// state, the logging of sent frames and every database write; the links move bytes, run their
// medium's own dialogue and timers, and report through signals that an adapter connects to the
// engine's slots. The adapter implements this port over the real serial, SMS modem and network
// links; tests implement it by recording.
//
// Thread: every call is made on the GUI thread, from inside an engine operation. A call may run
// a bounded local event loop of the link's own (the SMS send waits for the modem's prompt), so
// other link events, and with them a nested ReceiveFrame, may run before it returns.
//
// Bytes are handed over as views valid only for the call; the port copies what it keeps.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

namespace rm {

// The network protocol chosen in the link configuration ("UDP" or "TCP").
enum class NetProtocol { Udp, Tcp };

class LinkPort {
public:
    virtual ~LinkPort() = default;

    // ---- serial line (RS232 link, and the modem's line) -------------------------------------

    // Whether the serial port is open (SerialOpen).
    virtual bool serialIsOpen() const = 0;

    // Writes `bytes` one byte per write call, in order, stopping at the first byte the port does
    // not accept; returns how many bytes were accepted (0..bytes.size()).
    virtual qsizetype writeSerial(QByteArrayView bytes) = 0;

    // ---- SMS modem ---------------------------------------------------------------------------

    // Sends one short message: "AT+CMGS=" with `destination` in double quotes, waits for the
    // prompt, writes `smsText` (the "!"-framed hexadecimal text form of one frame part) and the
    // Ctrl-Z, then the modem's "OK" is awaited by the link's own tick timer (SmsAwaitingOk,
    // WaitLimit). The destination is checked there (an optional "+" and digits, at most 20
    // characters); a bad number is refused with a message and nothing reaches the modem.
    // Returns false for "Send failed" (refused number or a write the port did not take): the
    // caller then awaits no answer.
    virtual bool sendSmsMessage(const QString &destination, QByteArrayView smsText) = 0;

    // A message was handed to the modem and its "OK" is still awaited.
    virtual bool smsAwaitingOk() const = 0;

    // Marks the message about to be sent as the last part of a split frame (LastSmsPart).
    virtual void setLastSmsPart(bool last) = 0;

    // Writes "AT+CMGD=1,3\r\n"; true when every byte was accepted.
    virtual bool sendModemDeleteRead() = 0;

    // ---- network server ----------------------------------------------------------------------

    // The protocol of the link configuration as it stands (read at the moment of need).
    virtual NetProtocol netProtocol() const = 0;

    // The "GPRS Remote" style is chosen (else "Ethernet"); decides the texts
    // "GPRS not connected" / "Ethernet not connected".
    virtual bool gprsStyle() const = 0;

    // A peer has shown itself since the last release of all peers (NetConnected).
    virtual bool netConnected() const = 0;

    // Sends one escaped frame (flags included) to a peer: on UDP a datagram to ip:port, which
    // always counts as sent (true); on TCP through the connection from ip:port when there is one
    // (port 0: any tracked connection of the peer at `ip`), true when a connection took the bytes.
    virtual bool sendNetwork(QByteArrayView wire, const QString &ip, quint16 port) = 0;

    // Sender of the last datagram (LastUdpPeer).
    virtual QString lastUdpPeerIp() const = 0;
    virtual quint16 lastUdpPeerPort() const = 0;

    // The peer table (ClientTable): whether an entry in use holds `ip`, and freeing that entry
    // (used when a set moves the current site to another address).
    virtual bool peerRegistered(const QString &ip) const = 0;
    virtual void releasePeer(const QString &ip) = 0;
};

} // namespace rm
