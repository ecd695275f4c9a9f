/*
 * Builds the windowed station around TMainform: the constructor wires the window's close and menu
 * requests to this object, start() opens database and engine through StationCore and attaches them
 * to the window, show() applies the command line's link, and stop() takes everything down in a
 * fixed order. LinkBoxes routes the links' messages through the window, turning the start-up "Set
 * successfully!" into a log line. start() must come before show(), logOnAtStart() and the menu
 * handlers, which use m_comm and the core's parts.
 */
#include "app/desktop_station.h"

#include "app/headless_station.h"
#include "app/install_window_pages.h"
#include "app/station_links.h"
#include "app/windows/comm_dialog.h"
#include "app/windows/main_window.h"
#include "app/windows/user_dialogs.h"
#include "engine/comm_engine.h"

#include <QCoreApplication>
#include <QTextStream>

namespace rm {

void DesktopStation::LinkBoxes::showMessage(MessageKind kind, const QString &text)
{
    // Only this exact information text, and only while show() applies the command line's link; any
    // other message, or the same text from a later configuration change, is still a box.
    if (atStart && kind == MessageKind::Information && text == SetSuccessfullyText) {
        m_station.window().appendLog(text);
        return;
    }
    m_station.window().showMessage(kind, text);
}

bool DesktopStation::LinkBoxes::askYesNo(const QString &text)
{
    return m_station.window().askYesNo(text);
}

DesktopStation::DesktopStation(std::FILE *err, QObject *parent)
    : QObject(parent), m_err(err), m_window(std::make_unique<TMainform>())
{
    connect(m_window.get(), &TMainform::closed, this, &DesktopStation::finished);
    connect(m_window.get(), &TMainform::communicationConfigurationRequested, this,
            &DesktopStation::openCommunicationConfiguration);
    connect(m_window.get(), &TMainform::userManagementRequested, this, &DesktopStation::openUserManagement);
    connect(m_window.get(), &TMainform::changePasswordRequested, this, &DesktopStation::openChangePassword);
}

DesktopStation::~DesktopStation()
{
    stop();
}

bool DesktopStation::start(const CommandLine &options, bool installPages)
{
    Q_ASSERT(!running());
    m_options = options;
    const QString error = m_core.openDatabase(options, *m_window);
    if (!error.isEmpty()) {
        // The station cannot run without its database: the reason in a box and on the console.
        m_window->showMessage(MessageKind::Error, error);
        printStationError(m_err, error);
        return false;
    }
    m_core.startEngine(options, *m_window, m_linkBoxes);
    m_window->attachStation(*m_core.database(), *m_core.engine(), *m_core.links());
    m_comm = std::make_unique<TFComm>(*m_window);
    if (installPages)
        installWindowPages(*m_window);
    return true;
}

void DesktopStation::show()
{
    Q_ASSERT(running());
    m_window->showMaximized();
    m_window->firstShow([this] { m_core.resetLinkState(*m_window); });
    if (m_options.link) {
        // atStart brackets the apply call alone, so only its messages are diverted.
        m_linkBoxes.atStart = true;
        const LinkApplyResult applied = m_core.links()->apply(*m_options.link);
        m_linkBoxes.atStart = false;
        // Unlike the headless station, a link that cannot open is not fatal: the window stays up
        // without a link.
        if (!applied.ok)
            m_window->appendLog(
                QStringLiteral("The link %1 cannot be opened: %2").arg(linkText(*m_options.link), applied.error));
    }
}

bool DesktopStation::logOnAtStart()
{
    // Printed before the window's logOnAtStart is called, so the mark comes before the login
    // dialog.
    if (m_options.printReady) {
        // The main window is initialised; the login dialog is about to show.
        QTextStream(stdout) << "ready" << Qt::endl;
    }
    return m_window->logOnAtStart();
}

void DesktopStation::requestTermination()
{
    m_window->beginShutdown();
    QCoreApplication::exit(0);
}

void DesktopStation::stop()
{
    // The destructor calls stop() again after an explicit stop; the flag makes the second call do
    // nothing.
    if (m_stopped)
        return;
    m_stopped = true;
    m_window->beginShutdown();
    // Units are marked "Disconnected" on the way out only when a user confirmed "Exit".
    if (m_window->exitRequested())
        m_core.markAllDisconnected(*m_window);
    // Checked because stop also runs for a station whose start ended at the database error, before
    // startEngine.
    if (m_core.links())
        m_core.links()->closeAll();
    // The dialog is destroyed before the window it was made with.
    m_comm.reset();
    // Pages read the database: they go before it, after the engine that calls them.
    m_core.closeEngine();
    m_window.reset();
    m_core.close();
}

void DesktopStation::openCommunicationConfiguration()
{
    m_comm->openFromMenu();
}

void DesktopStation::openUserManagement()
{
    // Each request builds a new dialog over the window and runs it through the window's
    // execDialog.
    TFuser dialog(*m_window);
    m_window->execDialog(dialog);
}

void DesktopStation::openChangePassword()
{
    // The account whose password changes is the user currently held in the window's selection.
    const CurUserInfoRecord &user = m_window->selection().CurrentUser;
    TFModifyPw dialog(*m_window, user.UserName);
    m_window->execDialog(dialog);
}

} // namespace rm
