// The binary_search fuzz target's kept inputs, replayed through the entry the fuzzer runs: the whole
// seed corpus in one test, and every crashing input found so far as a test of its own.

#include "support/replay_files.h"

#include <gtest/gtest.h>

namespace {

using rm::test::ReplayFile;

TEST(BinarySearchReplay, seedCorpus_keepsEveryProperty)
{
    const auto files = rm::test::replayFiles("corpus", "binary_search");
    ASSERT_FALSE(files.empty()) << "fuzz/corpus/binary_search holds no seed";
    for (const ReplayFile &file : files) {
        SCOPED_TRACE(file.name);
        rm::test::replay(&rm::fuzz::binaryFrameSearchEntry, file);
    }
}

class BinarySearchCrash : public ::testing::TestWithParam<ReplayFile> {};

TEST_P(BinarySearchCrash, foundInput_isHandled)
{
    rm::test::replay(&rm::fuzz::binaryFrameSearchEntry, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Crashes, BinarySearchCrash,
                         ::testing::ValuesIn(rm::test::replayFiles("crashes", "binary_search")),
                         [](const auto &testParam) { return rm::test::testNameOf(testParam.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BinarySearchCrash);

} // namespace
