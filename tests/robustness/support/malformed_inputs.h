#pragma once
// The malformed input a station must shrug off, as a list of byte strings (datagrams on UDP,
// writes on TCP). Deterministic: the same seed gives the same list.
//
//   - random bytes of every length from 0 to 1,100;
//   - flags at both ends with random bytes between, every length from 2 to 1,100;
//   - frames with a valid CRC whose objects are malformed: object lengths 0, 1 and 255, a last
//     object running past the CRC, alarm reports with no alarm object, with more than 233, with
//     a length byte pointing past the end; answers with such objects, with error flags, a header
//     with nothing after it; naming a site no unit is stored for and a stored site;
//   - a valid report cut after every length, alone and with a closing flag added;
//   - escapes at the edges (a lone 0x5E before the closing flag, escape pairs of every kind).

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace rm::test {

// `junkSite`: a stored site the junk frames with a valid CRC name (besides a site of no unit);
// the test keeps its own reports on another site, so that the junk leaves its rows alone.
QList<QByteArray> malformedInputs(std::uint32_t junkSite, std::uint32_t seed);

} // namespace rm::test
