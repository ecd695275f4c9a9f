#include "store/handlers/report_handler.h"

#include "protocol/enumerations.h"
#include "protocol/frame.h"
#include "protocol/object_codes.h"
#include "store/alarm_summary.h"
#include "store/database.h"
#include "store/handlers/auto_response.h"
#include "store/handlers/handler_support.h"
#include "store/param_statements.h"
#include "store/report_log.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/transaction.h"
#include "store/unit_statements.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>

namespace rm {

namespace {

using namespace handler_support;

constexpr std::uint8_t AlarmReportKind = 1;
// Alarm objects follow the 4-byte kind object.
constexpr qsizetype FirstAlarmObject = 18;

// What one report row records.
struct RowRequest {
    std::uint8_t kind = 0;
    std::uint16_t code = ReportKindCode;
    QString status;
    bool alarmObject = false;   // an alarm item: its value, alarm column and name are kept too
};

class ReportHandling {
public:
    ReportHandling(Database &database, QByteArrayView frame, const HandlerContext &context,
                   HandlerEffects &effects, const FrameHeader &header)
        : m_database(database), m_frame(frame), m_context(context), m_effects(effects),
          m_unit(UnitKey::of(header.siteNumber, header.deviceNumber)), m_deviceNumber(header.deviceNumber),
          m_currentSite(isCurrentSite(m_unit, context))
    {
    }

    HandlerResult run();

private:
    using AlarmObjects = QVarLengthArray<qsizetype, 8>;
    using AlarmRows = QVarLengthArray<RowRequest, 8>;
    bool alarmReport(const AlarmObjects &objects);
    void alarmRows(const AlarmRows &rows);
    std::optional<DbError> writeAlarmRowsAtOnce(const AlarmRows &rows);
    void reportRow(const RowRequest &request);
    // Whether writeRow writes an alarm item's alarm column and the report row itself (Alone), or
    // leaves both to its caller, the row kept in m_rowsTogether (Together).
    enum class RowWrite { Alone, Together };
    std::optional<DbError> writeRow(const RowRequest &request, RowWrite write = RowWrite::Alone);
    DbResult<std::optional<UnitNames>> unitNames();
    void remember(const DbError &error)
    {
        if (!m_result.databaseError)
            m_result.databaseError = error;
    }

    Database &m_database;
    QByteArrayView m_frame;
    const HandlerContext &m_context;
    HandlerEffects &m_effects;
    UnitKey m_unit;
    std::uint8_t m_deviceNumber;
    bool m_currentSite;
    HandlerResult m_result;
    // The unit's names, read by the first report row that gets them and kept for the rest of the
    // frame: nothing this handling writes changes them, and an alarm report of many objects would
    // otherwise read them once per object.
    std::optional<std::optional<UnitNames>> m_unitNames;
    // The stored text of the rows' common time, converted once per frame.
    QString m_reportTimeText;
    // The report rows of the quick way, inserted together.
    QVarLengthArray<ReportRecord, 8> m_rowsTogether;
};

HandlerResult ReportHandling::run()
{
    const std::uint8_t kind = reportKind(m_frame);
    QByteArrayView echoed;

    if (kind == AlarmReportKind) {
        // The alarm objects, by their length bytes, inside the object list only: a length byte
        // below 3 or one that runs past the CRC ends them.
        const qsizetype objectsEnd = m_frame.size() - 3;
        AlarmObjects objects;
        qsizetype position = FirstAlarmObject;
        while (position < objectsEnd) {
            const std::uint8_t length = byteAt(m_frame, position);
            if (length < 3 || position + length > objectsEnd)
                break;
            objects.append(position);
            position += length;
        }
        if (objects.size() > MaxObjectsPerFrame)
            return HandlerResult{false, std::nullopt, std::nullopt};
        if (!objects.isEmpty())
            echoed = m_frame.sliced(FirstAlarmObject, position - FirstAlarmObject);
        alarmReport(objects);
    } else {
        reportRow(RowRequest{kind, ReportKindCode, QString(SuccessfullyText), false});
    }

    // Answered only while no command of the station awaits its own answer.
    if (m_context.pending == PendingCommand::None)
        m_result.autoResponse = buildAutoResponse(m_frame, m_context.commStyle, echoed);
    return m_result;
}

bool ReportHandling::alarmReport(const AlarmObjects &objects)
{
    if (objects.isEmpty()) {
        // An alarm report without alarm objects is recorded as one row without an alarm item;
        // the unit's alarm values stay as they were.
        reportRow(RowRequest{AlarmReportKind, ReportKindCode, QString(), false});
        m_effects.refreshAlarmReportPage();
        return true;
    }

    const QStringList &statusItems = EnumItems(EnumList::CB_AlarmStatus0);
    std::optional<std::uint16_t> lastCode;
    AlarmRows rows;
    for (const qsizetype position : objects) {
        const std::uint8_t length = byteAt(m_frame, position);
        // The full 16 bits of the code: an alarm report carries no object error code.
        const std::uint16_t code = le16(m_frame, position + 1);
        if (!isAlarmStatusCode(code) || length < 4)
            continue;   // not an alarm object: stepped over by its length byte
        const std::uint8_t status = byteAt(m_frame, position + 3);
        const QString &text = status < statusItems.size() ? statusItems.at(status) : statusItems.at(0);
        rows.append(RowRequest{AlarmReportKind, code, text, true});
        lastCode = code;
    }
    alarmRows(rows);

    m_effects.refreshAlarmReportPage();
    if (m_currentSite && m_context.currentPage == 3)
        m_effects.refreshParameterPage(3, lastCode);

    auto summary = updateAlarmSummary(m_database, m_unit);
    if (!summary) {
        remember(summary.error());
        return false;
    }
    if (summary.value()) {
        m_effects.refreshGrid();
        if (m_currentSite)
            m_effects.setTreeNodeImage(m_deviceNumber, *summary.value() == AlarmText);
    }
    return true;
}

// The rows of the alarm objects, after the unit's alarm values are emptied (the report replaces
// them all). A database error discards the row it happened in, and the report goes on with the
// next: that is the careful way, each row in a savepoint of its own (reportRow). It is taken only
// when the quick way fails: all rows in one savepoint, the unit's alarm columns in one write, and
// only the values emptied that this report does not set again. Both leave the same rows and
// values; the quick way spares the engine a copy of the changed pages per row and most writes.
void ReportHandling::alarmRows(const AlarmRows &rows)
{
    {
        Transaction scope(m_database);
        if (scope.isActive()) {
            const std::optional<DbError> failed = writeAlarmRowsAtOnce(rows);
            if (!failed) {
                (void)scope.commit();
                return;
            }
            // A failing disk may have ended the whole transaction: writing again only fails
            // again, and the frame's commit reports it.
            if (isStorageFailure(*failed))
                return;
        }
    }   // rolled back

    // The careful way. Emptying is one statement, which the engine undoes whole if it fails.
    if (auto cleared = clearAlarmQueryValues(m_database, m_unit); !cleared)
        remember(cleared.error());
    for (const RowRequest &request : rows)
        reportRow(request);
}

std::optional<DbError> ReportHandling::writeAlarmRowsAtOnce(const AlarmRows &rows)
{
    // The values that would be emptied and not set again by this report.
    auto filled = filledAlarmValues(m_database, m_unit);
    if (!filled)
        return filled.error();
    for (const FilledAlarmValue &value : filled.value()) {
        const bool setAgain = std::any_of(rows.cbegin(), rows.cend(),
                                          [&](const RowRequest &request) { return request.code == value.code; });
        if (setAgain)
            continue;
        if (auto cleared = clearQueryValueAt(m_database, value.rowId); !cleared)
            return cleared.error();
    }

    AlarmColumnValues columns;
    bool anyColumn = false;
    m_rowsTogether.clear();
    for (const RowRequest &request : rows) {
        // The alarm columns and the report rows of all rows are written at once, below.
        if (auto written = writeRow(request, RowWrite::Together))
            return written;
        if (request.code >= FirstAlarmCode && request.code <= LastAlarmCode) {
            // A later object of the same alarm wins, as it does written one after the other.
            columns[std::size_t(request.code - FirstAlarmCode)] = request.status;
            anyColumn = true;
        }
    }
    if (auto inserted = insertReports(m_database, std::span(m_rowsTogether.cbegin(), m_rowsTogether.cend()),
                                      m_reportTimeText);
        !inserted)
        return inserted.error();
    auto names = unitNames();
    if (!names)
        return names.error();
    if (anyColumn && names.value()) {
        if (auto written = setAlarmColumns(m_database, m_unit, columns); !written)
            return written.error();
    }
    return std::nullopt;
}

// One report row and, for an alarm item, the unit's value and alarm column of that alarm, all
// in one savepoint: a database error discards the row, and the report goes on with the next.
void ReportHandling::reportRow(const RowRequest &request)
{
    Transaction scope(m_database);
    if (!scope.isActive())
        return;
    if (writeRow(request))
        return;   // rolled back as the scope ends
    (void)scope.commit();
}

std::optional<DbError> ReportHandling::writeRow(const RowRequest &request, RowWrite write)
{
    // The alarm's row: its value now, its name the report row's alarm item.
    std::optional<ParamRowName> param;
    if (request.alarmObject) {
        auto found = findParamRow(m_database, m_unit, request.code);
        if (!found)
            return found.error();
        param = std::move(found).value();
        if (param) {
            if (auto stored = setQueryValueAt(m_database, param->rowId, request.status); !stored)
                return stored.error();
        }
    }

    auto names = unitNames();
    if (!names)
        return names.error();

    ReportRecord record;
    if (names.value()) {
        record.devName = names.value()->devName;
        record.devNum = names.value()->devNum;
        record.subDevNum = names.value()->subDevNum;
    }
    if (request.alarmObject) {
        if (param)
            record.alarmItem = param->paramName;
        if (write == RowWrite::Alone && names.value() && alarmColumnName(request.code)) {
            if (auto written = setAlarmColumn(m_database, m_unit, request.code, request.status); !written)
                return written.error();
        }
    }
    record.reportItem = reportItemText(request.kind);
    record.alarmStatus = request.status;
    record.reportTime = m_context.now;
    if (m_reportTimeText.isNull())
        m_reportTimeText = storedDateTimeText(m_context.now);
    if (write == RowWrite::Together) {
        m_rowsTogether.append(std::move(record));
        return std::nullopt;
    }
    if (auto inserted = insertReport(m_database, record, m_reportTimeText); !inserted)
        return inserted.error();
    return std::nullopt;
}

// A failed read is not kept: that row is discarded like any row whose statement fails, and the
// next row reads again.
DbResult<std::optional<UnitNames>> ReportHandling::unitNames()
{
    if (m_unitNames)
        return *m_unitNames;
    auto names = findUnitNames(m_database, m_unit);
    if (names)
        m_unitNames = names.value();
    return names;
}

} // namespace

QString reportItemText(std::uint8_t kind)
{
    switch (kind) {
    case 1: return QStringLiteral("Alarm reporting");
    case 2: return QStringLiteral("site reported");
    case 3: return QStringLiteral("Inspection report");
    case 4: return QStringLiteral("Fault repair report");
    case 5: return QStringLiteral("Configuration change report");
    default: return {};
    }
}

HandlerResult handleReport(Database &database, QByteArrayView frame, const HandlerContext &context,
                           HandlerEffects &effects)
{
    const auto header = ReadFrameHeader(frame);
    if (!header)
        return HandlerResult{false, std::nullopt, std::nullopt};
    return ReportHandling(database, frame, context, effects, *header).run();
}

} // namespace rm
