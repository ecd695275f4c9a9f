#pragma once
// Real escaped frames for the link tests, built with the frame codec.

#include "protocol/frame.h"

#include <QByteArray>

namespace rm::test {

// A query of object 0x0A02 to `site` on the network link, escaped and flagged; `content`
// lands in the object (0x7E or 0x5E there are escaped on the wire).
inline QByteArray WireFrame(quint32 site = 0x12345678, char content = 0x00)
{
    QByteArray objects;
    AppendObject(objects, 0x0A02, QByteArray(1, content));
    const QByteArray raw = BuildRawFrame(CmdQuery, CommNetwork, site, 0, 0, objects);
    return EscapeFrame(raw, raw.size() - 1);
}

} // namespace rm::test
