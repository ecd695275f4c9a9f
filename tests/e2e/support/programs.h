#pragma once
// The programs the end-to-end tests run, from the build's bin/ folder.

#include <QString>
#include <QStringList>

namespace rm::test {

inline QString stationProgram()
{
    return QStringLiteral(RM_BIN_DIR "/repeater-monitor");
}

inline QString simProgram()
{
    return QStringLiteral(RM_BIN_DIR "/repeater-sim");
}

// The arguments of a headless station on `dataDir` with `link`; the test-only options shorten
// the protocol's waits by `divisor`.
inline QStringList headlessArguments(const QString &dataDir, const QString &link, int divisor)
{
    return {QStringLiteral("--headless"),
            QStringLiteral("--link"),
            link,
            QStringLiteral("--data-dir"),
            dataDir,
            QStringLiteral("--test-timer-divisor"),
            QString::number(divisor)};
}

} // namespace rm::test
