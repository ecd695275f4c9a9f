// The engine's memory kept for reuse: blocks of every size class and beyond, moved by realloc,
// freed on another thread than the one that took them, and the engine itself running on these
// methods in this process (installed before it starts, as the station does, here even in builds
// with the address sanitizer, which the station leaves on the C library).

#include "support/store_fixture.h"

#include "store/engine_memory.h"
#include "store/transaction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace rm::test {
namespace {

const sqlite3_mem_methods &m = engineMemoryMethods();
const bool g_installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &engineMemoryMethods()) == SQLITE_OK;

TEST(EngineMemoryTest, blocksHoldWhatWasAskedAndReportTheirSize)
{
    ASSERT_EQ(m.xInit(m.pAppData), SQLITE_OK);
    for (const int asked : {1, 8, 16, 17, 255, 256, 257, 1000, 1024, 1025, 4095, 4096, 4097, 70000}) {
        const int rounded = m.xRoundup(asked);
        EXPECT_GE(rounded, asked) << asked;
        void *block = m.xMalloc(asked);
        ASSERT_NE(block, nullptr) << asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << asked;
        EXPECT_EQ(m.xSize(block), m.xRoundup(asked)) << asked;
        std::memset(block, 0x5A, std::size_t(m.xSize(block))); // all of it is the caller's
        m.xFree(block);
    }
    m.xFree(nullptr);
}

TEST(EngineMemoryTest, reallocKeepsTheContentsAcrossSizes)
{
    std::vector<unsigned char> expected;
    void *block = m.xMalloc(10);
    for (int i = 0; i < 10; ++i) {
        static_cast<unsigned char *>(block)[i] = static_cast<unsigned char>(i);
        expected.push_back(static_cast<unsigned char>(i));
    }
    // Up through the classes into a large block, and back down.
    for (const int size : {12, 300, 2000, 9000, 50000, 700, 10}) {
        block = m.xRealloc(block, m.xRoundup(size));
        ASSERT_NE(block, nullptr) << size;
        const auto kept = std::min<std::size_t>(expected.size(), std::size_t(size));
        EXPECT_EQ(std::memcmp(block, expected.data(), kept), 0) << size;
        expected.resize(kept);
        for (std::size_t i = kept; i < std::size_t(size); ++i) {
            static_cast<unsigned char *>(block)[i] = static_cast<unsigned char>(i * 7);
            expected.push_back(static_cast<unsigned char>(i * 7));
        }
    }
    m.xFree(block);
}

TEST(EngineMemoryTest, aFreedBlockIsTakenAgainAndBlocksMoveBetweenThreads)
{
    void *first = m.xMalloc(100);
    m.xFree(first);
    void *again = m.xMalloc(100);
    EXPECT_EQ(again, first) << "the freed block is reused";

    // Taken here, freed on a thread that then ends (its lists go back to the C library), and
    // taken there, freed here; more than a thread keeps, so that some go to the C library at once.
    std::vector<void *> here(600);
    for (void *&block : here)
        block = m.xMalloc(64);
    std::vector<void *> there(600);
    std::thread other([&] {
        for (void *block : here)
            m.xFree(block);
        for (void *&block : there)
            block = m.xMalloc(200);
    });
    other.join();
    for (void *block : there)
        m.xFree(block);
    m.xFree(again);
}

using EngineMemoryDatabaseTest = StoreTest;

TEST_F(EngineMemoryDatabaseTest, theEngineRunsOnTheseMethods)
{
    ASSERT_TRUE(g_installed) << "set before the engine started";
    // A batch of savepoints with rows large and small, one rolled back, then the whole file checked.
    ASSERT_TRUE(db().exec(QStringLiteral("create table Blocks (k integer, x blob)")).ok());
    for (int round = 0; round < 3; ++round) {
        Transaction batch(db());
        for (int frame = 0; frame < 20; ++frame) {
            Transaction scope(db());
            for (int row = 0; row < 10; ++row) {
                ASSERT_TRUE(db().exec(QStringLiteral("insert into Blocks values (?, randomblob(?))"),
                                      {round * 1000 + frame * 10 + row, (row % 3) * 3000 + 10})
                                .ok());
            }
            if (frame % 5 == 4)
                scope.rollback();
            else
                ASSERT_FALSE(scope.commit());
        }
        ASSERT_FALSE(batch.commit());
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Blocks")).toInt(), 3 * 16 * 10);
    EXPECT_EQ(scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
}

} // namespace
} // namespace rm::test
