#include "store/handlers/response_handler.h"

#include "protocol/frame.h"
#include "protocol/object_codes.h"
#include "protocol/value_codec.h"
#include "store/alarm_summary.h"
#include "store/bound_text.h"
#include "store/database.h"
#include "store/handlers/answer_texts.h"
#include "store/handlers/handler_support.h"
#include "store/handlers/remote_unit_init.h"
#include "store/handlers/report_handler.h"
#include "store/param_statements.h"
#include "store/store_keys.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"

namespace rm {

namespace {

using namespace handler_support;

constexpr std::uint16_t NotStoredCode = 0x0009;
constexpr qsizetype ObjectHead = 3;

const QString OperateFailedText = QStringLiteral("Operate failed!");

bool isFrequencyBoxCode(std::uint16_t code)
{
    return code >= FirstFrequencyBoxCode && code <= LastFrequencyBoxCode;
}

// One answer being handled.
class AnswerHandling {
public:
    AnswerHandling(Database &database, QByteArrayView frame, const HandlerContext &context,
                   HandlerEffects &effects, const FrameHeader &header)
        : m_database(database), m_frame(frame), m_context(context), m_effects(effects),
          m_unit(UnitKey::of(header.siteNumber, header.deviceNumber)), m_deviceNumber(header.deviceNumber),
          m_currentSite(isCurrentSite(m_unit, context)), m_curDevIP(context.curDevIP.trimmed()),
          m_curDevPort(context.curDevPort.trimmed())
    {
    }

    HandlerResult run();

private:
    bool handleObject(std::uint16_t code, QByteArrayView content, const QString &text);
    void panelEffects(std::uint16_t code, QByteArrayView content, const QString &text);
    bool storeObjectValue(std::uint16_t code, const QString &text);
    void switchDeviceAddress(std::uint16_t code, const QString &text);
    bool refreshPageOf(std::uint16_t lastCode);
    bool alarmSummary();
    HandlerResult fail(DbError error);

    Database &m_database;
    QByteArrayView m_frame;
    const HandlerContext &m_context;
    HandlerEffects &m_effects;
    UnitKey m_unit;
    std::uint8_t m_deviceNumber;
    bool m_currentSite;
    QString m_curDevIP;
    QString m_curDevPort;
    int m_alarmSum = 0;
    std::optional<DbError> m_error;
};

HandlerResult AnswerHandling::run()
{
    // The count walks by length bytes and stays inside the object list (it ends at a length
    // byte below 3 or one that runs past the CRC).
    const ObjectWalk counted = WalkObjects(m_frame);
    if (counted.objects.size() > MaxObjectsPerFrame)
        return HandlerResult{false, std::nullopt, std::nullopt};

    m_effects.stopAnswerTimer();

    // The values walk by the widths the decoding table fixes per code (the length byte only for
    // codes the table does not list), at most as many objects as were counted, never past the
    // object list.
    const qsizetype objectsEnd = m_frame.size() - 3;
    qsizetype position = ObjectsOffset;
    std::optional<std::uint16_t> lastCode;
    bool remoteInitialisation = false;
    for (qsizetype i = 0; i < counted.objects.size() && objectsEnd - position >= ObjectHead; ++i) {
        const QByteArrayView object = m_frame.sliced(position, objectsEnd - position);
        const std::uint8_t codeHigh = byteAt(object, 2);
        const auto code = static_cast<std::uint16_t>(byteAt(object, 1) | (codeHigh & 0x0F) << 8);
        const DecodedObject decoded = DecodeObjectText(code, object, m_context.frequencyChannels);
        if (decoded.status == DecodeStatus::EndsWalk) {
            remoteInitialisation = true;
            if (m_context.pending == PendingCommand::RemoteInit) {
                if (auto error = initialiseRemoteUnits(m_database, object, m_context, m_effects))
                    return fail(*error);
            }
            break;
        }
        if (decoded.status != DecodeStatus::Decoded || decoded.span < ObjectHead)
            break;

        // The unit's verdict on this object is logged; the value is stored all the same.
        if (const QString verdict = objectErrorText(code, codeHigh >> 4); !verdict.isEmpty())
            m_effects.logLine(verdict);

        if (!handleObject(code, object.sliced(ObjectHead, decoded.span - ObjectHead), decoded.text))
            return fail(*m_error);
        m_effects.stepProgress();
        lastCode = code;
        position += decoded.span;
    }

    if (!remoteInitialisation && lastCode) {
        if (!refreshPageOf(*lastCode))
            return fail(*m_error);
    }

    if (m_context.pending == PendingCommand::Query || m_context.pending == PendingCommand::Set) {
        m_effects.stopAnswerTimer();
        m_effects.setPendingCommand(PendingCommand::None);
    }
    m_effects.closeProgress();
    return HandlerResult{};
}

bool AnswerHandling::handleObject(std::uint16_t code, QByteArrayView content, const QString &text)
{
    panelEffects(code, content, text);

    if (isAlarmStatusCode(code)) {
        m_alarmSum += content.isEmpty() ? 0 : byteAt(content, 0);
        // Only the alarm codes the unit table has a column for keep a column; the value itself
        // is stored below like any other.
        if (alarmColumnName(code)) {
            if (auto written = setAlarmColumn(m_database, m_unit, code, text); !written) {
                m_error = written.error();
                return false;
            }
        }
    }

    if (code == NotStoredCode)
        return true;
    return storeObjectValue(code, text);
}

void AnswerHandling::panelEffects(std::uint16_t code, QByteArrayView content, const QString &text)
{
    if ((code == UplinkSwitchCode || code == DownlinkSwitchCode) && content.size() >= 2) {
        const std::uint16_t flags = le16(content, 0);
        if (code == UplinkSwitchCode)
            m_effects.setChannelSwitchBoxes(flags);
        else
            m_effects.setDownlinkChannelBoxes(flags);
    } else if (isFrequencyBoxCode(code)) {
        m_effects.setFrequencyBox(code - FirstFrequencyBoxCode, text);
    }
}

bool AnswerHandling::storeObjectValue(std::uint16_t code, const QString &text)
{
    if (m_context.pending == PendingCommand::Set && (code == DeviceIpPortCode || code == DeviceIpAddressCode)
        && !text.isEmpty())
        switchDeviceAddress(code, text);

    // An alarm enable object is kept as the SetValue of its alarm's status row (0x03xx).
    const auto stored = isAlarmEnableCode(code)
                            ? setSetValue(m_database, m_unit, static_cast<std::uint16_t>(0x0300 + (code & 0xFF)), text)
                            : setQueryValue(m_database, m_unit, code, text);
    if (!stored) {
        m_error = stored.error();
        return false;
    }
    return true;
}

// A set of the unit's address or port succeeded: the answering unit's row takes the new value;
// when that unit's site is the current one, the station follows it to the new address.
void AnswerHandling::switchDeviceAddress(std::uint16_t code, const QString &text)
{
    const bool port = code == DeviceIpPortCode;
    const auto failed = [this] {
        m_effects.closeProgress();
        m_effects.showWarning(m_context.selectedNodeText + OperateFailedText);
    };

    const QString sql = port ? QStringLiteral("update Tab_DevInfo set IPPort=? where DevNum=? and SubDevNum=?")
                             : QStringLiteral("update Tab_DevInfo set IPAddress=? where DevNum=? and SubDevNum=?");
    if (auto updated = m_database.exec(sql, {boundText(text), m_unit.devNum, m_unit.subDevNum}); !updated) {
        failed();
        return;
    }
    if (!m_currentSite)
        return;

    const QString value = text.trimmed();
    if ((port && value == m_curDevPort) || (!port && value == m_curDevIP))
        return;

    if (!m_curDevIP.isEmpty() && m_effects.peerRegistered(m_curDevIP)) {
        m_effects.releasePeer(m_curDevIP);
        if (auto marked = markUnitsAt(m_database, m_curDevIP, ConnectState::Disconnected); !marked) {
            failed();
            return;
        }
        m_effects.refreshGrid();
    }
    if (port) {
        m_curDevPort = value;
        m_effects.setCurrentDevicePort(value);
    } else {
        m_curDevIP = value;
        m_effects.setCurrentDeviceAddress(value);
    }
    if (!m_curDevIP.isEmpty() && m_effects.peerRegistered(m_curDevIP)) {
        if (auto marked = markUnitsAt(m_database, m_curDevIP, ConnectState::Connected); !marked) {
            failed();
            return;
        }
        m_effects.refreshGrid();
    }
}

// The page that shows the last object of the answer is refreshed and moved to its row.
bool AnswerHandling::refreshPageOf(std::uint16_t code)
{
    if (code < 0x0100 || code == 0x0AB6 || code == 0x0B21) {
        m_effects.refreshParameterPage(0, code);
    } else if (code < 0x0200 || code == 0x0B4C) {
        m_effects.refreshParameterPage(1, code);
    } else if (code < 0x0400) {
        m_effects.refreshParameterPage(3, code);
        return alarmSummary();
    } else if (code < 0x0500 || code > 0x0A00) {
        if (isFrequencyBoxCode(code))
            m_effects.rebuildFrequencyChannelList();
        else if (m_context.currentPage == 4)
            m_effects.refreshParameterPage(4, code);
        else if (m_context.currentPage == 5)
            m_effects.refreshParameterPage(5, code);
    } else if (code < 0x0600) {
        m_effects.refreshParameterPage(2, code);
    }
    return true;
}

// AlarmStatus of the answering unit: "Alarm" at once when the answer itself raised an alarm,
// otherwise the summary of its alarm columns. A unit without a row is left alone.
bool AnswerHandling::alarmSummary()
{
    auto columns = unitAlarmSummary(m_database, m_unit);
    if (!columns) {
        m_error = columns.error();
        return false;
    }
    if (!columns.value())
        return true;
    const QString summary = m_alarmSum != 0 ? QString(AlarmText) : *columns.value();
    if (auto stored = setAlarmStatus(m_database, m_unit, summary); !stored) {
        m_error = stored.error();
        return false;
    }
    // The tree shows the current site's units only.
    if (m_currentSite)
        m_effects.setTreeNodeImage(m_deviceNumber, summary == AlarmText);
    return true;
}

// A database error ends the handling of the answer: the wait of a query or set ends, the
// progress window closes, and the caller shows the error.
HandlerResult AnswerHandling::fail(DbError error)
{
    if (m_context.pending == PendingCommand::Query || m_context.pending == PendingCommand::Set) {
        m_effects.stopAnswerTimer();
        m_effects.setPendingCommand(PendingCommand::None);
    }
    m_effects.closeProgress();
    return HandlerResult{true, std::nullopt, std::move(error)};
}

} // namespace

HandlerResult handleResponse(Database &database, QByteArrayView frame, const HandlerContext &context,
                             HandlerEffects &effects)
{
    const auto header = ReadFrameHeader(frame);
    if (!header)
        return HandlerResult{false, std::nullopt, std::nullopt};
    if (header->commandCode == CmdReport)
        return handleReport(database, frame, context, effects);
    return AnswerHandling(database, frame, context, effects, *header).run();
}

} // namespace rm
