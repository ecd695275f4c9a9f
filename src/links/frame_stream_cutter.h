#pragma once
// Cuts a TCP byte stream into frames at the 0x7E flags. TCP delivers bytes, not messages: one
// read may hold a piece of a frame, one frame, or several, so each connection keeps its own
// cutter and hands on every run "7E ... 7E" as one chunk.
//
// Rules:
//   - bytes outside a frame (before an opening flag) are dropped;
//   - a run is handed on at its closing flag, which it consumes; the next frame brings its own
//     opening flag, so idle bytes between frames are dropped, not mistaken for a frame;
//   - a run shorter than the shortest frame (17 bytes, flags included) is not handed on, and its
//     closing flag is taken as the opening flag of the next run: a stream joined in the middle of
//     a frame finds the next frame ("... 7E 7E <frame> 7E");
//   - a run that grows past MaxRunBytes without a closing flag is dropped up to the next flag,
//     which then opens the next run. MaxRunBytes is the station's receive buffer (1025 bytes):
//     the receiver takes no more in one call, so a longer run could not be handed on whole (an
//     escaped frame of 1024 decoded bytes could reach 2 x 1022 + 2 bytes on the wire, but such a
//     frame does not fit the receiver either). A connection therefore never holds more than
//     MaxRunBytes.
// The frame's content is not looked at: the receiver checks the CRC.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace rm {

class FrameStreamCutter
{
public:
    static constexpr qsizetype MaxRunBytes = 1025;
    static constexpr qsizetype MinRunBytes = 17;

    // Adds the bytes of one read; returns the runs completed by them, in order.
    QList<QByteArray> feed(QByteArrayView bytes);

    // Bytes of the run in progress (0 when outside a frame).
    qsizetype heldBytes() const { return m_run.size(); }

private:
    QByteArray m_run;        // empty, or an opening flag and what followed it
    bool m_dropping = false; // an oversized run is being dropped up to the next flag
};

} // namespace rm
