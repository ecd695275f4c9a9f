/*
 * Starts the windowless station in a fixed order: link option checked, database, engine, link
 * state reset, then the command line's link. Any failure goes through fail(), which closes what is
 * open and prints one diagnostic line.
 */
#include "app/headless_station.h"

#include "app/console_line.h"
#include "app/station_links.h"

namespace rm {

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
    // Checked here too, so options built without ParseCommandLine fail before anything opens.
    if (!options.link)
        return fail(QStringLiteral("--headless needs --link"));

    const QString error = m_core.openDatabase(options, m_window);
    if (!error.isEmpty())
        return fail(error);
    // The console window serves both as the engine's window and as the links' message boxes.
    m_core.startEngine(options, m_window, m_window);
    m_core.resetLinkState(m_window);

    const LinkApplyResult applied = m_core.links()->apply(*options.link);
    if (!applied.ok)
        return fail(
            QStringLiteral("the link %1 cannot be opened: %2").arg(linkText(*options.link), applied.error));
    return true;
}

void HeadlessStation::stop()
{
    m_core.close();
}

} // namespace rm
