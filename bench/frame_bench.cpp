// Frame codec and search speed: a frame built, escaped and found again, with 64 and 1,000 bytes
// of objects, and the parts of that path on their own. Target: the 64-byte frame's round trip
// under 1 microsecond in a Release build.

#include "protocol/frame.h"
#include "protocol/frame_search.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// `bytes` bytes of objects of 4 to 23 bytes with random content (0x7E and 0x5E turn up as
// often as any other byte, so a few get escaped).
QByteArray objectsOf(int bytes)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> width(1, 20);
    QByteArray objects;
    while (objects.size() < bytes) {
        const int left = bytes - int(objects.size());
        int w = left - 3 <= 20 ? left - 3 : std::min(width(rng), left - 3 - 4);
        QByteArray content;
        for (int k = 0; k < w; ++k)
            content.append(static_cast<char>(byte(rng)));
        rm::AppendObject(objects, static_cast<std::uint16_t>(0x0A00 + byte(rng)), content);
    }
    return objects;
}

// One iteration is one frame: the Time column is the time per frame.
void setFrames(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations());
}

void BM_BuildEscapeSearch(benchmark::State &state)
{
    const QByteArray objects = objectsOf(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray raw = rm::BuildRawFrame(rm::CmdSet, rm::CommNetwork, 0x12345678, 0, 0, objects);
        const QByteArray wire = rm::EscapeFrame(raw, raw.size() - 1);
        const rm::SearchResult found = rm::SearchBinaryFrame(wire);
        if (found.outcome != rm::SearchOutcome::Found || found.frame.size() != raw.size() + 1)
            state.SkipWithError("frame not found again");
        benchmark::DoNotOptimize(found);
    }
    setFrames(state);
}
BENCHMARK(BM_BuildEscapeSearch)->Arg(64)->Arg(1000);

void BM_Build(benchmark::State &state)
{
    const QByteArray objects = objectsOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::BuildRawFrame(rm::CmdSet, rm::CommNetwork, 0x12345678, 0, 0, objects));
    setFrames(state);
}
BENCHMARK(BM_Build)->Arg(64)->Arg(1000);

void BM_Escape(benchmark::State &state)
{
    const QByteArray raw =
        rm::BuildRawFrame(rm::CmdSet, rm::CommNetwork, 0x12345678, 0, 0, objectsOf(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::EscapeFrame(raw, raw.size() - 1));
    setFrames(state);
}
BENCHMARK(BM_Escape)->Arg(64)->Arg(1000);

void BM_SearchBinary(benchmark::State &state)
{
    const QByteArray raw =
        rm::BuildRawFrame(rm::CmdSet, rm::CommNetwork, 0x12345678, 0, 0, objectsOf(int(state.range(0))));
    const QByteArray wire = rm::EscapeFrame(raw, raw.size() - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::SearchBinaryFrame(wire));
    setFrames(state);
}
BENCHMARK(BM_SearchBinary)->Arg(64)->Arg(1000);

// The worst chunk for the search: 1025 flags, a thousand candidates of one start flag.
void BM_SearchBinaryAllFlags(benchmark::State &state)
{
    const QByteArray flags(1025, '\x7E');
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::SearchBinaryFrame(flags));
    setFrames(state);
}
BENCHMARK(BM_SearchBinaryAllFlags);

void BM_SmsTextAndSearch(benchmark::State &state)
{
    const QByteArray raw =
        rm::BuildRawFrame(rm::CmdSet, rm::CommSms, 0x12345678, 0, 0, objectsOf(int(state.range(0))));
    const QByteArray head = "\r\n+CMGR: \"REC UNREAD\",\"+8613912345678\",,\"24/05/01,10:00:00+32\"\r\n";
    for (auto _ : state) {
        const QByteArray response = head + rm::SmsTextForm(raw, raw.size() + 1) + "\r\n\r\nOK\r\n";
        benchmark::DoNotOptimize(rm::SearchSmsFrame(response));
    }
    setFrames(state);
}
BENCHMARK(BM_SmsTextAndSearch)->Arg(54)->Arg(1000);

void BM_SplitSms(benchmark::State &state)
{
    const QByteArray objects = objectsOf(int(state.range(0)));
    const QByteArray raw = rm::BuildRawFrame(rm::CmdSet, rm::CommSms, 0x12345678, 0, 0, objects);
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::SplitSmsParts(raw, 13 + objects.size()));
    setFrames(state);
}
BENCHMARK(BM_SplitSms)->Arg(64)->Arg(1000);

void BM_Crc(benchmark::State &state)
{
    const QByteArray bytes = objectsOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rm::FrameCrc16(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Crc)->Arg(64)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
