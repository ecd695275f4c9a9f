// Fuzz entry: the whole receive path, CommEngine::receiveFrame with its dispatch to the response
// and report handlers and the automatic answer, on a throwaway copy of the shipped database.
//
// The engine, its database and its recording window and link port live for the whole process
// (one fuzzer run or one replay test): building them per input would cost more than the input.
// Each input starts from the same engine settings, link choice and pending command taken from the
// input; what the previous inputs stored stays, as it does in a running station.

#include "fuzz_check.h"
#include "fuzz_entries.h"

#include "engine/support/recording_link_port.h"
#include "engine/support/recording_window.h"

#include "engine/comm_engine.h"
#include "protocol/frame.h"
#include "protocol/frame_search.h"
#include "store/database.h"
#include "store/unit_creation.h"
#include "store/unit_statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

#ifndef RM_BIN_DIR
#error "RM_BIN_DIR must name the folder that holds Data/DataB_Monitor.db"
#endif

namespace rm::fuzz {

namespace {

// A link never hands over more than its 1025-byte receive buffer.
constexpr std::size_t MaxChunkBytes = 1025;
// Stored reports are cleared now and then so that a long run does not slow down on a growing table.
constexpr int ClearReportsEvery = 5000;

constexpr std::uint32_t SiteA = 0x00000001;
constexpr std::uint32_t SiteB = 0x12345678;

[[noreturn]] void setupFailed(const QString &what)
{
    std::fprintf(stderr, "receive path fuzz entry: %s\n", qPrintable(what));
    std::abort();
}

class ReceivePathContext {
public:
    ReceivePathContext()
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
        if (!m_dir.isValid())
            setupFailed(QStringLiteral("no temporary folder"));
        const QString source = QStringLiteral(RM_BIN_DIR "/Data/DataB_Monitor.db");
        const QString target = m_dir.filePath(QStringLiteral("DataB_Monitor.db"));
        if (!QFile::copy(source, target))
            setupFailed(QStringLiteral("cannot copy ") + source);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto opened = Database::open(target);
        if (!opened.ok())
            setupFailed(opened.error().text);
        m_database = std::move(opened).value();
        // A throwaway copy: durability would only slow every input down.
        (void)m_database->exec(QStringLiteral("PRAGMA synchronous=OFF"));

        addSite(QStringLiteral("FuzzSiteA"), SiteA, 2);
        addSite(QStringLiteral("FuzzSiteB"), SiteB, 1);
        if (auto made = createOpticalUnits(*m_database, QStringLiteral("12345678"), QStringLiteral("FuzzSiteB"), 1, 2);
            !made)
            setupFailed(made.error().text);
        m_window.selectSite(QStringLiteral("FuzzSiteB"), QStringLiteral("12345678"), SiteB);

        EngineSettings settings;
        settings.answerTickMs = 60000; // no answer wait may end by itself inside one input
        settings.deleteReadWaitMs = 0;
        settings.smsPartWaitMs = 0;
        settings.smsPartWaitTries = 1;
        settings.locale = QLocale::c();
        settings.dateFormat = QStringLiteral("dd/MM/yyyy");
        settings.timeFormat = QStringLiteral("HH:mm:ss");
        settings.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        m_engine = std::make_unique<CommEngine>(*m_database, m_links, m_window, settings);
        m_engine->setCurrentDeviceAddress(QStringLiteral("127.0.0.1"), QStringLiteral("9000"));
    }

    ~ReceivePathContext()
    {
        m_engine.reset();
        m_database.reset();
    }

    void run(const std::uint8_t *data, std::size_t size)
    {
        if (size == 0)
            return;
        if (++m_inputs % ClearReportsEvery == 0)
            (void)m_database->exec(QStringLiteral("delete from AutoReportLog"));

        const std::uint8_t control = data[0];
        const QByteArrayView rest(data + 1, qsizetype(std::min(size - 1, MaxChunkBytes)));
        std::uint8_t linkType = CommNetwork;
        if ((control & 3) == 1)
            linkType = CommSerial;
        else if ((control & 3) == 2)
            linkType = CommSms;
        static constexpr PendingCommand Pending[] = {PendingCommand::None, PendingCommand::Query,
                                                     PendingCommand::Set, PendingCommand::ConnectQuery};
        const bool wrap = (control & 0x10) != 0;
        const bool styleIsLink = (control & 0x20) != 0;

        resetRecordings();
        m_links.protocol = (control & 0x40) ? NetProtocol::Tcp : NetProtocol::Udp;
        m_links.tcpConnections = {QStringLiteral("127.0.0.1")};
        m_engine->setCommStyle(static_cast<CommStyle>(styleIsLink ? linkType : std::uint8_t(CommNetwork)));
        m_engine->setPendingCommand(Pending[(control >> 2) & 3]);

        const QByteArray chunk = wrap ? wrapped(rest, linkType) : rest.toByteArray();
        if (linkType == CommNetwork && !chunk.isEmpty() && static_cast<unsigned char>(chunk.front()) == FrameFlag &&
            static_cast<unsigned char>(chunk.back()) == FrameFlag)
            m_engine->onNetworkFrame(chunk, QStringLiteral("127.0.0.1"), 40000);
        else
            m_engine->receiveFrame(chunk, linkType);

        checkAfterCall();
    }

private:
    void addSite(const QString &name, std::uint32_t number, int remoteUnits)
    {
        UnitRecord site;
        site.devName = name;
        site.devNum = QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
        site.ipAddress = QStringLiteral("127.0.0.1");
        site.ipPort = QStringLiteral("9000");
        site.devTel = QStringLiteral("+8613800000001");
        site.farNum = remoteUnits;
        if (auto made = createSite(*m_database, site); !made)
            setupFailed(made.error().text);
    }

    void resetRecordings()
    {
        m_window.log.clear();
        m_window.statusTexts.clear();
        m_window.sendResults.clear();
        m_window.glyphs.clear();
        m_window.messages.clear();
        m_window.questions.clear();
        m_window.pageRefreshes.clear();
        m_window.treeImages.clear();
        m_window.channelBoxes.clear();
        m_window.downlinkBoxes.clear();
        m_window.siteEditorAddresses.clear();
        m_window.siteEditorPorts.clear();
        m_window.events.clear();
        m_window.remoteCreation = false;
        m_links.serialWrites.clear();
        m_links.smsMessages.clear();
        m_links.networkSends.clear();
        m_links.releasedPeers.clear();
        m_links.awaitingOk = false;
        m_links.modemOkAfterMs = -1;
        m_links.udpPeerIp = QStringLiteral("127.0.0.1");
        m_links.udpPeerPort = 40000;
    }

    // The body as a unit would send it: start flag, the body as header and objects, a matching CRC,
    // then the link's form of it.
    static QByteArray wrapped(QByteArrayView body, std::uint8_t linkType)
    {
        const qsizetype limit = linkType == CommSms ? 480 : 500;
        QByteArray raw(1, char(FrameFlag));
        raw += body.first(std::min(body.size(), limit));
        if (raw.size() < 1 + HeaderBytes)
            raw.append(1 + HeaderBytes - raw.size(), '\0');
        const std::uint16_t crc = FrameCrc16(QByteArrayView(raw).sliced(1));
        raw.append(static_cast<char>(crc & 0xFF));
        raw.append(static_cast<char>(crc >> 8));
        if (linkType != CommSms)
            return EscapeFrame(raw, raw.size() - 1);
        QByteArray text = "\r\n+CMGR: \"REC UNREAD\",\"+8613800000001\",,\"24/03/05,14:07:09+32\"\r\n";
        while (text.size() < 52)
            text.append(' ');
        text += SmsTextForm(raw, raw.size() + 1);
        text += "\r\n\r\nOK\r\n";
        return text;
    }

    static void checkSentFrame(QByteArrayView wire)
    {
        const SearchResult sent = SearchBinaryFrame(wire);
        RM_FUZZ_CHECK(sent.outcome == SearchOutcome::Found);
        RM_FUZZ_CHECK(static_cast<unsigned char>(sent.frame[12]) == CmdReport);
    }

    void checkAfterCall()
    {
        RM_FUZZ_CHECK(m_database->transactionDepth() == 0);
        const auto rows = m_database->exec(QStringLiteral("select count(*) from Tab_DevInfo"));
        RM_FUZZ_CHECK(rows.ok());
        // Whatever was sent while receiving is an automatic answer, a well-formed report frame.
        for (const auto &send : m_links.networkSends)
            checkSentFrame(send.wire);
        for (const QByteArray &write : m_links.serialWrites)
            checkSentFrame(write);
        for (const auto &message : m_links.smsMessages) {
            const QByteArray &text = message.text;
            RM_FUZZ_CHECK(text.size() >= 2 + 2 * (HeaderBytes + 2) && text.front() == '!' && text.back() == '!');
            QByteArray body;
            RM_FUZZ_CHECK(HexPairsToBytes(text, 1, body, 0, (text.size() - 2) / 2).has_value());
            const std::uint16_t crc = FrameCrc16(QByteArrayView(body).first(body.size() - 2));
            RM_FUZZ_CHECK((crc & 0xFF) == static_cast<unsigned char>(body[body.size() - 2]));
            RM_FUZZ_CHECK((crc >> 8) == static_cast<unsigned char>(body[body.size() - 1]));
            RM_FUZZ_CHECK(static_cast<unsigned char>(body[11]) == CmdReport);
        }
    }

    int m_argc = 1;
    char m_name[16] = "rm-fuzz";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_database;
    test::RecordingWindow m_window;
    test::RecordingLinkPort m_links;
    std::unique_ptr<CommEngine> m_engine;
    long m_inputs = 0;
};

} // namespace

int receivePathEntry(const std::uint8_t *data, std::size_t size)
{
    static ReceivePathContext context;
    context.run(data, size);
    return 0;
}

} // namespace rm::fuzz
