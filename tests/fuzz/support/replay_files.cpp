/*
 * Finds a fuzz target's kept inputs under the source tree, runs a fuzz entry on each file's bytes,
 * and turns file names into test names. replayFiles gives the list that the replay tests loop over
 * or instantiate from. replay runs one file and expects the entry to return 0. testNameOf names
 * each parameterized case.
 */
#include "replay_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace rm::test {

std::vector<ReplayFile> replayFiles(const char *folder, const char *target)
{
    const QDir dir(QStringLiteral(RM_SOURCE_DIR "/fuzz/%1/%2").arg(QLatin1String(folder), QLatin1String(target)));
    std::vector<ReplayFile> files;
    // Hidden files are listed too. A folder that does not exist gives an empty list, not an error.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        files.push_back({info.fileName().toStdString(), info.absoluteFilePath().toStdString()});
    return files;
}

void replay(FuzzEntry entry, const ReplayFile &file)
{
    QFile in(QString::fromStdString(file.path));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.path;
    const QByteArray bytes = in.readAll();
    // The name is written and flushed before the entry runs, so it is already on standard error if
    // the entry aborts the process.
    std::fprintf(stderr, "replaying %s (%lld bytes)\n", file.path.c_str(), static_cast<long long>(bytes.size()));
    std::fflush(stderr);
    EXPECT_EQ(entry(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())), 0);
}

std::string testNameOf(const ReplayFile &file)
{
    std::string name;
    for (const char c : file.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace rm::test
