/*
 * Handles the answer to a remote-unit initialisation by reading the unit counts of the four
 * optical ports from the object's content. When the content carries them and the site editor names
 * a site, one transaction deletes every unit row the ports may hold and stores the new counts on
 * the current site's row. If remote-unit creation is on, the same transaction creates the new
 * units. Whatever happened, the engine is then told the outcome (the counts only on success), the
 * answer timer is stopped and the pending command cleared. A database error is returned for the
 * caller to show.
 */
#include "store/handlers/remote_unit_init.h"

#include "store/bound_text.h"
#include "store/database.h"
#include "store/handlers/handler_support.h"
#include "store/store_keys.h"
#include "store/transaction.h"
#include "store/unit_creation.h"

#include <algorithm>
#include <array>

namespace rm {

namespace {

using handler_support::byteAt;

// Content offsets of the unit counts of optical ports 1..4.
constexpr std::array<int, 4> CountOffsets{6, 7, 4, 5};
// Byte 0 of the object is its length; the content starts this many bytes in.
constexpr qsizetype ObjectHead = 3;

// Deletes one unit's device row and its parameter rows; the first failing statement ends it and
// its error is returned.
std::optional<DbError> removeOpticalUnit(Database &database, const QString &siteNumber, const QString &siteName,
                                         int port, int index)
{
    const auto device = opticalDeviceNumber(port, index);
    if (!device)
        return std::nullopt;   // a count beyond the port's numbers never had rows
    const QString subDevNum = deviceNumberText(*device);
    if (auto removed = database.exec(QStringLiteral("delete from Tab_DevInfo where DevNum=? and SubDevNum=?"),
                                     {boundText(siteNumber), subDevNum});
        !removed)
        return removed.error();
    // The unit's parameter rows go by unit name, and by key as well, so that rows left behind
    // under another name cannot block the new unit's rows.
    if (auto removed = database.exec(QStringLiteral("delete from Tab_DevParam where DevNum=? and DevName=?"),
                                     {boundText(siteNumber), opticalUnitName(siteName, port, index)});
        !removed)
        return removed.error();
    if (auto removed = database.exec(QStringLiteral("delete from Tab_DevParam where DevNum=? and SubDevNum=?"),
                                     {boundText(siteNumber), subDevNum});
        !removed)
        return removed.error();
    return std::nullopt;
}

std::optional<DbError> replaceRemoteUnits(Database &database, const std::array<quint8, 4> &counts,
                                          const HandlerContext &context)
{
    const QString siteNumber = context.siteEditorNumber.trimmed();
    const QString siteName = context.siteEditorName.trimmed();

    // Each early return below skips the commit.
    Transaction scope(database);
    if (!scope.isActive())
        return scope.beginError();

    for (int port = 1; port <= OpticalPortCount; ++port) {
        // Units are removed up to the larger of the stored count and, when creating, the new one,
        // so no old row blocks a new unit. Example: stored 3, new 5: units 1..5 when creating,
        // 1..3 otherwise.
        const int before = std::max<int>(context.opCount[port - 1], context.remoteUnitCreation ? counts[port - 1] : 0);
        for (int index = 1; index <= before; ++index) {
            if (auto error = removeOpticalUnit(database, siteNumber, siteName, port, index))
                return error;
        }
    }

    // The counts are stored on the row of context.currentSiteNumber, while units are removed and
    // made under the site editor's number.
    if (auto stored = database.exec(QStringLiteral("update Tab_DevInfo set Op1SubDevNum=?, Op2SubDevNum=?, "
                                                   "Op3SubDevNum=?, Op4SubDevNum=? where DevNum=?"),
                                    {int(counts[0]), int(counts[1]), int(counts[2]), int(counts[3]),
                                     boundText(context.currentSiteNumber.trimmed())});
        !stored)
        return stored.error();

    if (context.remoteUnitCreation) {
        for (int port = 1; port <= OpticalPortCount; ++port) {
            if (counts[port - 1] == 0)
                continue;
            if (auto made = createOpticalUnits(database, siteNumber, siteName, port, counts[port - 1]); !made)
                return made.error();
        }
    }
    // The commit's result is the function's result: nullopt when it succeeded.
    return scope.commit();
}

} // namespace

std::optional<DbError> initialiseRemoteUnits(Database &database, QByteArrayView object,
                                             const HandlerContext &context, HandlerEffects &effects)
{
    std::optional<DbError> error;
    std::optional<std::array<quint8, 4>> initialised;
    // The length is capped at the object's real size. Example: a 12-byte object whose byte 0 says
    // 20 gives length 12 and 9 content bytes, 3 through 11.
    const qsizetype length = object.isEmpty() ? 0 : std::min<qsizetype>(byteAt(object, 0), object.size());
    const QByteArrayView content = length > ObjectHead ? object.sliced(ObjectHead, length - ObjectHead)
                                                       : QByteArrayView();
    // Counts need content up to offset 7, the largest of CountOffsets, so at least 8 bytes.
    const bool countsCarried = content.size() > *std::max_element(CountOffsets.begin(), CountOffsets.end());

    // With too short a content or an empty site-number box, nothing is stored, but the wait still
    // ends below.
    if (countsCarried && !context.siteEditorNumber.trimmed().isEmpty()) {
        std::array<quint8, 4> counts{};
        for (int port = 0; port < OpticalPortCount; ++port) {
            // Device numbers 16p + m stay inside port p only up to 15 units.
            counts[port] = static_cast<quint8>(
                std::min<int>(byteAt(content, CountOffsets[port]), MaxUnitsPerPort));
        }
        error = replaceRemoteUnits(database, counts, context);
        if (!error)
            initialised = counts;
    }
    // Called on every path; initialised is set only when the transaction committed, and is nullopt
    // otherwise.
    effects.remoteUnitsInitialised(initialised);
    effects.stopAnswerTimer();
    effects.setPendingCommand(PendingCommand::None);
    return error;
}

} // namespace rm
