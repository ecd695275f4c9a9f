/*
 * Tracks network peers in a fixed array of records, of which only indices 0 to m_clientTop are
 * ever scanned. Lookup is a linear scan for the first entry in use with a matching address.
 * Registering renews a known address, reuses the lowest free entry, or extends the top. Releasing
 * and the idle watch free entries in place; the top falls back to 0 only when a release leaves
 * nothing in use.
 */
#include "links/client_table.h"

namespace rm {

ClientTable::Registration ClientTable::RegisterPeer(const QString &ip, QTcpSocket *connection)
{
    const int existing = find(ip);
    // A known address only restarts its idle count; its connection is replaced only by a non-null
    // one, and only when the held one is gone or not connected.
    if (existing >= 0) {
        ClientRecord &record = m_entries[static_cast<std::size_t>(existing)];
        record.IdleTicks = 0;
        // An entry whose connection has gone (the unit reconnected) follows the live one.
        if (connection && (!record.Connection || record.Connection->state() != QAbstractSocket::ConnectedState))
            record.Connection = connection;
        return Registration::Renewed;
    }
    // Gaps below the top are filled first: with entries 0 to 5 taken and 3 freed, a new peer takes
    // 3 and the top stays at 5.
    for (int i = 0; i <= m_clientTop; ++i) {
        if (!m_entries[static_cast<std::size_t>(i)].InUse) {
            claim(i, ip, connection);
            return Registration::Claimed;
        }
    }
    // With the top at 99, 99 + 1 >= 100 refuses, so index 100 is never claimed.
    if (m_clientTop + 1 >= MaxPeers)
        return Registration::Refused;
    ++m_clientTop;
    claim(m_clientTop, ip, connection);
    return Registration::Claimed;
}

bool ClientTable::ReleasePeer(const QString &ip)
{
    const int index = find(ip);
    if (index >= 0)
        free(index);
    // Runs even when nothing was found; while any entry stays in use, gaps remain below an
    // unchanged top.
    if (!anyInUse())
        m_clientTop = 0;
    return index >= 0;
}

QStringList ClientTable::IdleWatch(int idleTickLimit)
{
    QStringList released;
    for (int i = 0; i <= m_clientTop; ++i) {
        ClientRecord &record = m_entries[static_cast<std::size_t>(i)];
        if (!record.InUse)
            continue;
        // The count rises before the comparison: with a limit of 3, an entry that gets no renewal
        // is freed on the fourth call.
        ++record.IdleTicks;
        if (record.IdleTicks > idleTickLimit) {
            released.append(record.PeerIP);
            free(i);
        }
    }
    return released;
}

void ClientTable::freeAll()
{
    for (int i = 0; i <= m_clientTop; ++i)
        free(i);
}

int ClientTable::find(const QString &ip) const
{
    for (int i = 0; i <= m_clientTop; ++i) {
        const ClientRecord &record = m_entries[static_cast<std::size_t>(i)];
        if (record.InUse && record.PeerIP == ip)
            return i;
    }
    return -1;
}

QStringList ClientTable::addressesInUse() const
{
    QStringList addresses;
    for (int i = 0; i <= m_clientTop && i < Entries; ++i) {
        const ClientRecord &peer = m_entries.at(static_cast<std::size_t>(i));
        if (peer.InUse)
            addresses.append(peer.PeerIP);
    }
    return addresses;
}

bool ClientTable::anyInUse() const
{
    for (int i = 0; i <= m_clientTop; ++i) {
        if (m_entries[static_cast<std::size_t>(i)].InUse)
            return true;
    }
    return false;
}

void ClientTable::setConnection(const QString &ip, QTcpSocket *connection)
{
    const int index = find(ip);
    if (index >= 0)
        m_entries[static_cast<std::size_t>(index)].Connection = connection;
}

void ClientTable::claim(int index, const QString &ip, QTcpSocket *connection)
{
    ClientRecord &record = m_entries[static_cast<std::size_t>(index)];
    record.Connection = connection;
    record.PeerIP = ip;
    record.InUse = true;
    record.IdleTicks = 0;
}

void ClientTable::free(int index)
{
    ClientRecord &record = m_entries[static_cast<std::size_t>(index)];
    record.Connection = nullptr;
    record.PeerIP.clear();
    record.InUse = false;
    record.IdleTicks = 0;
}

} // namespace rm
