#include "sim/frame_stream.h"

#include "sim/frame_forms.h"

#include "protocol/frame.h"

namespace rm::sim {

namespace {

// An unterminated run longer than the largest escaped frame cannot become a frame: drop it so
// that a peer sending garbage cannot grow the buffer without bound.
constexpr qsizetype MaxRunBytes = 2 * MaxFrameBytes + 2;

} // namespace

QList<ReceivedFrame> FrameStreamReader::feed(QByteArrayView bytes)
{
    QList<ReceivedFrame> frames;
    m_buffer.append(bytes.data(), bytes.size());
    const char flag = static_cast<char>(FrameFlag);
    for (;;) {
        const qsizetype start = m_buffer.indexOf(flag);
        if (start < 0) {
            m_buffer.clear();
            break;
        }
        if (start > 0)
            m_buffer.remove(0, start);
        const qsizetype end = m_buffer.indexOf(flag, 1);
        if (end < 0) {
            if (m_buffer.size() > MaxRunBytes)
                m_buffer.clear();
            break;
        }
        if (end + 1 < MinFrameBytes) {
            // Too close to be this frame's end: it is the next frame's start.
            m_buffer.remove(0, end);
            continue;
        }
        ReceivedFrame frame;
        frame.wire = m_buffer.left(end + 1);
        frame.decoded = UnescapeFrame(QByteArrayView(m_buffer).sliced(1, end - 1));
        frame.crcOk = frame.decoded.size() <= MaxFrameBytes && decodedCrcMatches(frame.decoded);
        m_buffer.remove(0, frame.crcOk ? end + 1 : end);
        if (frame.decoded.size() >= MinFrameBytes)
            frames.append(frame);
    }
    return frames;
}

} // namespace rm::sim
