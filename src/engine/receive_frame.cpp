// ReceiveFrame: one chunk a link delivered, searched for a frame, checked, logged and dispatched.

#include "engine/comm_engine.h"
#include "engine/frame_batch.h"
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

void CommEngine::beginFrameBatch()
{
    if (m_batchDepth++ == 0)
        openBatch();
}

void CommEngine::endFrameBatch()
{
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0)
        finishBatch();
}

void CommEngine::finishBatch()
{
    // Taken out first: the effects may run an event loop in which new frames arrive.
    const std::unique_ptr<FrameBatch> batch = std::move(m_batch);
    if (!batch)
        return;
    const FrameBatch::Outcome outcome = batch->commit();
    // A failure of the disk first: the errors of the frames and of the commit that follow from
    // it (the transaction it rolled back) then belong to its episode.
    const std::optional<DbError> diskFailure = m_database.takeStorageFailure();
    if (diskFailure)
        showStoreError(*diskFailure);
    else if (outcome.stored)
        storeRecovered();
    batch->runQueued(outcome.committed);
    if (outcome.error)
        showStoreError(*outcome.error);
}

FrameBatch &CommEngine::openBatch()
{
    if (!m_batch)
        m_batch = std::make_unique<FrameBatch>(m_database);
    return *m_batch;
}

void CommEngine::later(std::function<void()> effect)
{
    Q_ASSERT(m_batch); // only the handling of a frame defers its window effects
    m_batch->addEffect([effect = std::move(effect)](bool) { effect(); });
}

void CommEngine::receiveFrame(QByteArrayView chunk, std::uint8_t linkType)
{
    // Outside a batch the frame is a batch of one, finished here.
    const bool ownBatch = m_batchDepth == 0;
    handleFrame(chunk, linkType, openBatch());
    if (ownBatch)
        finishBatch();
}

void CommEngine::handleFrame(QByteArrayView chunk, std::uint8_t linkType, FrameBatch &batch)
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

    // P1: the candidate as received, unless the connect-time query is being answered. Logged at
    // once, so that it comes before the line of the frame's answer.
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

    // Every write this frame causes goes into one scope of the batch's transaction; the batch
    // commits before any answer leaves the station: a report the unit sees acknowledged is on
    // disk. A frame whose writes fail undoes its own scope only.
    batch.join();
    std::optional<DbError> databaseError;
    auto transaction = std::make_unique<Transaction>(m_database);
    const auto commit = [&] {
        if (!transaction)
            return;
        if (auto error = transaction->commit(); error && !databaseError)
            databaseError = error;
        transaction.reset();
    };
    const auto showErrorLater = [&] {
        if (databaseError)
            later([this, error = *databaseError] { showStoreError(error); });
    };

    // P4: network bookkeeping. The unit named in the frame is connected at the sender's address.
    if (linkType == CommNetwork) {
        if (auto marked = markUnitConnected(m_database, unit, m_state.LastPeerIP); !marked)
            databaseError = marked.error();
        // The site editor shows the current site: only its own frames move the address there.
        const bool currentSite =
            unit.devNum.compare(m_window.currentSite().DevNum.trimmed(), Qt::CaseInsensitive) == 0;
        later([this, ip = m_state.LastPeerIP, currentSite] {
            if (currentSite)
                m_window.setSiteEditorAddress(ip);
            m_window.refreshGrid();
        });
        if (currentSite)
            m_state.CurDevIP = m_state.LastPeerIP;

        if (header->commandCode == CmdReport && reportKind(frame) == ImmediateAnswerKind) {
            commit();
            if (m_state.pending == PendingCommand::None) {
                batch.addAnswer([this, answer = buildAutoResponse(frame, m_state.CommStyle, {}), reply] {
                    sendAutoResponse(answer, reply);
                });
            }
            showErrorLater();
            return;
        }
    }

    // P5: an answer that reports a failure is not stored.
    if (header->responseFlag != 0 && header->commandCode != CmdReport) {
        commit();
        showErrorLater();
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

    auto effects = std::make_shared<EngineHandlerEffects>(*this);
    const HandlerResult result = handleResponse(m_database, frame, context, *effects);
    if (result.databaseError && !databaseError)
        databaseError = result.databaseError;
    commit();

    if (result.autoResponse) {
        batch.addAnswer([this, answer = *result.autoResponse, reply] { sendAutoResponse(answer, reply); });
    }
    later([effects] { effects->apply(); });
    showErrorLater();

    // P7: the message read is deleted from the modem; its "OK" comes during the wait.
    if (sms) {
        later([this] {
            m_state.SmsDeleteDone = m_links.sendModemDeleteRead();
            pumpWait(m_settings.deleteReadWaitMs);
        });
    }
    // P8: only what was stored succeeded.
    const bool logSuccess = m_state.pending != PendingCommand::ConnectQuery && !result.databaseError;
    batch.addEffect([this, logSuccess](bool committed) {
        if (logSuccess && committed)
            m_window.appendLog(CommandSuccessText);
    });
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
        later([this, text = responseFlagText.value_or(CrcErrorText)] { m_window.appendLog(text); });
        endAnswerWait();
    }
}

} // namespace rm
