// libFuzzer target sms_search: see smsFrameSearchEntry in entries/fuzz_entries.h.

#include "entries/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return rm::fuzz::smsFrameSearchEntry(data, size);
}
