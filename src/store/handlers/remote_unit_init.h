#pragma once
// The answer to "Initialize Remote Unit " (object 0x0BA0): the unit reports how many remote
// units hang from each of its four optical ports. The site's old remote units are removed, the
// new counts stored, and the new units created from the remote-unit template, all or nothing.
//
// Content of 0x0BA0 used here: byte 4 units on port 3, byte 5 port 4, byte 6 port 1, byte 7
// port 2. An object too short to carry them changes nothing.

#include "store/db_result.h"
#include "store/handlers/handler_effects.h"

#include <QByteArrayView>
#include <optional>

namespace rm {

class Database;

// `object` starts at the object's length byte and ends with the object list. Resets the answer
// wait (timer stopped, no command pending) and ends the remote-unit creation in every case; on
// success hands the engine the new counts so that it opens the site again. Gives the error that
// undid the initialisation.
std::optional<DbError> initialiseRemoteUnits(Database &database, QByteArrayView object,
                                             const HandlerContext &context, HandlerEffects &effects);

} // namespace rm
