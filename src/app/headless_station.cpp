#include "app/headless_station.h"

#include "app/console_line.h"
#include "app/station_links.h"
#include "app/station_timing.h"
#include "engine/comm_engine.h"
#include "store/data_folder.h"
#include "store/station_database.h"
#include "store/unit_statements.h"

namespace rm {

namespace {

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
    return {};
}

} // namespace

void printStationError(std::FILE *err, const QString &text)
{
    writeConsoleLine(err, QStringLiteral("repeater-monitor: ") + text);
}

HeadlessStation::HeadlessStation(std::FILE *out, std::FILE *err) : m_err(err), m_window(out, err) {}

HeadlessStation::~HeadlessStation()
{
    stop();
}

bool HeadlessStation::fail(const QString &reason)
{
    stop();
    printStationError(m_err, reason);
    return false;
}

bool HeadlessStation::start(const CommandLine &options)
{
    Q_ASSERT(!running());
    if (!options.link)
        return fail(QStringLiteral("--headless needs --link"));

    const DataFolder folder = resolveDataFolder(dataFolderInputs(options.dataDir));
    if (!folder.ok())
        return fail(folder.error);

    // The data module's creation: the file is checked, compacted and opened. A failed
    // compaction is only a warning; the start goes on with the file as it was.
    OpenedDatabase opened = openStationDatabase(folder.databasePath());
    if (!opened.database)
        return fail(opened.error);
    if (!opened.compactionWarning.isEmpty())
        m_window.showMessage(MessageKind::Warning, opened.compactionWarning);
    m_database = std::move(opened.database);

    const StationTiming timing = stationTiming(options.testTimerDivisor);
    m_links = std::make_unique<StationLinks>(timing);
    m_engine = std::make_unique<CommEngine>(*m_database, *m_links, m_window, timing.engine);
    m_links->attach(*m_engine, m_window);

    // The main window's first show: no link up, the network link chosen with no server running,
    // and every unit "Disconnected" whatever the last run left.
    m_window.setLinkGlyph(0, QStringLiteral("Disconnected"));
    m_engine->setCommStyle(CommNetwork);
    const DbResult<int> marked = markAllUnits(*m_database, ConnectState::Disconnected);
    if (!marked)
        m_window.showMessage(MessageKind::Error, marked.error().text);

    const LinkApplyResult applied = m_links->apply(*options.link);
    if (!applied.ok)
        return fail(
            QStringLiteral("the link %1 cannot be opened: %2").arg(linkText(*options.link), applied.error));
    return true;
}

void HeadlessStation::stop()
{
    if (m_links)
        m_links->closeAll();
    m_engine.reset();
    m_links.reset();
    m_database.reset();
}

} // namespace rm
