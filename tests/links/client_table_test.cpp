// The peer table: 100 peers at most, one entry per address, freed entries reused in order, and
// the idle count that frees silent peers.

#include "links/client_table.h"

#include <gtest/gtest.h>

namespace rm {
namespace {

QString address(int n)
{
    return QStringLiteral("10.0.%1.%2").arg(n / 250).arg(n % 250 + 1);
}

TEST(ClientTable, aHundredPeersAreTrackedAndTheNextIsRefused)
{
    ClientTable table;
    for (int i = 0; i < ClientTable::MaxPeers; ++i)
        ASSERT_EQ(table.RegisterPeer(address(i)), ClientTable::Registration::Claimed) << i;
    EXPECT_EQ(table.ClientTop(), 99);
    EXPECT_EQ(table.RegisterPeer(address(100)), ClientTable::Registration::Refused);
    EXPECT_EQ(table.find(address(100)), -1);
    EXPECT_EQ(table.ClientTop(), 99);
    // The tracked peers keep working while the table is full.
    EXPECT_EQ(table.RegisterPeer(address(0)), ClientTable::Registration::Renewed);
    EXPECT_EQ(table.RegisterPeer(address(99)), ClientTable::Registration::Renewed);
    // A freed entry takes the next new peer.
    ASSERT_TRUE(table.ReleasePeer(address(42)));
    EXPECT_EQ(table.RegisterPeer(address(100)), ClientTable::Registration::Claimed);
    EXPECT_EQ(table.find(address(100)), 42);
}

TEST(ClientTable, anAddressHasOneEntry)
{
    ClientTable table;
    EXPECT_EQ(table.RegisterPeer("192.168.1.9"), ClientTable::Registration::Claimed);
    EXPECT_EQ(table.RegisterPeer("192.168.1.9"), ClientTable::Registration::Renewed);
    EXPECT_EQ(table.ClientTop(), 0);
    EXPECT_EQ(table.find("192.168.1.9"), 0);
}

TEST(ClientTable, aSilentPeerIsFreedAndItsEntryReused)
{
    ClientTable table;
    table.RegisterPeer("10.0.0.1");   // A, entry 0
    table.RegisterPeer("10.0.0.2");   // B, entry 1
    constexpr int limit = 30;
    for (int tick = 1; tick <= limit; ++tick) {
        EXPECT_TRUE(table.IdleWatch(limit).isEmpty()) << tick;
        if (tick == limit - 1)
            table.RegisterPeer("10.0.0.2");   // B shows itself
    }
    // The 31st silent tick frees A; B was heard two ticks ago.
    EXPECT_EQ(table.IdleWatch(limit), QStringList{"10.0.0.1"});
    const ClientRecord &freed = table.entry(0);
    EXPECT_FALSE(freed.InUse);
    EXPECT_TRUE(freed.PeerIP.isEmpty());
    EXPECT_EQ(freed.IdleTicks, 0);
    // The idle watch leaves ClientTop alone; B's traffic leaves entry 0 free; C takes it.
    EXPECT_EQ(table.ClientTop(), 1);
    EXPECT_EQ(table.RegisterPeer("10.0.0.2"), ClientTable::Registration::Renewed);
    EXPECT_FALSE(table.entry(0).InUse);
    EXPECT_EQ(table.RegisterPeer("10.0.0.3"), ClientTable::Registration::Claimed);
    EXPECT_EQ(table.find("10.0.0.3"), 0);
}

TEST(ClientTable, releasingTheLastPeerResetsClientTop)
{
    ClientTable table;
    table.RegisterPeer("10.0.0.1");
    table.RegisterPeer("10.0.0.2");
    EXPECT_TRUE(table.ReleasePeer("10.0.0.2"));
    EXPECT_EQ(table.ClientTop(), 1);
    EXPECT_EQ(table.addressesInUse(), QStringList{"10.0.0.1"});
    EXPECT_FALSE(table.ReleasePeer("10.0.0.9"));
    EXPECT_TRUE(table.ReleasePeer("10.0.0.1"));
    EXPECT_EQ(table.ClientTop(), 0);
    EXPECT_FALSE(table.anyInUse());
    EXPECT_TRUE(table.addressesInUse().isEmpty());
}

TEST(ClientTable, freeAllKeepsClientTop)
{
    ClientTable table;
    for (int i = 0; i < 5; ++i)
        table.RegisterPeer(address(i));
    table.freeAll();
    EXPECT_FALSE(table.anyInUse());
    EXPECT_EQ(table.ClientTop(), 4);
    EXPECT_EQ(table.RegisterPeer(address(7)), ClientTable::Registration::Claimed);
    EXPECT_EQ(table.find(address(7)), 0);
}

} // namespace
} // namespace rm
