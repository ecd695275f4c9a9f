// The receive_path fuzz target's kept inputs, replayed through the entry the fuzzer runs: the whole
// seed corpus in one test, and every crashing input found so far as a test of its own.

#include "support/replay_files.h"
#include "testkit/qt_app.h"

#include <gtest/gtest.h>

namespace {

using rm::test::ReplayFile;

TEST(ReceivePathReplay, seedCorpus_keepsEveryProperty)
{
    rm::test::ensureCoreApp();
    const auto files = rm::test::replayFiles("corpus", "receive_path");
    ASSERT_FALSE(files.empty()) << "fuzz/corpus/receive_path holds no seed";
    for (const ReplayFile &file : files) {
        SCOPED_TRACE(file.name);
        rm::test::replay(&rm::fuzz::receivePathEntry, file);
    }
}

class ReceivePathCrash : public ::testing::TestWithParam<ReplayFile> {};

TEST_P(ReceivePathCrash, foundInput_isHandled)
{
    rm::test::ensureCoreApp();
    rm::test::replay(&rm::fuzz::receivePathEntry, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Crashes, ReceivePathCrash,
                         ::testing::ValuesIn(rm::test::replayFiles("crashes", "receive_path")),
                         [](const auto &testParam) { return rm::test::testNameOf(testParam.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReceivePathCrash);

} // namespace
