#pragma once
// The station's half of a conversation with simulated units, for tests: frames built with the
// protocol library's own builder (not the simulator's), and a loopback UDP socket that plays the
// station's server.

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QUdpSocket>
#include <cstdint>
#include <memory>

namespace rm::simtest {

using ObjectSpec = QPair<std::uint16_t, QByteArray>;

// Objects laid out with AppendObject.
QByteArray objectList(const QList<ObjectSpec> &objects);

// A command of the station (packet number 1, interaction flag 0x80, response flag 0xFF) as raw
// frame (0x7E, header, objects, CRC).
QByteArray stationCommandRaw(std::uint8_t command, std::uint32_t site, std::uint8_t device,
                             const QList<ObjectSpec> &objects, std::uint8_t linkType = CommNetwork);
// The same on the binary wire (escaped, flags).
QByteArray stationCommandWire(std::uint8_t command, std::uint32_t site, std::uint8_t device,
                              const QList<ObjectSpec> &objects, std::uint8_t linkType = CommNetwork);

// The automatic answer the station writes for a decoded report: the report's header with
// response flag 0, its packet number, the kind object and (kind 1) the alarm objects.
QByteArray stationAutoResponseRaw(const QByteArray &decodedReport, std::uint8_t linkType = CommNetwork);

// The objects of a decoded frame with the header, as the station reads them.
struct ParsedFrame {
    bool found = false;
    FrameHeader header;
    QList<MonitorObject> objects;
    QByteArray decoded;   // owns the bytes the objects' content views point into
};
ParsedFrame parseBinary(const QByteArray &chunk);
ParsedFrame parseDecoded(const QByteArray &decoded);

// A UDP socket on 127.0.0.1 (port 0) standing in for the station's server.
class UdpStation
{
public:
    UdpStation();
    quint16 port() const { return m_socket.localPort(); }
    // Waits (event loop running) up to `timeoutMs` for one datagram; empty on time-out.
    QByteArray receive(int timeoutMs = 5000, QHostAddress *from = nullptr, quint16 *fromPort = nullptr);
    bool hasPending() { return m_socket.hasPendingDatagrams(); }
    void send(const QByteArray &bytes, quint16 toPort);

private:
    QUdpSocket m_socket;
};

} // namespace rm::simtest
