#pragma once
// A property the fuzz entries hold their subject to. A broken property is a finding: it is
// printed with the place that checks it and the process aborts, so that the fuzzer keeps the
// input and the replay test fails on it.

#include <cstdio>
#include <cstdlib>

namespace rm::fuzz {

[[noreturn]] inline void fuzzCheckFailed(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: fuzz property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

} // namespace rm::fuzz

#define RM_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::rm::fuzz::fuzzCheckFailed(#condition, __FILE__, __LINE__);                           \
    } while (false)
