/*
 * Builds the main window's frame in the constructor: the menu bar, three stacked page sheets above
 * a log in a vertical splitter, the status bar with a one-second clock, and the progress window.
 * Menu commands and the engine's calls are then forwarded to three page hook objects. These begin
 * as the inert base classes until install*Page replaces them and puts their widgets on the sheets.
 * Log-on runs TFLogin through execDialog, and a successful log-on comes back through logOn, which
 * stores CurrentUser and applies the role limits. The flags m_startupPhase, m_lockMode,
 * m_exitRequested and m_shuttingDown are shared across these steps. Once shutdown has begun, boxes
 * and dialogs return at once without showing.
 */
#include "app/windows/main_window.h"

#include "app/station_links.h"
#include "links/client_table.h"

#include "app/windows/log_view.h"
#include "app/windows/login_dialog.h"
#include "app/windows/progress_window.h"
#include "app/windows/qt_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace rm {

namespace {

// The link glyph: image 0 a grey lamp (no link), any other a green one (link up).
QPixmap glyphImage(int image)
{
    // A 14 x 14 transparent square; the ellipse is inset by 1.5 so that the 1-pixel pen (1.5 + 11
    // = 12.5, plus half a pixel of pen) stays inside it.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    // Only 0 gives grey; any other value, 1 or 5 alike, gives the green lamp.
    painter.setBrush(image == 0 ? QColor(160, 160, 160) : QColor(40, 190, 60));
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return pixmap;
}

QLabel *makePane(const QString &name, QWidget *parent)
{
    auto *pane = new QLabel(parent);
    pane->setObjectName(name);
    // Plain text, so a user name or caption containing '<' is shown as typed rather than read as
    // rich text.
    pane->setTextFormat(Qt::PlainText);
    return pane;
}

} // namespace

// m_boxes and m_files start at the window's own Qt backends, which the header declares before
// them, so neither pointer is null after construction.
TMainform::TMainform(QWidget *parent)
    : QMainWindow(parent), m_qtBoxes(std::make_unique<QtMessageBoxes>(this)),
      m_qtFiles(std::make_unique<QtFileDialogs>()), m_boxes(m_qtBoxes.get()), m_files(m_qtFiles.get()),
      m_sites(std::make_unique<SitesPageHooks>()), m_config(std::make_unique<ConfigPageHooks>()),
      m_records(std::make_unique<RecordsPageHooks>())
{
    setObjectName(QStringLiteral("TMainform"));
    setWindowTitle(StationTitle);
    resize(1024, 700);
    buildMenus();
    buildPages();
    buildStatusBar();
    // Made after the status bar; showProgress, stepProgress, closeProgress and closeEvent all use
    // it.
    m_progress = new ProgressWindow(this);
    // StartupPhase is set, LockMode and the answer wait clear, until the first show.
}

TMainform::~TMainform()
{
    // If a wait cursor is still pushed, it is popped here so the application's cursor stack is not
    // left with a wait cursor.
    setBusyCursor(false);
    // The pages' widgets belong to the window's widget tree; the hooks go after them.
    delete m_splitter;
    m_splitter = nullptr;
    m_records.reset();
    m_config.reset();
    m_sites.reset();
}

void TMainform::attachStation(Database &database, CommEngine &engine, StationLinks &links)
{
    // Only the addresses are kept; database(), engine() and links() need these set, while
    // connectedPeerAddresses works without them.
    m_database = &database;
    m_engine = &engine;
    m_links = &links;
}

void TMainform::setMessageBoxBackend(MessageBoxes *boxes)
{
    // A null pointer puts back the window's own Qt backend, so showMessage and askYesNo always
    // have a target.
    m_boxes = boxes ? boxes : m_qtBoxes.get();
}

void TMainform::setFileDialogBackend(FileDialogs *dialogs)
{
    // Same rule as the message boxes: null means the owned Qt file dialogs.
    m_files = dialogs ? dialogs : m_qtFiles.get();
}

void TMainform::setDialogRunner(DialogRunner runner)
{
    // An empty runner makes execDialog fall back to the dialog's own exec().
    m_runner = std::move(runner);
}

// ---- frame -----------------------------------------------------------------------------------

void TMainform::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Every menu and action gets an object name; menu() and action() find them by these names, and
    // applyRoleLimits depends on them.
    bar->setObjectName(QStringLiteral("dxBarManager1"));
    auto addMenu = [bar](const QString &name, const QString &title) {
        QMenu *menu = bar->addMenu(title);
        menu->setObjectName(name);
        return menu;
    };
    // An empty key sequence leaves the action without a shortcut; connecting with this as the
    // context ends the connection when the window is destroyed.
    auto addAction = [this](QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut,
                            auto slot) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };

    QMenu *system = addMenu(QStringLiteral("dxBarSubItemSystem"), QStringLiteral("System"));
    addAction(system, QStringLiteral("dxBarButtonLock"), QStringLiteral("System Lock"),
              QKeySequence(Qt::CTRL | Qt::Key_L), [this] { systemLock(); });
    addAction(system, QStringLiteral("dxBarButtonBackup"), QStringLiteral("Database backup"),
              QKeySequence(Qt::CTRL | Qt::Key_B), [this] { m_records->backup(); });
    addAction(system, QStringLiteral("dxBarButtonRecovery"), QStringLiteral("Database recovery"),
              QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_records->recovery(); });
    system->addSeparator();
    addAction(system, QStringLiteral("dxBarButtonExit"), QStringLiteral("Exit"), QKeySequence(),
              [this] { close(); });

    QMenu *user = addMenu(QStringLiteral("dxBarSubItemUser"), QStringLiteral("User"));
    addAction(user, QStringLiteral("dxBarButtonUsers"), QStringLiteral("User management"), QKeySequence(),
              [this] { Q_EMIT userManagementRequested(); });
    addAction(user, QStringLiteral("dxBarButtonPassword"), QStringLiteral("Change password"), QKeySequence(),
              [this] { Q_EMIT changePasswordRequested(); });

    QMenu *comm = addMenu(QStringLiteral("dxBarSubItemComm"), QStringLiteral("Communication"));
    addAction(comm, QStringLiteral("dxBarButtonComm"), QStringLiteral("Communication configuration"),
              QKeySequence(), [this] { Q_EMIT communicationConfigurationRequested(); });

    QMenu *sites = addMenu(QStringLiteral("dxBarSubItemSites"), QStringLiteral("Site management"));
    // Page 0 is the sites page; page 2 (Alarm Report) is the records page; no menu entry here
    // leads to page 1.
    addAction(sites, QStringLiteral("dxBarButtonSites"), QStringLiteral("Site management"), QKeySequence(),
              [this] { showPage(0); });

    QMenu *report = addMenu(QStringLiteral("dxBarSubItemReport"), QStringLiteral("Report"));
    addAction(report, QStringLiteral("dxBarButtonAlarm"), QStringLiteral("Alarm Report"), QKeySequence(),
              [this] { showPage(2); });

    QMenu *help = addMenu(QStringLiteral("dxBarSubItemHelp"), QStringLiteral("Help"));
    addAction(help, QStringLiteral("dxBarButtonHelp"), QStringLiteral("Help"), QKeySequence(),
              [this] { m_records->help(); });
    addAction(help, QStringLiteral("dxBarButtonAbout"), QStringLiteral("About..."), QKeySequence(),
              [this] { m_records->about(); });

    // Nobody is logged on at start: the role-dependent commands wait for the first log-on.
    action(QStringLiteral("dxBarButtonBackup"))->setEnabled(false);
    action(QStringLiteral("dxBarButtonRecovery"))->setEnabled(false);
}

void TMainform::buildPages()
{
    // The pages sit above the log in one vertical splitter.
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("RzSplitter1"));
    m_pages = new QStackedWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("RzPageControl1"));
    const QStringList names = {QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"),
                               QStringLiteral("TabSheet3")};
    // Each sheet gets a margin-free vertical layout that hostPage fills later; m_pageSheets is
    // indexed in the same order as the stack.
    for (const QString &name : names) {
        auto *sheet = new QWidget(m_pages);
        sheet->setObjectName(name);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(sheet);
        m_pageSheets.append(sheet);
    }
    m_log = new LogView(m_splitter);
    m_splitter->addWidget(m_pages);
    m_splitter->addWidget(m_log);
    // With stretch 0 on the log, extra height on resize goes to the pages, and the pages cannot be
    // dragged down to nothing.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setCollapsible(0, false);
    // The log starts 77 pixels high; the operator may drag it taller.
    m_splitter->setSizes({600, 77});
    setCentralWidget(m_splitter);
}

void TMainform::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("RzStatusBar1"));
    bar->setSizeGripEnabled(false);

    m_userPane = makePane(QStringLiteral("RzStatusPane6"), bar);
    m_userPane->setFixedWidth(231);
    bar->addWidget(m_userPane);

    auto *glyph = new QWidget(bar);
    glyph->setObjectName(QStringLiteral("RzGlyphStatus1"));
    auto *glyphLayout = new QHBoxLayout(glyph);
    glyphLayout->setContentsMargins(2, 0, 6, 0);
    glyphLayout->setSpacing(4);
    m_glyphIcon = new QLabel(glyph);
    m_glyphIcon->setObjectName(QStringLiteral("RzGlyphStatus1Image"));
    m_glyphText = makePane(QStringLiteral("RzGlyphStatus1Caption"), glyph);
    glyphLayout->addWidget(m_glyphIcon);
    glyphLayout->addWidget(m_glyphText);
    bar->addWidget(glyph);
    // The link lamp starts grey with "Disconnected" until the engine reports otherwise.
    setLinkGlyph(0, QStringLiteral("Disconnected"));

    m_statusPane = makePane(QStringLiteral("RzStatusPane1"), bar);
    bar->addWidget(m_statusPane);

    m_resultPane = makePane(QStringLiteral("RzStatusPane5"), bar);
    // Stretch 1 lets the send-result pane take whatever width the fixed panes leave.
    bar->addWidget(m_resultPane, 1);

    m_clockPane = makePane(QStringLiteral("RzClockStatus1"), bar);
    m_clockPane->setFixedWidth(147);
    m_clockPane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A permanent widget sits at the right and is not covered by temporary status messages.
    bar->addPermanentWidget(m_clockPane);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &TMainform::tickClock);
    m_clockTimer->start();
    // One call now, so the clock pane is not blank during the timer's first second.
    tickClock();
}

void TMainform::tickClock()
{
    m_clockPane->setText(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat));
}

QMenu *TMainform::menu(const QString &objectName) const
{
    // findChild searches the whole menu bar tree and returns nullptr when no object has that name.
    return menuBar()->findChild<QMenu *>(objectName);
}

QAction *TMainform::action(const QString &objectName) const
{
    return menuBar()->findChild<QAction *>(objectName);
}

void TMainform::firstShow(const std::function<void()> &resetLinks)
{
    // m_startupPhase is cleared below, so only the first call does anything; later calls return at
    // once.
    if (!m_startupPhase)
        return;
    // The first stored site into the site editor, the map refreshed.
    m_sites->loadFirstSite();
    m_exitRequested = false;
    // An empty function is skipped, leaving the link glyph as it was.
    if (resetLinks)
        resetLinks();
    m_startupPhase = false;
    // The selection starts with no remote unit being created, device number 0 and engineering mode
    // off.
    m_selection.remoteUnitCreation = false;
    m_selection.deviceNumber = 0;
    m_selection.engineeringMode = false;
    // The pages are told only after the shell's own show-time steps above.
    m_sites->mainWindowShown();
    m_config->mainWindowShown();
    m_records->mainWindowShown();
}

// ---- log-on ----------------------------------------------------------------------------------

bool TMainform::logOnAtStart()
{
    // Once shutdown has begun, execDialog returns Rejected without showing the dialog, so
    // loggedOn() stays false.
    TFLogin login(*this, TFLogin::Purpose::Start, this);
    execDialog(login);
    return login.loggedOn();
}

void TMainform::systemLock()
{
    if (m_shuttingDown)
        return;
    // Set before the dialog opens; only logOn clears it, so a lock left by "Exit" keeps it set.
    m_lockMode = true;
    TFLogin login(*this, TFLogin::Purpose::Lock, this);
    login.prefill(m_selection.CurrentUser.UserName, m_selection.CurrentUser.PopeName);
    execDialog(login);
    // The dialog's "Exit" path sets the exit flag; close() then runs closeEvent, which emits
    // closed().
    if (m_exitRequested)
        close();
}

void TMainform::logOn(const QString &typedName, const QString &storedHash, const QString &role,
                      const QString &email)
{
    // The name is stored as typed, e.g. "ADMIN" for a stored "admin", since the dialog ignores
    // letter case.
    m_selection.CurrentUser = CurUserInfoRecord{typedName, storedHash, role, email};
    // E.g. "Current user:ADMIN(Administrator)".
    m_userPane->setText(QStringLiteral("Current user:") + typedName + QLatin1Char('(') + role + QLatin1Char(')'));
    applyRoleLimits();
    // After beginShutdown the window is not shown again.
    if (!m_shuttingDown)
        showMaximized();
    m_lockMode = false;
}

void TMainform::renameCurrentUser(const QString &userName)
{
    m_selection.CurrentUser.UserName = userName;
    // The role part keeps the stored PopeName; renaming "bob" to "rob" as an Operator gives
    // "Current user:rob(Operator)".
    m_userPane->setText(QStringLiteral("Current user:") + userName + QLatin1Char('(') +
                        m_selection.CurrentUser.PopeName + QLatin1Char(')'));
}

void TMainform::applyRoleLimits()
{
    const QString &role = m_selection.CurrentUser.PopeName;
    // An exact text comparison: "administrator" in lower case does not enable backup and recovery.
    const bool administrator = role == RoleAdministrator;
    action(QStringLiteral("dxBarButtonBackup"))->setEnabled(administrator);
    action(QStringLiteral("dxBarButtonRecovery"))->setEnabled(administrator);
    // The whole "User" menu: a read-only user changes no password either.
    QMenu *user = menu(QStringLiteral("dxBarSubItemUser"));
    // An empty or unknown role is not RoleReadOnly, so the User menu stays enabled for it; only
    // backup and recovery need Administrator.
    user->setEnabled(role != RoleReadOnly);
    user->menuAction()->setEnabled(role != RoleReadOnly);
    m_sites->applyRoleLimits(role);
    m_config->applyRoleLimits(role);
    m_records->applyRoleLimits(role);
    // Every log-on and re-application of the limits ends on page 0.
    showPage(0);
}

// ---- MessageBoxes ----------------------------------------------------------------------------

void TMainform::showMessage(MessageKind kind, const QString &text)
{
    // After shutdown the message is dropped, and askYesNo below answers No.
    if (m_shuttingDown)
        return;
    m_boxes->showMessage(kind, text);
}

bool TMainform::askYesNo(const QString &text)
{
    if (m_shuttingDown)
        return false;
    return m_boxes->askYesNo(text);
}

int TMainform::execDialog(QDialog &dialog)
{
    // The order is: no dialog during shutdown, then the replaceable runner, then the modal exec().
    if (m_shuttingDown)
        return QDialog::Rejected;
    if (m_runner)
        return m_runner(dialog);
    return dialog.exec();
}

FileDialogs &TMainform::fileDialogs()
{
    // Never null, because the setter falls back to the owned Qt dialogs.
    return *m_files;
}

// ---- log and status bar ----------------------------------------------------------------------

void TMainform::appendLog(const QString &line)
{
    m_log->appendLine(line);
}

void TMainform::setStatusText(const QString &text)
{
    m_statusPane->setText(text);
}

void TMainform::setSendResult(const QString &text, SendResultColour colour)
{
    // Keep leaves the style sheet alone, so new text keeps the last Lime or Red colour.
    switch (colour) {
    case SendResultColour::Lime:
        m_resultPane->setStyleSheet(QStringLiteral("color: #00c000;"));
        break;
    case SendResultColour::Red:
        m_resultPane->setStyleSheet(QStringLiteral("color: red;"));
        break;
    case SendResultColour::Keep:
        break;
    }
    m_resultPane->setText(text);
}

void TMainform::setLinkGlyph(int image, const QString &caption)
{
    m_glyphIcon->setPixmap(glyphImage(image));
    // The number is also kept as the label's "image" property, where it can be read back beside
    // the drawn pixmap.
    m_glyphIcon->setProperty("image", image);
    m_glyphText->setText(caption);
}

QString TMainform::linkGlyphCaption() const
{
    return m_glyphText->text();
}

// ---- progress window and cursor --------------------------------------------------------------

void TMainform::setProgressCaption(const QString &caption)
{
    m_progress->setCaption(caption);
}

void TMainform::resetProgressBar(int maximum)
{
    m_progress->resetBar(maximum);
}

void TMainform::showProgress()
{
    // Only showing is blocked during shutdown; stepping and hiding still run.
    if (!m_shuttingDown)
        m_progress->showOverMainWindow();
}

void TMainform::stepProgress()
{
    m_progress->step();
}

void TMainform::closeProgress()
{
    m_progress->hide();
}

void TMainform::setBusyCursor(bool busy)
{
    // One override at most: two shows and one close leave the normal cursor.
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// ---- routes to the pages ---------------------------------------------------------------------

void TMainform::refreshGrid()
{
    // Each route goes to whichever hook is installed; the base hooks do nothing and answer 0,
    // false or empty.
    m_sites->refreshGrid();
}

void TMainform::refreshParameterPage(int page, std::optional<quint16> locateCode)
{
    m_config->refreshParameterPage(page, locateCode);
}

void TMainform::refreshAlarmReportPage()
{
    m_records->refreshAlarmReportPage();
}

void TMainform::setTreeNodeImage(quint8 deviceNumber, TreeImage image)
{
    m_config->setTreeNodeImage(deviceNumber, image);
}

void TMainform::setChannelSwitchBoxes(quint16 flags)
{
    m_config->setChannelSwitchBoxes(flags);
}

void TMainform::setDownlinkChannelBoxes(quint16 flags)
{
    m_config->setDownlinkChannelBoxes(flags);
}

void TMainform::setFrequencyBox(FrequencyBox box, const QString &text)
{
    m_config->setFrequencyBox(box, text);
}

void TMainform::rebuildFrequencyChannelList()
{
    m_config->rebuildFrequencyChannelList();
}

void TMainform::openSite()
{
    m_config->openSite();
}

void TMainform::setSiteEditorAddress(const QString &ip)
{
    m_sites->setSiteEditorAddress(ip);
}

void TMainform::setSiteEditorPort(const QString &port)
{
    m_sites->setSiteEditorPort(port);
}

quint16 TMainform::uplinkChannelSwitches() const
{
    return m_config->uplinkChannelSwitches();
}

quint16 TMainform::downlinkChannelSwitches() const
{
    return m_config->downlinkChannelSwitches();
}

bool TMainform::frequencyBoxTicked(FrequencyBox box) const
{
    return m_config->frequencyBoxTicked(box);
}

QString TMainform::frequencyBoxText(FrequencyBox box) const
{
    return m_config->frequencyBoxText(box);
}

bool TMainform::authenticationOn() const
{
    return m_config->authenticationOn();
}

QStringList TMainform::frequencyChannelList() const
{
    return m_config->frequencyChannelList();
}

QString TMainform::siteEditorName() const
{
    return m_sites->siteEditorName();
}

QString TMainform::siteEditorNumber() const
{
    return m_sites->siteEditorNumber();
}

QString TMainform::selectedNodeText() const
{
    return m_config->selectedNodeText();
}

void TMainform::setDeviceNumber(quint8 deviceNumber)
{
    m_selection.deviceNumber = deviceNumber;
    m_config->deviceNumberChanged(deviceNumber);
}

// ---- ShellServices ---------------------------------------------------------------------------

Database &TMainform::database()
{
    // attachStation must have run first; the check is a debug-build assertion.
    Q_ASSERT(m_database);
    return *m_database;
}

CommEngine &TMainform::engine()
{
    Q_ASSERT(m_engine);
    return *m_engine;
}

StationLinks &TMainform::links()
{
    Q_ASSERT(m_links);
    return *m_links;
}

QStringList TMainform::connectedPeerAddresses()
{
    // Before attachStation this answers an empty list instead of asserting.
    return m_links ? m_links->network().clientTable().addressesInUse() : QStringList();
}

void TMainform::showPage(int index)
{
    // An index outside the stack, e.g. -1 or 3, is ignored and the current page stays.
    if (index >= 0 && index < m_pages->count())
        m_pages->setCurrentIndex(index);
}

int TMainform::currentPage() const
{
    return m_pages->currentIndex();
}

void TMainform::hostPage(int index, PageHooks &page)
{
    // at() needs index 0 to 2, matching the three sheets built in buildPages.
    QWidget *sheet = m_pageSheets.at(index);
    // A page installed again replaces the one before.
    while (QLayoutItem *item = sheet->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A hook without a widget leaves the sheet empty.
    if (QWidget *widget = page.pageWidget())
        sheet->layout()->addWidget(widget);
}

void TMainform::installSitesPage(std::unique_ptr<SitesPageHooks> page)
{
    // A null page keeps the hook that is already installed.
    if (!page)
        return;
    // hostPage runs before the move, so the old widget is deleted while its hook still exists; the
    // move then destroys the old hook.
    hostPage(0, *page);
    m_sites = std::move(page);
}

void TMainform::installConfigPage(std::unique_ptr<ConfigPageHooks> page)
{
    if (!page)
        return;
    hostPage(1, *page);
    m_config = std::move(page);
}

void TMainform::installRecordsPage(std::unique_ptr<RecordsPageHooks> page)
{
    if (!page)
        return;
    hostPage(2, *page);
    m_records = std::move(page);
}

// ---- closing ---------------------------------------------------------------------------------

void TMainform::closeEvent(QCloseEvent *event)
{
    // The close is always accepted; the flag makes closed() fire at most once even if closeEvent
    // runs again.
    event->accept();
    m_progress->hide();
    if (!m_closedSignalled) {
        m_closedSignalled = true;
        Q_EMIT closed();
    }
}

} // namespace rm
