/*
 * Connects one byte channel to the units that share it. Received bytes pass through a frame
 * reader; each complete frame is logged and routed by site and device to the matching unit. Each
 * frame a unit emits may get a corrupted CRC, is turned into the binary wire form and written to
 * the channel. The endpoint becomes parent of the channel and of every added unit.
 */
#include "sim/unit_endpoint.h"

#include "sim/frame_forms.h"

#include "protocol/frame.h"

namespace rm::sim {

UnitEndpoint::UnitEndpoint(ByteChannel *channel, QObject *parent) : QObject(parent), m_channel(channel)
{
    // As the channel's parent, the endpoint destroys it with itself.
    m_channel->setParent(this);
    connect(m_channel, &ByteChannel::received, this, &UnitEndpoint::bytesReceived);
    connect(m_channel, &ByteChannel::eventLine, this, &UnitEndpoint::eventLine);
    connect(m_channel, &ByteChannel::failed, this, &UnitEndpoint::failed);
    connect(m_channel, &ByteChannel::ready, this, &UnitEndpoint::ready);
}

void UnitEndpoint::addUnit(SimUnit *unit)
{
    unit->setParent(this);
    unit->setLinkType(m_channel->linkType());
    m_units.append(unit);
    connect(unit, &SimUnit::eventLine, this, &UnitEndpoint::eventLine);
    connect(unit, &SimUnit::frameOut, this, &UnitEndpoint::sendFrame);
}

SimUnit *UnitEndpoint::unit(std::uint32_t site, std::uint8_t device) const
{
    for (SimUnit *u : m_units) {
        if (u->siteNumber() == site && u->deviceNumber() == device)
            return u;
    }
    return nullptr;
}

void UnitEndpoint::bytesReceived(const QByteArray &bytes)
{
    const QList<ReceivedFrame> frames = m_reader.feed(bytes);
    // A datagram must hold whole frames: leftover bytes, or a datagram with no frame, are logged
    // as garbage, and the reader is reset so no partial frame joins the next datagram.
    if (m_channel->isDatagram()) {
        if (frames.isEmpty() || m_reader.pending() > 0) {
            Q_EMIT eventLine(QStringLiteral("rx-garbage transport=") + m_channel->kind() + QStringLiteral(" hex=")
                             + BytesToHex(bytes));
        }
        m_reader.reset();
    }
    for (const ReceivedFrame &frame : frames)
        route(frame);
}

void UnitEndpoint::route(const ReceivedFrame &frame)
{
    Q_EMIT eventLine(QStringLiteral("rx transport=") + m_channel->kind() + QStringLiteral(" crc=")
                     + (frame.crcOk ? QStringLiteral("ok") : QStringLiteral("bad")) + QStringLiteral(" hex=")
                     + BytesToHex(frame.wire));
    // frameReceived is emitted for every frame, including ones no unit claims.
    Q_EMIT frameReceived(frame);
    const FrameFields fields = fieldsOfFrame(frame.decoded);
    // The first unit with that site and device gets the frame; duplicate units are not detected.
    SimUnit *target = unit(fields.siteNumber, fields.deviceNumber);
    if (!target) {
        Q_EMIT eventLine(QStringLiteral("ignored site=") + siteText(fields.siteNumber) + QStringLiteral(" dev=")
                         + deviceText(fields.deviceNumber) + QStringLiteral(" reason=unknown-unit"));
        return;
    }
    target->handleFrame(frame.decoded, frame.crcOk);
}

void UnitEndpoint::sendFrame(const QByteArray &raw, bool corruptCrc)
{
    QByteArray frame = raw;
    // The last two bytes are the CRC and both are bit-inverted, so 0x12 0x34 becomes 0xED 0xCB;
    // frames under three bytes go out unchanged.
    if (corruptCrc && frame.size() >= 3) {
        frame[frame.size() - 2] = static_cast<char>(~static_cast<std::uint8_t>(frame[frame.size() - 2]));
        frame[frame.size() - 1] = static_cast<char>(~static_cast<std::uint8_t>(frame[frame.size() - 1]));
    }
    // The wire form is built from the already corrupted bytes.
    const QByteArray wire = binaryWireForm(frame);
    Q_EMIT eventLine(QStringLiteral("tx transport=") + m_channel->kind() + QStringLiteral(" hex=") + BytesToHex(wire));
    m_channel->send(wire);
}

} // namespace rm::sim
