#pragma once
// The inputs a fuzz target keeps in the repository: its seed corpus (fuzz/corpus/<target>/) and
// every input that once broke it (fuzz/crashes/<target>/). Replayed as ordinary tests so that a
// fixed finding stays fixed.

#include "../../../fuzz/entries/fuzz_entries.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace rm::test {

using FuzzEntry = int (*)(const std::uint8_t *, std::size_t);

struct ReplayFile {
    std::string name;    // file name, for the test's name and messages
    std::string path;    // absolute path
};

// The files of fuzz/<folder>/<target>/, sorted by name; none when the folder does not exist.
std::vector<ReplayFile> replayFiles(const char *folder, const char *target);

// Reads `file` and runs `entry` on its bytes. A broken property aborts the test program with the
// entry's message on standard error; the file's name is written there first.
void replay(FuzzEntry entry, const ReplayFile &file);

// A test name made of the file name's letters and digits ("bad_crc.bin" -> "bad_crc_bin").
std::string testNameOf(const ReplayFile &file);

} // namespace rm::test
