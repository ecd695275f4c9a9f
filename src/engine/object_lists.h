#pragma once
// The object lists of the parameter query and the parameter set, built from the selected
// parameter rows of the current page (Tab_DevParam rows, in ParamCode order).
//
// Object layout: [0] length 3 + content width, [1..2] code low byte first, content. Multi-byte
// contents are little-endian.

#include "store/db_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace rm {

class Database;

// Object contents of two and four bytes, low byte first (a four-byte value is cut to 32 bits).
QByteArray littleEndian16(quint16 value);
QByteArray littleEndian32(std::int64_t value);

// Query list: one object per row with zeroed content of the width its data type gives (4 for
// 0x0A10), skipping write-only rows and codes shorter than 2 characters; on the "Alarm Status"
// page each status object 0x03xx is followed by its alarm enable object 0x02xx. Raises
// CodecError for a code text that is not hexadecimal.
QByteArray buildQueryList(const Rows &rows, bool alarmStatusPage);

// Outcome of the set list; the numbers are those the set command's messages are keyed by.
enum class SetListResult : int {
    Built = 1,
    NothingSelected = 0,      // no row, or a row without a value to set
    OutOfRange = -1,
    SiteNumberExists = -2,
    IpAddressExists = -3,
    ReadOnlyParameter = -4,
    DatabaseError = -5,       // a lookup failed; `error` holds it
};

// What the set list reads besides the rows.
struct SetListInputs {
    bool engineeringMode = false;     // read-only rows may be set
    QString currentSiteNumber;        // DevNum of the current site record
    QString curDevIP;                 // CurDevIP
    quint16 uplinkSwitches = 0;       // UCh1sw..UCh16sw
    quint16 downlinkSwitches = 0;     // DCh1sw..DCh16sw
    QStringList frequencyChannels;    // CB_Frequency
};

struct SetList {
    SetListResult result = SetListResult::NothingSelected;
    QByteArray objects;               // only when Built
    std::optional<DbError> error;
};

// Builds the set list. The address check of 0x0151 and the number check of 0x0101 look for
// another site in `database`. Raises CodecError for values the codec cannot encode (the command
// is abandoned, nothing is sent).
SetList buildSetList(Database &database, const Rows &rows, const SetListInputs &inputs);

} // namespace rm
