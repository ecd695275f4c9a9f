// The short message half of the modem: AT+CMGS with its text entry, AT+CMGR, AT+CMGL, AT+CMGD,
// and the five-slot store with its waiting line and "+CMTI" indications.

#include "sim/modem_engine.h"

#include "sim/modem_text.h"

namespace rm::sim {

using namespace modemtext;

namespace {

// Ctrl-Z ends the message text and sends it; Escape abandons it.
constexpr char CtrlZ = 0x1A;
constexpr char Escape = 0x1B;
constexpr qsizetype MaxTextBytes = 1024;

// +CMS ERROR codes of 3GPP TS 27.005.
constexpr int CmsOperationNotAllowed = 302;
// A bad destination or list status.
constexpr int CmsInvalidTextParameter = 305;
// An index outside 1..5.
constexpr int CmsInvalidMemoryIndex = 321;

} // namespace

QByteArray ModemEngine::cmsError(int code) const
{
    // With +CMEE at 0 the code is hidden behind plain ERROR; at 1 or 2 it reads e.g. "+CMS ERROR:
    // 321".
    return m_cmee == 0 ? QByteArray("ERROR") : "+CMS ERROR: " + QByteArray::number(code);
}

int ModemEngine::usedSlots() const
{
    int used = 0;
    for (const auto &message : m_slots)
        used += message ? 1 : 0;
    return used;
}

QByteArray ModemEngine::listEntry(int index, bool withIndex)
{
    // The caller must pass an occupied slot; the optional is dereferenced without a check.
    StoredMessage &message = *m_slots[static_cast<std::size_t>(index - 1)];
    const QByteArray status = message.read ? "REC READ" : "REC UNREAD";
    // +CMGL heads carry the index and +CMGR heads do not, e.g. "+CMGL: 2,\"REC
    // UNREAD\",\"+4912345\",,\"<timestamp>\"", followed by CRLF and the text.
    QByteArray head = withIndex ? "+CMGL: " + QByteArray::number(index) + ',' : QByteArray("+CMGR: ");
    head += '"' + status + "\",\"" + message.sender.toLatin1() + "\",,\""
            + serviceCentreTimestamp(message.received) + '"';
    // Listing or reading a message marks it read, so messageRead and its event line fire only the
    // first time.
    if (!message.read) {
        message.read = true;
        Q_EMIT messageRead(index);
        Q_EMIT eventLine(QStringLiteral("sms-read slot=%1 from=%2").arg(index).arg(message.sender));
    }
    return head + "\r\n" + message.text;
}

bool ModemEngine::executeSms(const QByteArray &name, char form, const QByteArray &args, Reply &reply)
{
    if (form == 't') {
        if (name == "+CMGL")
            reply.info.append("+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")");
        else if (name == "+CMGD")
            reply.info.append("+CMGD: (1-5),(0-4)");
        return true;
    }
    if (name == "+CMGS") {
        const QByteArray destination = unquote(splitOutsideQuotes(args, ',').value(0));
        // Only the set form with a valid destination opens the prompt; otherwise the specific +CMS
        // code survives lineComplete's failure handling.
        if (form != 's' || !validNumber(destination)) {
            reply.final = cmsError(CmsInvalidTextParameter);
            return false;
        }
        m_textDestination = QString::fromLatin1(destination);
        reply.prompt = true;
        // No final result now: the OK (or its drop) follows the text in submitText.
        reply.final.clear();
        return true;
    }
    if (name == "+CMGR") {
        const auto index = form == 's' ? intArg(args) : std::nullopt;
        // Only the set form with an index in 1..5 is accepted; an empty slot in range answers OK
        // with no lines.
        if (!index || *index < 1 || *index > StorageSlots) {
            reply.final = cmsError(CmsInvalidMemoryIndex);
            return false;
        }
        if (m_slots[static_cast<std::size_t>(*index - 1)])
            reply.info.append(listEntry(*index, false));
        return true;
    }
    if (name == "+CMGL") {
        // Without arguments the status defaults to unread messages; the STO statuses are accepted
        // but match nothing here.
        const QByteArray status = form == 's' ? unquote(args).toUpper() : QByteArray("REC UNREAD");
        if (status != "ALL" && status != "REC UNREAD" && status != "REC READ" && status != "STO UNSENT"
            && status != "STO SENT") {
            reply.final = cmsError(CmsInvalidTextParameter);
            return false;
        }
        for (int i = 1; i <= StorageSlots; ++i) {
            const auto &message = m_slots[static_cast<std::size_t>(i - 1)];
            if (!message)
                continue;
            if (status == "ALL" || (status == "REC UNREAD" && !message->read)
                || (status == "REC READ" && message->read))
                reply.info.append(listEntry(i, true));
        }
        return true;
    }
    // +CMGD=index[,flag]: flag 0 deletes the slot; 1 every read message; 2 and 3 also sent and
    // unsent ones (this store holds received messages only, so they mean "read"); 4 all.
    const QList<QByteArray> values = args.split(',');
    const auto index = form == 's' ? intArg(values.value(0)) : std::nullopt;
    // A missing flag means 0 and an unparsable one becomes -1, which is refused; e.g.
    // "AT+CMGD=1,4" deletes every slot.
    const int flag = values.size() >= 2 ? intArg(values[1]).value_or(-1) : 0;
    // An index is required for every flag but is range-checked only for flag 0; a bad index gives
    // 321, a bad flag 302.
    if (!index || flag < 0 || flag > 4 || (flag == 0 && (*index < 1 || *index > StorageSlots))) {
        reply.final = cmsError(flag == 0 ? CmsInvalidMemoryIndex : CmsOperationNotAllowed);
        return false;
    }
    QList<int> deleted;
    for (int i = 1; i <= StorageSlots; ++i) {
        auto &message = m_slots[static_cast<std::size_t>(i - 1)];
        if (!message)
            continue;
        const bool hit = flag == 0 ? i == *index : (flag == 4 || message->read);
        if (hit) {
            message.reset();
            deleted.append(i);
        }
    }
    if (!deleted.isEmpty()) {
        QStringList texts;
        for (int i : deleted)
            texts.append(QString::number(i));
        Q_EMIT eventLine(QStringLiteral("sms-deleted slots=") + texts.join(QLatin1Char(',')));
        Q_EMIT messagesDeleted(deleted);
        // Freed slots are refilled from the waiting line; their +CMTI waits until the command has
        // finished, because m_busy is still set.
        fillFreedSlots();
    }
    return true;
}

void ModemEngine::textByte(char c)
{
    // Only the unscoped silent fault suppresses echo, prompts and the cancel OK; text is still
    // collected.
    const bool deaf = m_faults.silent && m_faults.silentOn.isEmpty();
    // Ctrl-Z and Escape are acted on without being echoed.
    if (c == CtrlZ) {
        submitText();
        return;
    }
    if (c == Escape) {
        m_textEntry = false;
        m_text.clear();
        if (!deaf)
            write("\r\nOK\r\n");
        Q_EMIT eventLine(QStringLiteral("sms-cancelled to=") + m_textDestination);
        return;
    }
    if (m_echo && !deaf)
        write(QByteArray(1, c));
    // Further prompts still go out at the size limit, but the line break is no longer stored.
    if (c == '\r') {
        // A line break inside the text: the modem prompts again for the next line.
        if (m_text.size() < MaxTextBytes)
            m_text.append('\n');
        if (!deaf)
            write("\r\n> ");
        return;
    }
    // An LF after a CR adds nothing, so CRLF yields a single line break in the text.
    if (c == '\n')
        return;
    // Bytes beyond 1024 are dropped without notice; the truncated text is still sent on Ctrl-Z.
    if (m_text.size() < MaxTextBytes)
        m_text.append(c);
}

void ModemEngine::submitText()
{
    m_textEntry = false;
    const QByteArray text = m_text;
    m_text.clear();
    // References run 1..255 and wrap from 255 back to 1, so the first message gets 1 and 0 is
    // never used.
    m_reference = m_reference >= 255 ? 1 : m_reference + 1;
    const int reference = m_reference;
    Reply reply;
    reply.info.append("+CMGS: " + QByteArray::number(reference));
    // The dropped OK from the AT+CMGS line applies to this result only and is reset right after.
    if (m_dropFinalOfText)
        reply.final.clear();
    m_dropFinalOfText = false;
    // Under full silence nothing is answered, yet the message is still reported as submitted.
    if (!(m_faults.silent && m_faults.silentOn.isEmpty()))
        writeReply(reply);
    Q_EMIT eventLine(QStringLiteral("sms-submitted to=%1 mr=%2 text=%3")
                         .arg(m_textDestination)
                         .arg(reference)
                         .arg(printable(text)));
    Q_EMIT messageSubmitted(m_textDestination, text, reference);
    // Indications held back during text entry go out now that the prompt is closed.
    flushIndications();
}

int ModemEngine::storeIncoming(const QString &sender, const QByteArray &text)
{
    StoredMessage message;
    message.sender = sender;
    message.text = text;
    message.received = QDateTime::currentDateTime();
    // Slots fill lowest index first; a +CMTI is queued only when the client enabled it through
    // +CNMI and indications are on.
    for (int i = 1; i <= StorageSlots; ++i) {
        auto &slotRef = m_slots[static_cast<std::size_t>(i - 1)];
        if (slotRef)
            continue;
        slotRef = message;
        Q_EMIT eventLine(QStringLiteral("sms-stored slot=%1 from=%2 text=%3").arg(i).arg(sender, printable(text)));
        Q_EMIT messageStored(i, sender, text);
        if (m_cnmiMt > 0 && m_indications)
            m_pendingIndications.append(i);
        flushIndications();
        return i;
    }
    // With every slot taken the message waits in order; past 1000 waiting it is refused and lost.
    if (m_waiting.size() >= MaxWaitingMessages) {
        Q_EMIT eventLine(QStringLiteral("sms-refused from=%1 reason=storage-full").arg(sender));
        return -1;
    }
    m_waiting.append(message);
    Q_EMIT eventLine(QStringLiteral("sms-waiting from=%1 waiting=%2").arg(sender).arg(m_waiting.size()));
    return 0;
}

void ModemEngine::fillFreedSlots()
{
    // Oldest first; used slots stay below five inside the loop, so each storeIncoming call lands
    // in a slot and never queues again.
    while (!m_waiting.isEmpty() && usedSlots() < StorageSlots) {
        const StoredMessage next = m_waiting.takeFirst();
        storeIncoming(next.sender, next.text);
    }
}

void ModemEngine::flushIndications()
{
    // Unsolicited results go out only between commands: never inside a command line being
    // typed, nor inside a message text after the prompt.
    if (m_pendingIndications.isEmpty() || m_busy || m_textEntry || !m_line.isEmpty())
        return;
    // Under full silence the pending indications are dropped, not kept for later.
    if (m_faults.silent && m_faults.silentOn.isEmpty()) {
        m_pendingIndications.clear();
        return;
    }
    QByteArray out;
    for (int index : std::as_const(m_pendingIndications))
        out += "\r\n+CMTI: \"SM\"," + QByteArray::number(index) + "\r\n";
    m_pendingIndications.clear();
    write(out);
}

} // namespace rm::sim
