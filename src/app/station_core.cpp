/*
 * Opens the station's parts in the order a caller must follow: openDatabase() first, then
 * startEngine(), then resetLinkState(). close() reverses it. The links are cut off and closed
 * before the engine is reset, and the database goes last because the engine holds references into
 * it.
 */
#include "app/station_core.h"

#include "app/station_links.h"
#include "app/station_timing.h"
#include "engine/comm_engine.h"
#include "store/data_folder.h"
#include "store/station_database.h"
#include "store/unit_statements.h"

namespace rm {

QString linkText(const LinkChoice &link)
{
    switch (link.kind) {
    case LinkKind::Udp:
        return QStringLiteral("udp:%1").arg(link.port);
    case LinkKind::Tcp:
        return QStringLiteral("tcp:%1").arg(link.port);
    case LinkKind::Gprs:
        return QStringLiteral("gprs:%1").arg(link.port);
    case LinkKind::Serial:
        return QStringLiteral("serial:") + link.device;
    case LinkKind::Sms:
        return QStringLiteral("sms:") + link.device;
    }
    // Reached only for a kind value outside the enumerators, which yields an empty text.
    return {};
}

StationCore::StationCore() = default;

StationCore::~StationCore()
{
    close();
}

QString StationCore::openDatabase(const CommandLine &options, MessageBoxes &boxes)
{
    Q_ASSERT(!m_database);
    const DataFolder folder = resolveDataFolder(dataFolderInputs(options.dataDir));
    if (!folder.ok())
        return folder.error;
    OpenedDatabase opened = openStationDatabase(folder.databasePath());
    if (!opened.database)
        return opened.error;
    if (!opened.compactionWarning.isEmpty())
        boxes.showMessage(MessageKind::Warning, opened.compactionWarning);
    // Stored only on success, so a failed open leaves m_database null and openDatabase() may be
    // called again without tripping the assertion.
    m_database = std::move(opened.database);
    return {};
}

void StationCore::startEngine(const CommandLine &options, EngineWindow &window, MessageBoxes &linkBoxes)
{
    Q_ASSERT(m_database && !m_engine);
    const StationTiming timing = stationTiming(options.testTimerDivisor);
    // The links exist before the engine because the engine keeps a reference to them. attach()
    // comes after, since it connects link signals to the engine's slots.
    m_links = std::make_unique<StationLinks>(timing);
    m_engine = std::make_unique<CommEngine>(*m_database, *m_links, window, timing.engine);
    m_links->attach(*m_engine, linkBoxes);
}

void StationCore::resetLinkState(EngineWindow &window)
{
    Q_ASSERT(m_engine);
    window.setLinkGlyph(0, QStringLiteral("Disconnected"));
    m_engine->setCommStyle(CommNetwork);
    // The window also serves as the message boxes, so a marking failure is shown on it.
    markAllDisconnected(window);
}

void StationCore::markAllDisconnected(MessageBoxes &boxes)
{
    // Does nothing without a database, so it is harmless before openDatabase() or after close().
    if (!m_database)
        return;
    const DbResult<int> marked = markAllUnits(*m_database, ConnectState::Disconnected);
    if (!marked)
        boxes.showMessage(MessageKind::Error, marked.error().text);
}

void StationCore::closeEngine()
{
    // closeAll() disconnects every link signal first, so no signal reaches the engine once it is
    // destroyed.
    if (m_links)
        m_links->closeAll();
    m_engine.reset();
}

void StationCore::close()
{
    closeEngine();
    // Every reset on an empty pointer is a no-op, which is why a second close() does nothing.
    m_links.reset();
    m_database.reset();
}

} // namespace rm
