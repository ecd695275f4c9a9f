#pragma once
// The response handler: what the station does with a validated frame. A report (command code 1)
// goes to the report handling (report_handler.h); every other frame is an answer to a command of
// the station: its objects are decoded into display text and stored in the answering unit's
// parameter rows, its alarm objects keep the unit's alarm columns and summary current, and the
// panels and the page that show its last object are refreshed.
//
// The handler works for the unit the frame names (its site and device number), not for the unit
// shown in the window. It writes through `database` inside the transaction the caller holds and
// asks everything else of `effects`.
//
// Bounds: every walk over the objects stays inside `frame`; a length byte below 3 or one that
// runs past the CRC ends it. A frame with more than 233 objects is dropped whole.

#include "store/handlers/handler_effects.h"

#include <QByteArrayView>

namespace rm {

class Database;

// `frame` is the decoded frame from start flag to end flag (0x7E, or '!' from the SMS link),
// at least 17 bytes.
HandlerResult handleResponse(Database &database, QByteArrayView frame, const HandlerContext &context,
                             HandlerEffects &effects);

} // namespace rm
