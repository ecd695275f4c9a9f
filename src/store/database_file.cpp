/*
 * Tells whether the file at a path can be opened as this station's database, reading only its
 * first 100 bytes: the SQLite header, the application id and the schema version. It gives a reason
 * fit to be shown when it cannot, and std::nullopt when it can.
 */
#include "store/database_file.h"

#include "store/store_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rm {

namespace {

constexpr int HeaderBytes = 100;
constexpr int UserVersionOffset = 60;   // 4 bytes, most significant first
constexpr int ApplicationIdOffset = 68; // 4 bytes, most significant first

// The cast to unsigned makes a byte such as 0xFF count as 255 rather than be sign-extended; bytes
// 00 00 01 02 give 258.
std::uint32_t bigEndian32(const QByteArray &bytes, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

} // namespace

std::optional<QString> checkDatabaseFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The database file %1 does not exist.").arg(shown);
    if (!info.isFile())
        return QStringLiteral("The database path %1 is not a file.").arg(shown);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The database file %1 cannot be read: %2").arg(shown, file.errorString());
    const QByteArray header = file.read(HeaderBytes);
    // A file shorter than the header is refused here, before any offset beyond its end is read.
    if (header.size() < HeaderBytes || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return QStringLiteral("The file %1 is not a database.").arg(shown);

    // The application id is checked first, so a foreign database is named as such, not by its
    // version.
    if (bigEndian32(header, ApplicationIdOffset) != DatabaseApplicationId)
        return QStringLiteral("The file %1 is not a database of this station.").arg(shown);
    const std::uint32_t version = bigEndian32(header, UserVersionOffset);
    // Only an exact match passes: an older version is refused as well as a newer one.
    if (version != SchemaVersion) {
        return QStringLiteral("The database %1 has schema version %2; this program reads version %3.")
            .arg(shown)
            .arg(version)
            .arg(SchemaVersion);
    }
    return std::nullopt;
}

} // namespace rm
