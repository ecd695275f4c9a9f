#include "links/frame_stream_cutter.h"

#include "protocol/frame.h"

namespace rm {

QList<QByteArray> FrameStreamCutter::feed(QByteArrayView bytes)
{
    static constexpr char Flag = static_cast<char>(FrameFlag);
    QList<QByteArray> runs;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype flag = bytes.indexOf(Flag, pos);
        if (m_dropping || m_run.isEmpty()) {
            // Outside a frame: everything up to the next flag goes; that flag opens a run.
            if (flag < 0)
                return runs;
            m_dropping = false;
            m_run = QByteArray(1, Flag);
            pos = flag + 1;
            continue;
        }
        const qsizetype end = flag < 0 ? bytes.size() : flag;
        const qsizetype segment = end - pos;
        // The closing flag must still fit, whether it came in this read or is yet to come.
        if (m_run.size() + segment + 1 > MaxRunBytes) {
            m_run.clear();
            if (flag < 0) {
                m_dropping = true;
                return runs;
            }
            m_run = QByteArray(1, Flag);
            pos = flag + 1;
            continue;
        }
        m_run.append(bytes.sliced(pos, segment));
        if (flag < 0)
            return runs;
        m_run.append(Flag);
        pos = flag + 1;
        if (m_run.size() >= MinRunBytes) {
            runs.append(std::exchange(m_run, {}));
        } else {
            // Too short for a frame: its closing flag may be the next frame's opening flag.
            m_run = QByteArray(1, Flag);
        }
    }
    return runs;
}

} // namespace rm
