#pragma once
// Cuts binary frames out of a byte stream (TCP, serial line) or out of single datagrams.
//
// A frame is a run from a 0x7E flag to the next 0x7E at least 17 bytes on. Adjacent or close
// flags are taken as the start of the next frame. A candidate whose CRC does not match is still
// handed out (with crcOk false) so that the caller can report it; its closing flag is then kept
// as a possible start flag, because garbage before a real frame looks the same.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace rm::sim {

struct ReceivedFrame {
    QByteArray wire;      // as received, flags included
    QByteArray decoded;   // unescaped, 0x7E at both ends
    bool crcOk = false;
};

class FrameStreamReader
{
public:
    // Appends bytes and returns the frames completed by them, in order.
    QList<ReceivedFrame> feed(QByteArrayView bytes);
    // Forgets a partial frame (datagram boundaries: a frame never spans two datagrams).
    void reset() { m_buffer.clear(); }
    qsizetype pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

} // namespace rm::sim
