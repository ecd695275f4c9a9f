/*
 * Builds the GUI test fixture in a fixed order: a temporary data folder (StationData), then any
 * requested sites and accounts written into its database, then a CommandLine pointing at that
 * folder, and finally a DesktopStation whose main window gets the scripted message boxes, file
 * dialogs and dialog runner before start(). Each step that fails writes m_error and returns, so
 * ok() is false and the later steps never ran. m_station exists only once the folder, sites,
 * accounts and link choice succeeded. findObject and stop check for it, but the other accessors
 * dereference it directly.
 */
#include "testkit/window_station.h"

#include "app/command_line.h"
#include "app/desktop_station.h"
#include "app/station_links.h"
#include "app/windows/log_view.h"
#include "app/windows/main_window.h"
#include "e2e/support/free_port.h"
#include "engine/comm_engine.h"
#include "store/database.h"
#include "store/password.h"
#include "store/user_statements.h"
#include "testkit/gui_app.h"

#include <QApplication>

namespace rm::test {

namespace {

bool storeAccounts(const QString &databasePath, const QList<WindowStationOptions::Account> &accounts,
                   QString *error)
{
    // With no accounts the database file is not opened at all.
    if (accounts.isEmpty())
        return true;
    auto opened = Database::open(databasePath);
    if (!opened) {
        *error = opened.error().text;
        return false;
    }
    // The first failing account ends the loop; accounts stored before it stay in the file.
    for (const auto &account : accounts) {
        const auto hash = hashPassword(account.password);
        if (!hash) {
            *error = QStringLiteral("cannot hash a password");
            return false;
        }
        // Only name and role are set; the other user fields stay empty.
        const auto inserted = insertUser(*opened.value(), {account.name, {}, account.role, {}, {}}, *hash);
        if (!inserted) {
            *error = inserted.error().text;
            return false;
        }
    }
    return true;
}

} // namespace

WindowStation::WindowStation(const WindowStationOptions &options)
{
    ensureGuiApp();
    // StationData reports a failed setup through error() instead of throwing, so it is checked
    // before anything else.
    m_data = std::make_unique<StationData>();
    if (!m_data->error().isEmpty()) {
        m_error = m_data->error();
        return;
    }
    for (const WindowSite &site : options.sites) {
        if (!m_data->addSite(site)) {
            m_error = m_data->error();
            return;
        }
    }
    // storeAccounts writes its message straight into m_error.
    if (!storeAccounts(m_data->databasePath(), options.accounts, &m_error))
        return;

    CommandLine command;
    command.dataDir = m_data->root();
    command.testTimerDivisor = options.timerDivisor;
    if (!options.link.isEmpty()) {
        m_port = freePort();
        QString why;
        // The free port is appended to the transport name, e.g. link "udp" and port 40123 give
        // "udp:40123".
        command.link = ParseLinkChoice(options.link + QLatin1Char(':') + QString::number(m_port), &why);
        if (!command.link) {
            m_error = why;
            return;
        }
    }

    // m_station is declared after the scripted backends, so it is destroyed before them and the
    // pointers handed to the window below stay valid while the station goes down.
    m_station = std::make_unique<DesktopStation>();
    TMainform &main = m_station->window();
    main.setMessageBoxBackend(&m_boxes);
    main.setFileDialogBackend(&m_files);
    main.setDialogRunner([this](QDialog &dialog) { return m_dialogs.run(dialog); });
    if (!m_station->start(command, options.installPages)) {
        m_error = QStringLiteral("the station did not start: ") + m_boxes.texts().join(QStringLiteral(" | "));
        return;
    }
    if (options.show)
        m_station->show();
    // start() can succeed with a closed network link, so the link is checked separately, with the
    // log and box texts as the explanation.
    if (!options.link.isEmpty() && !m_station->core().links()->network().isOpen())
        m_error = QStringLiteral("the link did not start: ") + logLines().join(QLatin1Char('\n')) +
                  m_boxes.texts().join(QStringLiteral(" | "));
}

WindowStation::~WindowStation()
{
    // The station is stopped while the scripted backends and the data folder still exist.
    stop();
}

void WindowStation::stop()
{
    if (m_station)
        m_station->stop();
}

TMainform &WindowStation::window()
{
    return m_station->window();
}

ShellServices &WindowStation::shell()
{
    return m_station->window();
}

CommEngine &WindowStation::engine()
{
    return *m_station->core().engine();
}

StationLinks &WindowStation::links()
{
    return *m_station->core().links();
}

Database &WindowStation::database()
{
    return *m_station->core().database();
}

QString WindowStation::dataFolder() const
{
    return m_data->root();
}

QString WindowStation::databasePath() const
{
    return m_data->databasePath();
}

bool WindowStation::logOnAs(const QString &userName, const QString &role)
{
    const auto found = findUser(database(), userName);
    // findUser can succeed without a row (no such user); the role must equal the stored PopeName
    // exactly.
    if (!found || !found.value() || found.value()->text(u"PopeName") != role)
        return false;
    const Row &row = *found.value();
    // The stored UserPsw hash is passed on, not a plain password.
    window().logOn(userName, row.text(u"UserPsw"), role, row.text(u"Email"));
    return true;
}

bool WindowStation::addUser(const QString &userName, const QString &password, const QString &role,
                            const QString &trueName)
{
    const auto hash = hashPassword(password);
    if (!hash)
        return false;
    return insertUser(database(), {userName, trueName, role, {}, {}}, *hash).ok();
}

// Search order: the main window itself, its children, then each top-level widget and its children.
// The first match wins when names repeat.
QObject *WindowStation::findObject(const QString &objectName) const
{
    if (!m_station)
        return nullptr;
    TMainform &main = m_station->window();
    if (main.objectName() == objectName)
        return &main;
    if (QObject *inMain = main.findChild<QObject *>(objectName))
        return inMain;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == objectName)
            return window;
        if (QObject *inside = window->findChild<QObject *>(objectName))
            return inside;
    }
    return nullptr;
}

QStringList WindowStation::logLines()
{
    return window().log().lines();
}

} // namespace rm::test

// The fixture's QApplication lives to the end of the program (gui_app.h), so fontconfig's caches
// are never released; they are the library's, not ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
