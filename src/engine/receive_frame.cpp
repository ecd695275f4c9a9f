// ReceiveFrame: one chunk a link delivered, searched for a frame, checked, logged and dispatched.

#include "engine/comm_engine.h"
#include "engine/handler_bridge.h"

#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "store/database.h"
#include "store/handlers/answer_texts.h"
#include "store/handlers/auto_response.h"
#include "store/handlers/response_handler.h"
#include "store/store_keys.h"
#include "store/transaction.h"
#include "store/unit_statements.h"

#include <memory>

namespace rm {

namespace {

const QString ReceiveDataTag = QStringLiteral(" receive data:");
const QString CommandSuccessText = QStringLiteral("Command Successfully");
const QString CrcErrorText = QStringLiteral("CRC check error of received data");

// A report of this kind on the network link is answered at once and goes no further.
constexpr std::uint8_t ImmediateAnswerKind = 7;

} // namespace

CommEngine::ReplyTarget CommEngine::replyTarget() const
{
    return ReplyTarget{m_state.SmsSenderNumber, m_state.LastPeerIP, m_state.LastPeerPort,
                       m_links.lastUdpPeerIp(), m_links.lastUdpPeerPort()};
}

void CommEngine::receiveFrame(QByteArrayView chunk, std::uint8_t linkType)
{
    // ---- search ----
    const bool sms = linkType == CommSms;
    const SearchResult found = sms ? SearchSmsFrame(chunk) : SearchBinaryFrame(chunk);
    if (sms && found.smsResponseSeen) {
        // A new message is being read: its sender, and its own delete-read-messages command.
        m_state.SmsDeleteDone = false;
        m_state.SmsSenderNumber = found.smsSender;
    }
    if (found.outcome == SearchOutcome::Failure) {
        failurePath(linkType, std::nullopt);
        return;
    }

    // P1: the candidate as received, unless the connect-time query is being answered.
    if (m_state.pending != PendingCommand::ConnectQuery)
        logStamped(ReceiveDataTag, found.logText);
    // P2
    if (found.outcome == SearchOutcome::NoMatch) {
        failurePath(linkType, std::nullopt);
        return;
    }

    // P3: the header of the last valid frame.
    const QByteArray &frame = found.frame;
    const auto header = ReadFrameHeader(frame);
    if (!header) {
        failurePath(linkType, std::nullopt);
        return;
    }
    m_state.LastFrameSiteNumber = header->siteNumber;
    m_state.LastFrameDeviceNumber = header->deviceNumber;
    if (header->packetNumber != 0xFFFF)
        m_state.LastFramePacketNumber = header->packetNumber;
    const ReplyTarget reply = replyTarget();
    const UnitKey unit = UnitKey::of(header->siteNumber, header->deviceNumber);

    // Every write this frame causes goes into one transaction, committed before any answer
    // leaves the station: a report the unit sees acknowledged is on disk.
    std::optional<DbError> databaseError;
    auto transaction = std::make_unique<Transaction>(m_database);
    const auto commit = [&] {
        if (!transaction)
            return;
        if (auto error = transaction->commit(); error && !databaseError)
            databaseError = error;
        transaction.reset();
    };

    // P4: network bookkeeping. The unit named in the frame is connected at the sender's address.
    if (linkType == CommNetwork) {
        if (auto marked = markUnitConnected(m_database, unit, m_state.LastPeerIP); !marked)
            databaseError = marked.error();
        m_window.setSiteEditorAddress(m_state.LastPeerIP);
        if (unit.devNum.compare(m_window.currentSite().DevNum.trimmed(), Qt::CaseInsensitive) == 0)
            m_state.CurDevIP = m_state.LastPeerIP;
        m_window.refreshGrid();

        if (header->commandCode == CmdReport && reportKind(frame) == ImmediateAnswerKind) {
            commit();
            if (m_state.pending == PendingCommand::None)
                sendAutoResponse(buildAutoResponse(frame, m_state.CommStyle, {}), reply);
            if (databaseError)
                showError(databaseError->text);
            return;
        }
    }

    // P5: an answer that reports a failure is not stored.
    if (header->responseFlag != 0 && header->commandCode != CmdReport) {
        commit();
        if (databaseError)
            showError(databaseError->text);
        failurePath(linkType, responseFlagText(header->responseFlag));
        return;
    }

    // P6: the response handler.
    HandlerContext context;
    context.linkType = linkType;
    context.commStyle = m_state.CommStyle;
    context.pending = m_state.pending;
    const CurDevInfoRecord site = m_window.currentSite();
    context.currentSiteNumber = site.DevNum;
    context.unitName = site.UnitName;
    context.opCount = site.OpCount;
    context.curDevIP = m_state.CurDevIP;
    context.curDevPort = m_state.CurDevPort;
    context.currentPage = m_window.currentParameterPage();
    context.remoteUnitCreation = m_window.remoteUnitCreation();
    context.siteEditorName = m_window.siteEditorName();
    context.siteEditorNumber = m_window.siteEditorNumber();
    context.selectedNodeText = m_window.selectedNodeText();
    context.frequencyChannels = m_window.frequencyChannelList();
    context.now = now();

    EngineHandlerEffects effects(*this);
    const HandlerResult result = handleResponse(m_database, frame, context, effects);
    if (result.databaseError && !databaseError)
        databaseError = result.databaseError;
    commit();

    if (result.autoResponse)
        sendAutoResponse(*result.autoResponse, reply);
    effects.apply();
    if (databaseError)
        showError(databaseError->text);

    // P7: the message read is deleted from the modem; its "OK" comes during the wait.
    if (sms) {
        m_state.SmsDeleteDone = m_links.sendModemDeleteRead();
        pumpWait(m_settings.deleteReadWaitMs);
    }
    // P8
    if (m_state.pending != PendingCommand::ConnectQuery && !result.databaseError)
        m_window.appendLog(CommandSuccessText);
    // P9
    endAnswerWait();
}

void CommEngine::failurePath(std::uint8_t linkType, const std::optional<QString> &responseFlagText)
{
    // F1: a read message without a usable frame is deleted all the same, once.
    if (linkType == CommSms && !m_state.SmsDeleteDone)
        m_state.SmsDeleteDone = m_links.sendModemDeleteRead();
    // F2: a query or set learns of the failure at once; other waits run on to their time-out.
    if (m_state.pending == PendingCommand::Query || m_state.pending == PendingCommand::Set) {
        m_window.appendLog(responseFlagText.value_or(CrcErrorText));
        endAnswerWait();
    }
}

} // namespace rm
