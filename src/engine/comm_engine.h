#pragma once
// The communication engine: builds and sends the station's commands, receives every frame the
// links deliver and dispatches it (answers and reports go to the handlers of src/store/handlers),
// sends the automatic answer to reports, and keeps the link and answer-wait state.
//
// Ownership: the engine owns its state (engine_state.h) and the answer timer Timer1. It borrows
// the database, the link port and the window for its whole life; they must outlive it.
// Thread: GUI thread only; every slot and operation runs there.
//
// A command: startCommand() (or a builder called after setPendingCommand) builds the frame from
// the window's selection and the stored parameter rows, hands it to the active link through the
// send paths (serial, SMS, network), shows the progress window and starts the answer wait.
// A frame: a link slot calls receiveFrame(), which searches the chunk, logs it, records its
// header, does the network bookkeeping, hands the frame to the response handler in one database
// transaction, commits, then sends the auto-response and ends the answer wait. Frames that
// arrive together share that transaction (beginFrameBatch).

#include "engine/engine_settings.h"
#include "engine/engine_state.h"
#include "engine/engine_window.h"
#include "engine/link_port.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace rm {

class Database;
class FrameBatch;
struct DbError;
struct SmsPart;

// The commands of the parameter pages and the command panels.
enum class Command {
    ParameterQuery,        // "Query " of the parameter page
    ParameterSet,          // "Set" of the parameter page
    AuthenticationSet,     // "Set" of "Authentication"
    ChannelSwitchQuery,    // "Query " of "Channel Switch"
    ChannelSwitchSet,      // "Set" of "Channel Switch"
    FrequencyQuery,        // "Query " of "Frequency Initial Parameters"
    FrequencySet,          // "Set" of "Frequency Initial Parameters"
    InitialiseRemoteUnit,  // "Initialize Remote Unit "
    ConnectTimeQuery,      // network server start and site opening
};

class CommEngine : public QObject {
    Q_OBJECT
public:
    CommEngine(Database &database, LinkPort &links, EngineWindow &window,
               EngineSettings settings = {}, QObject *parent = nullptr);
    ~CommEngine() override;

    const EngineState &state() const { return m_state; }
    const EngineSettings &settings() const { return m_settings; }
    // Whether the answer timer (Timer1) is running.
    bool answerTimerRunning() const { return m_answerTimer.isActive(); }

    // ---- state the windows and the link configuration set ------------------------------------

    // The active link (the dialog's Connect, the --link option).
    void setCommStyle(CommStyle style);
    // The pending command kind, as a button sets it before calling a builder.
    void setPendingCommand(PendingCommand kind);
    // CurDevIP and CurDevPort of the site the site map selected (trimmed here).
    void setCurrentDeviceAddress(const QString &ip, const QString &port);

    // ---- commands ----------------------------------------------------------------------------

    // What a command button does: refuses a set (and the remote-unit initialisation) while a
    // "Read-only user" is logged on; otherwise sets the pending command kind and the progress
    // window's caption, sets the remote-unit creation flag for the initialisation, and runs the
    // builder. When the builder sends nothing the pending kind (and that flag) return to what
    // they were, so no answer is awaited that will never come. True when a frame was sent.
    // While a query, set or initialisation still awaits its answer the operator is asked first
    // (Yes/No); No sends nothing and changes nothing, Yes abandons that wait (no time-out line,
    // creation flag cleared) and sends. A connect-time query's wait is replaced silently.
    bool startCommand(Command command);

    // The nine builders. Each reads the window's selection and the stored rows, builds one frame
    // and hands it to the active link; it shows its own messages. True when a frame was handed
    // over.
    bool parameterQuery();
    bool parameterSet();
    bool authenticationSet();
    bool channelSwitchQuery();
    bool channelSwitchSet();
    bool frequencyParametersQuery();
    bool frequencyParametersSet();
    bool initialiseRemoteUnit();
    // Sent only on the network link with the UDP protocol, and never while a command of the
    // operator awaits its answer; sets the pending kind to ConnectQuery and the device number
    // to 0.
    bool connectTimeQuery();

    // ---- reception ---------------------------------------------------------------------------

    // One chunk as a link delivered it. `linkType`: 1 serial (the serial link passes CommStyle),
    // 2 SMS (a modem's read-message response), 3 network (after LastPeerIP was set).
    void receiveFrame(QByteArrayView chunk, std::uint8_t linkType);

    // Frames that arrived together (the datagrams waiting in the socket at once): the frames
    // received between the two calls share one transaction and one durable commit, and their
    // answers and window effects follow that commit (frame_batch.h). After a slow disk sync the
    // reports queued meanwhile then cost one sync together, not one each. Calls may nest; the
    // outermost end commits.
    void beginFrameBatch();
    void endFrameBatch();

    // ---- waits -------------------------------------------------------------------------------

    // PumpWait: processes events for `milliseconds` (at least once). Nested waits are bounded:
    // beyond a small depth a wait returns at once, so a burst of events cannot grow the stack
    // without limit.
    void pumpWait(int milliseconds);

public Q_SLOTS:
    // Link events, connected by the adapter.
    void onSerialChunk(const QByteArray &chunk);             // serial link, not in SMS mode
    void onSmsReadResponse(const QByteArray &text);          // modem answer holding "+CMGR"
    // A chunk that begins and ends with 0x7E from a registered peer. On UDP the peer's sites are
    // marked "Connected" first.
    void onNetworkFrame(const QByteArray &chunk, const QString &peerIp, quint16 peerPort);
    // A TCP client connected (Ethernet style): its sites are marked "Connected".
    void onPeerConnected(const QString &ip);
    // A peer was freed (disconnect, error, idle time-out): its sites are marked "Disconnected".
    void onPeerReleased(const QString &ip);
    // Server start or stop: every site is marked "Disconnected".
    void markAllSitesDisconnected();
    void onStatusText(const QString &text);
    void onSendResult(const QString &text, rm::SendResultColour colour);
    void onGlyphChanged(int image, const QString &caption);
    void onLinkLogLine(const QString &line);
    void onLinkMessage(const QString &text, rm::MessageKind kind);
    // The modem's "OK" to a message did not come in time.
    void onSmsAnswerTimedOut();
    // The peer table is full and refused `ip`: logged every time, shown at most once at a time.
    void onConnectionsRefused(const QString &ip);

Q_SIGNALS:
    // The answer wait of a command ended: answer handled, answer rejected, or time-out.
    void answerWaitEnded();
    // A frame was sent on a link (after its log line).
    void frameSent();

private:
    friend class EngineHandlerEffects;

    // Where the automatic answer to a report goes: taken when the report arrived, so that events
    // run before the answer is sent cannot redirect it.
    struct ReplyTarget {
        QString smsNumber;     // sender of the short message (SMS link)
        QString tcpPeer;       // peer whose connection carried the report (TCP)
        quint16 tcpPort = 0;   // and that connection's remote port
        QString udpPeer;       // sender of the datagram (UDP)
        quint16 udpPort = 0;
    };

    // Builders' shared steps.
    bool refuseReadOnlyUser();
    // Ends the answer wait of the operator's command without a time-out line.
    void abandonAnswerWait();
    bool sendCommand(std::uint8_t commandCode, std::uint8_t deviceNumber, QByteArrayView objects);
    bool sendRawFrame(const QByteArray &raw);
    void showSetListFailure(int result);
    bool showBuilderError(const QString &text);

    // Send paths. `raw` frames hold [0] start flag, header, objects and CRC, no end flag.
    bool commonSendStart();
    void commonSendEnd(const QString &hexText);
    bool sendOnPort(QByteArrayView wire);
    bool splitAndSendSms(const QByteArray &raw, const QString &destination);
    bool sendSmsPart(const SmsPart &part, const QString &destination);
    bool sendNetwork(QByteArrayView wire);
    void sendAutoResponse(const QByteArray &raw, const ReplyTarget &target);
    QString notConnectedText() const;

    // Reception steps.
    FrameBatch &openBatch();
    void finishBatch();
    void handleFrame(QByteArrayView chunk, std::uint8_t linkType, FrameBatch &batch);
    // A window effect of the frame being handled, run after its batch's commit.
    void later(std::function<void()> effect);
    ReplyTarget replyTarget() const;
    void failurePath(std::uint8_t linkType, const std::optional<QString> &responseFlagText);
    void endAnswerWait();

    // Answer wait (Timer1) of the serial and network links.
    void startAnswerWait();
    void onAnswerTick();

    QString stamp() const;
    QDateTime now() const;
    void logStamped(const QString &tag, const QString &text);
    void showError(const QString &text);
    // A write of the receive path failed. A failing disk is shown once per episode (it fails
    // every report until it recovers); any other error each time.
    void showStoreError(const DbError &error);
    // A commit succeeded: ends an episode of a failing disk, with one log line.
    void storeRecovered();

    Database &m_database;
    LinkPort &m_links;
    EngineWindow &m_window;
    EngineSettings m_settings;
    EngineState m_state;
    QTimer m_answerTimer;       // Timer1
    int m_pumpDepth = 0;
    std::unique_ptr<FrameBatch> m_batch; // the frames being handled, until their commit
    int m_batchDepth = 0;                // open beginFrameBatch() calls
    bool m_connectionWarningShown = false;
    int m_storeFailures = 0; // failed writes since the disk last accepted a commit
    // The last log stamp, by the local second it shows: a report logs two lines, and a flood
    // hundreds in a second, which would each format the same date and time through the locale.
    // Not kept when the time format shows fractions of a second.
    struct StampCache {
        bool usable = false;
        QDate date;
        int second = -1;
        int offsetFromUtc = 0;
        QString text;
        qint64 epochSecond = -1; // on the system clock: the second the text shows
    };
    mutable StampCache m_stamp;
};

} // namespace rm
