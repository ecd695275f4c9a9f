#pragma once
// ClientTable: the peers of the network server, one entry per IP address (two units behind one
// address share an entry). At most 100 peers are tracked: entries 0 to 99 are taken in order,
// ClientTop being the highest index taken so far; a freed entry is reused by the next new peer.
//
// Plain data, no sockets of its own: a TCP peer's entry points at its connection, which the
// network link owns (a QPointer, so a connection destroyed elsewhere is never dereferenced).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <array>

namespace rm {

struct ClientRecord {
    QPointer<QTcpSocket> Connection;   // the peer's TCP connection; null for a UDP peer
    QString Spare;                     // kept in the record; nothing reads or writes it
    QString PeerIP;                    // dotted form; empty when free
    bool InUse = false;
    int IdleTicks = 0;                 // Timer3 ticks since the peer last showed traffic
};

class ClientTable
{
public:
    static constexpr int MaxPeers = 100;
    static constexpr int Entries = MaxPeers + 1;   // indices 0..100; 100 is never taken

    enum class Registration {
        Renewed,   // the address already had an entry: its IdleTicks restarted
        Claimed,   // a free or new entry now holds the address
        Refused,   // 100 peers are tracked already
    };

    // RegisterPeer: an entry in use for `ip` has its IdleTicks set to 0 (and takes `connection`
    // when its own connection is gone); otherwise the first free entry among 0..ClientTop, or a
    // new entry ClientTop + 1 while that is below 100, is claimed.
    Registration RegisterPeer(const QString &ip, QTcpSocket *connection = nullptr);

    // ReleasePeer: frees the first entry in use for `ip`; true when one was freed. When no entry
    // is left in use, ClientTop returns to 0.
    bool ReleasePeer(const QString &ip);

    // IdleWatch: every entry in use counts one tick; those whose count is then above
    // `idleTickLimit` are freed and their addresses returned in entry order. ClientTop is not
    // changed.
    QStringList IdleWatch(int idleTickLimit);

    // Frees entries 0..ClientTop (a server stop); ClientTop keeps its value.
    void freeAll();

    // The entry in use for `ip`, or -1.
    int find(const QString &ip) const;
    bool anyInUse() const;
    // The addresses of the entries in use, in entry order.
    QStringList addressesInUse() const;
    int ClientTop() const { return m_clientTop; }
    const ClientRecord &entry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    // Points the entry of `ip` at `connection` (a second connection of the same address taking
    // over from a closed one). No effect when `ip` has no entry.
    void setConnection(const QString &ip, QTcpSocket *connection);

private:
    void claim(int index, const QString &ip, QTcpSocket *connection);
    void free(int index);

    std::array<ClientRecord, Entries> m_entries{};
    int m_clientTop = 0;
};

} // namespace rm
