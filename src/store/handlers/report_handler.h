#pragma once
// The handling of a unit's report (command code 1): one AutoReportLog row per report (per alarm
// object for an alarm report), the unit's alarm columns, alarm-status values and alarm summary,
// and - when no command of the station awaits its answer - the automatic answer, returned to the
// caller to be sent once the report's writes are committed.
//
// A database error inside one report row discards that row (it runs in a savepoint of its own)
// and the handling goes on with the next.

#include "store/handlers/handler_effects.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace rm {

class Database;

// The text stored in ReportItem for a report kind: 1 "Alarm reporting", 2 "site reported",
// 3 "Inspection report", 4 "Fault repair report", 5 "Configuration change report", else empty.
QString reportItemText(std::uint8_t kind);

// `frame` as for handleResponse; its command code is 1.
HandlerResult handleReport(Database &database, QByteArrayView frame, const HandlerContext &context,
                           HandlerEffects &effects);

} // namespace rm
