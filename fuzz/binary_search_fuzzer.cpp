// libFuzzer target binary_search: see binaryFrameSearchEntry in entries/fuzz_entries.h.

#include "entries/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return rm::fuzz::binaryFrameSearchEntry(data, size);
}
