#pragma once
// The functions the fuzzers run on every input. The fuzz targets (fuzz/*_fuzzer.cpp) call them
// from LLVMFuzzerTestOneInput; the replay tests (tests/fuzz) call them on every file of
// fuzz/corpus/<target>/ and fuzz/crashes/<target>/, so a finding stays a test once it is fixed.
//
// Each entry takes any bytes (any length, any content), checks the properties it states below
// and returns 0. A broken property aborts the process (fuzz_check.h).

#include <cstddef>
#include <cstdint>

namespace rm::fuzz {

// SearchBinaryFrame on the input as one chunk of the serial or network link. Properties: a Found
// frame has both flags, at least 17 bytes, at most 1024, and a CRC that matches; its log text is
// the hex of a candidate that starts at the chunk's first flag; Failure carries no log text.
int binaryFrameSearchEntry(const std::uint8_t *data, std::size_t size);

// SearchSmsFrame on the input as a modem's read-message response. Properties as above for the
// "!"-framed text form; a response without "+CMGR: " is never seen as one.
int smsFrameSearchEntry(const std::uint8_t *data, std::size_t size);

// The whole receive path: CommEngine::receiveFrame with dispatch to the handlers, on a copy of the
// shipped database (sites 00000001 and 12345678 with remote units), a recording window and link
// port. Input layout:
//   byte 0, bits 0-1  link type: 0 network (3), 1 serial (1), 2 SMS (2), 3 network (3)
//           bits 2-3  pending command: none, query, set, connect-time query
//           bit 4     wrap: the rest is header and objects (offsets 1.. of a raw frame without
//                     CRC); the entry adds the start flag and a matching CRC and sends it as the
//                     link carries it (escaped and flagged, or as SMS text in a "+CMGR" response)
//           bit 5     the engine's CommStyle is the link type (else network)
//   bytes 1..         the chunk (or, wrapped, the frame body); at most 1025 bytes are used, as a
//                     link never hands over more
// Properties: no crash or sanitizer report; the database stays usable (a trivial select works);
// every auto-response sent is a frame whose CRC matches and that carries command code 1.
int receivePathEntry(const std::uint8_t *data, std::size_t size);

} // namespace rm::fuzz
