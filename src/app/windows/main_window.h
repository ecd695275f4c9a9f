#pragma once
// TMainform, the main window: menu bar, three tab-less pages (RzPageControl1) hosting the page
// libraries' widgets, the log Memo1, the status bar, the progress window and the cursor. It is
// the engine's window (EngineWindow) and the page libraries' shell (ShellServices): it keeps the
// one selection state, routes the engine's calls to the installed pages, and owns the log-on
// (CurrentUser, System Lock, ApplyRoleLimits).
//
// Message boxes, file dialogs and modal dialogs go through replaceable backends: QMessageBox,
// QFileDialog and exec() in the program; scripts in the tests (tests/testkit/window_station.h).
//
// Ownership: owns the installed page hooks, the progress window and the backends it made; borrows
// the database, the engine and the links (attachStation) and any backend given to it.
// Thread: GUI thread only.

#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/engine_window.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTimer;

namespace rm {

class LogView;
class ProgressWindow;
class QtMessageBoxes;
class QtFileDialogs;

// The three roles, compared as exact texts.
inline const QString RoleAdministrator = QStringLiteral("Administrator");
inline const QString RoleOperator = QStringLiteral("Operator");
inline const QString RoleReadOnly = QStringLiteral("Read-only user");

class TMainform final : public QMainWindow, public EngineWindow, public ShellServices
{
    Q_OBJECT
public:
    // Runs a modal dialog; the test fixture replaces exec() with a script.
    using DialogRunner = std::function<int(QDialog &)>;

    explicit TMainform(QWidget *parent = nullptr);
    ~TMainform() override;

    // The station's parts; before installing pages and before the first show.
    void attachStation(Database &database, CommEngine &engine, StationLinks &links);

    // Backends (nullptr: back to the Qt ones). Borrowed.
    void setMessageBoxBackend(MessageBoxes *boxes);
    void setFileDialogBackend(FileDialogs *dialogs);
    void setDialogRunner(DialogRunner runner);

    // The first show's initialisation (once): first site loaded, link state, flags, pages told.
    // `resetLinks` is the station's own part (glyph, CommStyle, every unit "Disconnected").
    void firstShow(const std::function<void()> &resetLinks);

    // ---- log-on ------------------------------------------------------------------------------

    // The login dialog at start: true once someone logged on; false when it was left by
    // "Cancel", Escape, its close or "Exit" (then exitRequested() tells which).
    bool logOnAtStart();
    // "System Lock" (Ctrl+L).
    void systemLock();
    // The successful log-on's steps: CurrentUser, the user pane, ApplyRoleLimits, maximised,
    // LockMode cleared. `row` is the user's Tab_User row; `typedName` the name as typed.
    void logOn(const QString &typedName, const QString &storedHash, const QString &role, const QString &email);
    // ApplyRoleLimits for CurrentUser.PopeName, then page 0.
    void applyRoleLimits();
    bool lockMode() const { return m_lockMode; }
    bool exitRequested() const { return m_exitRequested; }
    void setExitRequested(bool on) { m_exitRequested = on; }
    // Renames CurrentUser (the own row renamed in the user management) and its pane.
    void renameCurrentUser(const QString &userName);

    // ---- shutdown ----------------------------------------------------------------------------

    // From now on no box or dialog is shown: each returns at once (No, Rejected).
    void beginShutdown() { m_shuttingDown = true; }
    bool shuttingDown() const { return m_shuttingDown; }

    // ---- parts for the dialogs and tests -----------------------------------------------------

    LogView &log() const { return *m_log; }
    // The link name the glyph pane shows.
    QString linkGlyphCaption() const;
    ProgressWindow &progressWindow() const { return *m_progress; }
    bool busyCursor() const { return m_busyCursor; }
    QMenu *menu(const QString &objectName) const;
    QAction *action(const QString &objectName) const;

    // ---- MessageBoxes ------------------------------------------------------------------------
    void showMessage(MessageKind kind, const QString &text) override;
    bool askYesNo(const QString &text) override;

    // ---- EngineWindow: log, status bar, progress ---------------------------------------------
    void appendLog(const QString &line) override;
    void setStatusText(const QString &text) override;
    void setSendResult(const QString &text, SendResultColour colour) override;
    void setLinkGlyph(int image, const QString &caption) override;
    void setProgressCaption(const QString &caption) override;
    void resetProgressBar(int maximum) override;
    void showProgress() override;
    void stepProgress() override;
    void closeProgress() override;
    void setBusyCursor(bool busy) override;

    // ---- EngineWindow: routed to the pages ---------------------------------------------------
    void refreshGrid() override;
    void refreshParameterPage(int page, std::optional<quint16> locateCode) override;
    void refreshAlarmReportPage() override;
    void setTreeNodeImage(quint8 deviceNumber, TreeImage image) override;
    void setChannelSwitchBoxes(quint16 flags) override;
    void setDownlinkChannelBoxes(quint16 flags) override;
    void setFrequencyBox(FrequencyBox box, const QString &text) override;
    void rebuildFrequencyChannelList() override;
    void openSite() override;
    void setSiteEditorAddress(const QString &ip) override;
    void setSiteEditorPort(const QString &port) override;

    // ---- EngineWindow: window state ----------------------------------------------------------
    CurDevInfoRecord currentSite() const override { return m_selection.site; }
    quint32 siteNumber() const override { return m_selection.siteNumber; }
    quint8 deviceNumber() const override { return m_selection.deviceNumber; }
    int currentParameterPage() const override { return m_selection.parameterPage; }
    QString currentParameterClass() const override { return m_selection.parameterClass; }
    bool engineeringMode() const override { return m_selection.engineeringMode; }
    bool remoteUnitCreation() const override { return m_selection.remoteUnitCreation; }
    quint16 uplinkChannelSwitches() const override;
    quint16 downlinkChannelSwitches() const override;
    bool frequencyBoxTicked(FrequencyBox box) const override;
    QString frequencyBoxText(FrequencyBox box) const override;
    bool authenticationOn() const override;
    QStringList frequencyChannelList() const override;
    QString currentUserRole() const override { return m_selection.CurrentUser.PopeName; }
    QString siteEditorName() const override;
    QString siteEditorNumber() const override;
    QString selectedNodeText() const override;
    void setDeviceNumber(quint8 deviceNumber) override;
    void setRemoteUnitCreation(bool on) override { m_selection.remoteUnitCreation = on; }
    void setOpCount(const std::array<quint8, 4> &counts) override { m_selection.site.OpCount = counts; }

    // ---- ShellServices -----------------------------------------------------------------------
    Database &database() override;
    CommEngine &engine() override;
    StationLinks &links() override;
    MessageBoxes &messageBoxes() override { return *this; }
    FileDialogs &fileDialogs() override;
    SelectionState &selection() override { return m_selection; }
    EngineWindow &engineWindow() override { return *this; }
    QWidget *mainWidget() override { return this; }
    void showPage(int index) override;
    int currentPage() const override;
    SitesPageHooks &sitesPage() override { return *m_sites; }
    ConfigPageHooks &configPage() override { return *m_config; }
    RecordsPageHooks &recordsPage() override { return *m_records; }
    void installSitesPage(std::unique_ptr<SitesPageHooks> page) override;
    void installConfigPage(std::unique_ptr<ConfigPageHooks> page) override;
    void installRecordsPage(std::unique_ptr<RecordsPageHooks> page) override;
    int execDialog(QDialog &dialog) override;
    QStringList connectedPeerAddresses() override;

Q_SIGNALS:
    // The main window was closed ("Exit", its close box, the lock's "Exit"): the program ends.
    void closed();
    // "Communication configuration" was chosen (the program opens TFComm).
    void communicationConfigurationRequested();
    // "User management" and "Change password" were chosen.
    void userManagementRequested();
    void changePasswordRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void buildPages();
    void hostPage(int index, PageHooks &page);
    void tickClock();

    // Station parts (borrowed).
    Database *m_database = nullptr;
    CommEngine *m_engine = nullptr;
    StationLinks *m_links = nullptr;

    // Backends: the Qt ones unless replaced.
    std::unique_ptr<QtMessageBoxes> m_qtBoxes;
    std::unique_ptr<QtFileDialogs> m_qtFiles;
    MessageBoxes *m_boxes;
    FileDialogs *m_files;
    DialogRunner m_runner;

    SelectionState m_selection;
    std::unique_ptr<SitesPageHooks> m_sites;
    std::unique_ptr<ConfigPageHooks> m_config;
    std::unique_ptr<RecordsPageHooks> m_records;

    QStackedWidget *m_pages = nullptr;      // RzPageControl1
    QList<QWidget *> m_pageSheets;          // the three pages' containers
    LogView *m_log = nullptr;               // Memo1
    QSplitter *m_splitter = nullptr;
    QLabel *m_userPane = nullptr;           // RzStatusPane6
    QLabel *m_glyphIcon = nullptr;          // RzGlyphStatus1 (image)
    QLabel *m_glyphText = nullptr;          // RzGlyphStatus1 (caption)
    QLabel *m_statusPane = nullptr;         // RzStatusPane1
    QLabel *m_resultPane = nullptr;         // RzStatusPane5
    QLabel *m_clockPane = nullptr;          // RzClockStatus1
    QTimer *m_clockTimer = nullptr;
    ProgressWindow *m_progress = nullptr;   // TFprogress

    bool m_startupPhase = true;   // StartupPhase
    bool m_lockMode = false;      // LockMode
    bool m_exitRequested = false; // ExitRequested
    bool m_busyCursor = false;
    bool m_shuttingDown = false;
    bool m_closedSignalled = false;
};

} // namespace rm
