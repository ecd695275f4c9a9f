#include "engine/comm_engine.h"
#include "engine/frame_batch.h"

#include "store/database.h"
#include "store/db_result.h"
#include "store/unit_statements.h"

#include <QEventLoop>

namespace rm {

namespace {

const QString NoResponseText = QStringLiteral("No response received within the specified time, operation failed");
const QString ConnectionLimitText = QStringLiteral("Maximum number of connections:100");
// A disk that refuses the writes of the reports: the first failure is logged and shown; the
// reports are not answered meanwhile, and the units repeat them.
const QString StoreFailingTag = QStringLiteral(" Database cannot store reports, none is answered until it can: ");
const QString StoreFailingText =
    QStringLiteral("The database cannot store the reports of the units (%1). They are not answered "
                   "until the disk accepts writes again; the units repeat them.");
const QString StoreRecoveredTag = QStringLiteral(" Database stores reports again; failed writes meanwhile: ");

// Waits nest when an event that runs inside one waits itself (a frame handled during the pause
// between two short messages). Beyond this depth a wait returns at once.
constexpr int MaxPumpDepth = 4;

} // namespace

CommEngine::CommEngine(Database &database, LinkPort &links, EngineWindow &window, EngineSettings settings,
                       QObject *parent)
    : QObject(parent), m_database(database), m_links(links), m_window(window), m_settings(std::move(settings))
{
    m_answerTimer.setInterval(m_settings.answerTickMs);
    connect(&m_answerTimer, &QTimer::timeout, this, &CommEngine::onAnswerTick);
    const QString timeFormat = m_settings.timeFormat.isEmpty() ? m_settings.locale.timeFormat(QLocale::LongFormat)
                                                               : m_settings.timeFormat;
    m_stamp.usable = !timeFormat.contains(QLatin1Char('z'));
}

CommEngine::~CommEngine() = default;

// ---- state ------------------------------------------------------------------------------------

void CommEngine::setCommStyle(CommStyle style)
{
    m_state.CommStyle = style;
}

void CommEngine::setPendingCommand(PendingCommand kind)
{
    m_state.pending = kind;
}

void CommEngine::setCurrentDeviceAddress(const QString &ip, const QString &port)
{
    m_state.CurDevIP = ip.trimmed();
    m_state.CurDevPort = port.trimmed();
}

// ---- answer wait (serial and network links) ---------------------------------------------------

void CommEngine::startAnswerWait()
{
    m_state.AnswerPending = true;
    m_state.AnswerTicks = 0;
    // On the SMS link the modem link's own tick timer watches the message's "OK".
    if (m_state.CommStyle != CommSms)
        m_answerTimer.start();
}

void CommEngine::onAnswerTick()
{
    if (m_state.CommStyle == CommSms) {
        m_answerTimer.stop();
        return;
    }
    if (m_state.AnswerPending && !m_state.autoResponse) {
        const int limit = m_state.CommStyle == CommSerial ? m_settings.serialAnswerLimit
                                                          : m_settings.networkAnswerLimit;
        if (m_state.AnswerTicks >= limit) {
            m_state.AnswerTicks = 0;
            m_state.AnswerPending = false;
            m_answerTimer.stop();
            if (m_state.pending != PendingCommand::ConnectQuery)
                m_window.appendLog(NoResponseText);
            m_state.pending = PendingCommand::None;
            m_window.closeProgress();
            m_window.setBusyCursor(false);
            Q_EMIT answerWaitEnded();
            return;
        }
    }
    ++m_state.AnswerTicks;
}

void CommEngine::endAnswerWait()
{
    // The state changes at once, so the next frame of the same batch already sees no command
    // waiting; the window and whoever waits for the answer learn of it after the commit.
    m_answerTimer.stop();
    m_state.AnswerPending = false;
    m_state.pending = PendingCommand::None;
    later([this] {
        m_window.closeProgress();
        m_window.setBusyCursor(false);
        Q_EMIT answerWaitEnded();
    });
}

// ---- PumpWait ---------------------------------------------------------------------------------

void CommEngine::pumpWait(int milliseconds)
{
    if (m_pumpDepth >= MaxPumpDepth)
        return;
    ++m_pumpDepth;
    QEventLoop loop;
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec();
    --m_pumpDepth;
}

// ---- link events ------------------------------------------------------------------------------

void CommEngine::onSerialChunk(const QByteArray &chunk)
{
    // In SMS mode the line carries the modem's dialogue, which the modem link reads.
    if (m_state.CommStyle == CommSms)
        return;
    receiveFrame(chunk, m_state.CommStyle);
}

void CommEngine::onSmsReadResponse(const QByteArray &text)
{
    receiveFrame(text, CommSms);
}

void CommEngine::onNetworkFrame(const QByteArray &chunk, const QString &peerIp, quint16 peerPort)
{
    // A datagram marks its sender's sites at once; on TCP the connection did that already and
    // the frame marks the unit it names.
    if (m_links.netProtocol() == NetProtocol::Udp) {
        if (auto marked = markUnitsAt(m_database, peerIp, ConnectState::Connected); !marked)
            showStoreError(marked.error());
        m_window.refreshGrid();
    }
    m_state.LastPeerIP = peerIp;
    m_state.LastPeerPort = peerPort;
    receiveFrame(chunk, CommNetwork);
}

void CommEngine::onPeerConnected(const QString &ip)
{
    if (auto marked = markUnitsAt(m_database, ip, ConnectState::Connected); !marked)
        showStoreError(marked.error());
    m_window.refreshGrid();
}

void CommEngine::onPeerReleased(const QString &ip)
{
    if (auto marked = markUnitsAt(m_database, ip, ConnectState::Disconnected); !marked)
        showStoreError(marked.error());
    m_window.refreshGrid();
}

void CommEngine::markAllSitesDisconnected()
{
    if (auto marked = markAllUnits(m_database, ConnectState::Disconnected); !marked)
        showStoreError(marked.error());
    m_window.refreshGrid();
}

void CommEngine::onStatusText(const QString &text)
{
    m_window.setStatusText(text);
}

void CommEngine::onSendResult(const QString &text, SendResultColour colour)
{
    m_window.setSendResult(text, colour);
}

void CommEngine::onGlyphChanged(int image, const QString &caption)
{
    m_window.setLinkGlyph(image, caption);
}

void CommEngine::onLinkLogLine(const QString &line)
{
    m_window.appendLog(line);
}

void CommEngine::onLinkMessage(const QString &text, MessageKind kind)
{
    m_window.showMessage(kind, text);
}

void CommEngine::onSmsAnswerTimedOut()
{
    // The modem never confirmed the message: the command's wait is over, so a report that
    // arrives next is answered again.
    m_state.AnswerPending = false;
    m_state.pending = PendingCommand::None;
    m_window.closeProgress();
    m_window.setBusyCursor(false);
    Q_EMIT answerWaitEnded();
}

void CommEngine::onConnectionsRefused(const QString &ip)
{
    m_window.appendLog(stamp() + QLatin1Char(' ') + ConnectionLimitText + QStringLiteral(", refused ") + ip);
    // One box at a time: while it is open, further refusals are only logged.
    if (m_connectionWarningShown)
        return;
    m_connectionWarningShown = true;
    m_window.showMessage(MessageKind::Warning, ConnectionLimitText);
    m_connectionWarningShown = false;
}

// ---- log --------------------------------------------------------------------------------------

QDateTime CommEngine::now() const
{
    return m_settings.clock ? m_settings.clock() : QDateTime::currentDateTime();
}

QString CommEngine::stamp() const
{
    // On the system clock the second since the epoch tells whether the kept text still holds,
    // without converting the time to local time first (that conversion costs more than the rest
    // of a log line); the local text of one such second never changes.
    qint64 epochSecond = -1;
    if (!m_settings.clock && m_stamp.usable) {
        epochSecond = QDateTime::currentSecsSinceEpoch();
        if (m_stamp.epochSecond == epochSecond)
            return m_stamp.text;
    }
    const QDateTime at = epochSecond >= 0 ? QDateTime::fromSecsSinceEpoch(epochSecond) : now();
    const QDate day = at.date();
    const int second = at.time().msecsSinceStartOfDay() / 1000;
    const int offset = at.offsetFromUtc();
    if (m_stamp.usable && m_stamp.second == second && m_stamp.offsetFromUtc == offset && m_stamp.date == day)
        return m_stamp.text;
    const QLocale &locale = m_settings.locale;
    const QString date = m_settings.dateFormat.isEmpty() ? locale.toString(at.date(), QLocale::ShortFormat)
                                                         : locale.toString(at.date(), m_settings.dateFormat);
    const QString time = m_settings.timeFormat.isEmpty() ? locale.toString(at.time(), QLocale::LongFormat)
                                                         : locale.toString(at.time(), m_settings.timeFormat);
    QString text = date + QLatin1Char(' ') + time;
    if (m_stamp.usable)
        m_stamp = StampCache{true, day, second, offset, text, epochSecond};
    return text;
}

void CommEngine::logStamped(const QString &tag, const QString &text)
{
    m_window.appendLog(stamp() + tag + text);
}

void CommEngine::showError(const QString &text)
{
    m_window.showMessage(MessageKind::Error, text);
}

void CommEngine::showStoreError(const DbError &error)
{
    // While the disk fails, every other error of the store is its consequence (a transaction the
    // failure rolled back, a savepoint gone with it): counted, not shown.
    if (m_storeFailures > 0) {
        ++m_storeFailures;
        return;
    }
    if (!isStorageFailure(error)) {
        showError(error.text);
        return;
    }
    // Counted before anything is shown: the box may run an event loop in which more reports fail.
    if (m_storeFailures++ > 0)
        return;
    logStamped(StoreFailingTag, error.text);
    showError(StoreFailingText.arg(error.text));
}

void CommEngine::storeRecovered()
{
    if (m_storeFailures == 0)
        return;
    const int failures = std::exchange(m_storeFailures, 0);
    logStamped(StoreRecoveredTag, QString::number(failures));
}

} // namespace rm
