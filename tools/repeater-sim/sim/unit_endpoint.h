#pragma once
// The units behind one medium: a main unit and its remote units share the socket or serial line
// of their site, as in the field. The endpoint turns bytes into frames, hands each frame to the
// unit its header names (site and device number), and writes what the units send in the binary
// wire form.
//
// Ownership: the endpoint owns its channel and its units (QObject children). One thread.

#include "sim/byte_channel.h"
#include "sim/frame_stream.h"
#include "sim/sim_unit.h"

#include <QList>
#include <QObject>

namespace rm::sim {

class UnitEndpoint : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of `channel`.
    explicit UnitEndpoint(ByteChannel *channel, QObject *parent = nullptr);

    // Takes ownership of `unit`; its reports use the channel's link type.
    void addUnit(SimUnit *unit);
    const QList<SimUnit *> &units() const { return m_units; }
    SimUnit *unit(std::uint32_t site, std::uint8_t device) const;
    ByteChannel *channel() const { return m_channel; }

    void open() { m_channel->open(); }

Q_SIGNALS:
    void ready();
    void failed(const QString &text);
    void eventLine(const QString &line);
    // Every frame read from the medium, before routing (for tests that act as the station).
    void frameReceived(const rm::sim::ReceivedFrame &frame);

private:
    void bytesReceived(const QByteArray &bytes);
    void route(const ReceivedFrame &frame);
    void sendFrame(const QByteArray &raw, bool corruptCrc);

    ByteChannel *m_channel;
    FrameStreamReader m_reader;
    QList<SimUnit *> m_units;
};

} // namespace rm::sim
