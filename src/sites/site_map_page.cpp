/*
 * Runs the site map page, which stacks a legend, the site grid and the site editor box, and owns a
 * popup menu of site details. Signals from the grid drive selection, opening and the popup. The
 * box's buttons switch between browsing and an editing mode (creating or editing) held in m_mode,
 * and every handler returns early when the mode does not fit. Selecting a cell looks up the site's
 * main unit, fills the box and copies the row into the shared selection state and the engine's
 * current address through makeCurrent. Map reads requested through refreshGrid are rate-limited by
 * a single-shot timer, while saves, deletes and loads read at once through refreshGridNow.
 */
#include "sites/site_map_page.h"

#include "app/station_links.h"
#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/comm_engine.h"
#include "sites/map_legend.h"
#include "sites/site_editor_box.h"
#include "sites/site_map_grid.h"
#include "sites/site_store.h"
#include "store/database.h"
#include "store/store_keys.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace rm {

namespace {

// The second part of every findUnit key on this page: each lookup fetches a site's main-unit row.
const QString MainUnit = QStringLiteral("00");

// Clamps to 0..255 before narrowing, so out-of-range stored counts saturate instead of wrapping:
// 300 gives 255 and -4 gives 0.
quint8 byteOf(qint64 value)
{
    return static_cast<quint8>(std::clamp<qint64>(value, 0, 255));
}

} // namespace

SitesPage::SitesPage(ShellServices &shell) : m_shell(shell)
{
    // Created without a parent; the destructor deletes it only if nobody has reparented it.
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("BaseInformationPage"));
    auto *layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(createMapLegend(m_page));
    m_grid = new SiteMapGrid(m_page);
    // The query runs at each grid paint, so the grid follows the engine's current CommStyle, not
    // the one at construction.
    m_grid->setNetworkLinkQuery([this] { return m_shell.engine().state().CommStyle == CommNetwork; });
    layout->addWidget(m_grid, 1);
    m_box = new SiteEditorBox(m_page);
    layout->addWidget(m_box);
    m_box->deleteButton()->hide(); // nobody is logged on yet

    m_popup = new QMenu(m_page);
    m_popup->setObjectName(QStringLiteral("PopupMenu3"));
    // Six placeholder actions whose order must match the captions written by onPopupRequested.
    // They stay hidden until a popup opens over an occupied cell.
    for (const char *name : {"DeviceName1", "DeviceNum1", "Area1", "Location1", "IPAddress1", "IPPort1"}) {
        QAction *action = m_popup->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        action->setVisible(false);
    }

    connect(m_grid, &SiteMapGrid::cellSelected, this, &SitesPage::onCellSelected);
    connect(m_grid, &SiteMapGrid::openRequested, this, &SitesPage::onOpenRequested);
    connect(m_grid, &SiteMapGrid::popupRequested, this, &SitesPage::onPopupRequested);
    connect(m_box->newButton(), &QPushButton::clicked, this, &SitesPage::onNewOrCancel);
    connect(m_box->editButton(), &QPushButton::clicked, this, &SitesPage::onEditOrSave);
    connect(m_box->deleteButton(), &QPushButton::clicked, this, &SitesPage::onDelete);
    connect(m_box, &SiteEditorBox::siteNumberFocusLost, this, &SitesPage::padSiteNumber);

    // Single-shot: refreshGrid starts it once, and requests that arrive while it is running are
    // absorbed into that one read.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SitesPage::refreshGridNow);
}

SitesPage::~SitesPage()
{
    // The main window parents the page; a page never installed is ours to delete.
    if (m_page && !m_page->parent())
        delete m_page.data();
}

QWidget *SitesPage::pageWidget()
{
    return m_page;
}

// ---- roles --------------------------------------------------------------------------------------

bool SitesPage::readOnly() const
{
    return m_shell.selection().CurrentUser.PopeName == ReadOnlyRole;
}

bool SitesPage::administrator() const
{
    return m_shell.selection().CurrentUser.PopeName == AdministratorRole;
}

void SitesPage::applyRoleLimits(const QString &role)
{
    // If the role becomes read-only during an edit, the edit is cancelled first, so the stored
    // site is back in the box before the box is hidden.
    if (role == ReadOnlyRole && m_mode != EditorMode::Browsing)
        cancelEditing();
    m_box->setVisible(role != ReadOnlyRole);
    // The Delete button is shown only for the administrator role.
    m_box->deleteButton()->setVisible(role == AdministratorRole);
}

// ---- map refresh --------------------------------------------------------------------------------

void SitesPage::refreshGrid()
{
    // Reports, peers and frames each ask for a refresh: one read serves all that came meanwhile.
    if (m_refreshTimer.isActive())
        return;
    // With no earlier read, the wait counts as a full interval, so the delay is zero. Otherwise
    // the read waits out what is left of the interval since the last read: after 300 ms have
    // passed, the delay is the interval minus 300. A negative remainder clamps to zero.
    const qint64 since = m_sinceRead.isValid() ? m_sinceRead.elapsed() : MapRefreshIntervalMs;
    m_refreshTimer.start(static_cast<int>(std::max<qint64>(0, MapRefreshIntervalMs - since)));
}

void SitesPage::refreshGridNow()
{
    // Stopping the timer lets a direct call also absorb a delayed read that is still pending.
    m_refreshTimer.stop();
    ++m_mapReads;
    // Restarted before the read, so a failed read also counts toward the rate limit.
    m_sinceRead.restart();
    auto map = readSiteMap(m_shell.database());
    if (!map) {
        // A closed or failing database (a restore in progress) keeps the last picture; the
        // reason is shown once, not at every refresh.
        if (!m_mapErrorShown)
            m_shell.engineWindow().setStatusText(map.error().text);
        m_mapErrorShown = true;
        return;
    }
    // Cleared on success, so the next failure is reported again.
    m_mapErrorShown = false;
    m_grid->setSnapshot(*map);
}

// ---- current site -------------------------------------------------------------------------------

void SitesPage::makeCurrent(const Row *mainRow)
{
    SelectionState &selection = m_shell.selection();
    CurDevInfoRecord &site = selection.site;
    // A null row clears the shared site, the site number and the engine's address. The selected
    // cell coordinates are left untouched.
    if (!mainRow) {
        site.DevName.clear();
        site.DevNum.clear();
        site.Email.clear();
        site.Area.clear();
        site.Location.clear();
        site.DevType.clear();
        site.FarNum = 0;
        site.OpCount = {};
        selection.siteNumber = 0;
        m_shell.engine().setCurrentDeviceAddress(QString(), QString());
        return;
    }
    const Row &row = *mainRow;
    site.DevName = row.text(u"DevName").trimmed();
    site.DevNum = row.text(u"DevNum").trimmed();
    site.Email = row.text(u"Email");
    site.Area = row.text(u"Area").trimmed();
    site.Location = row.text(u"Location").trimmed();
    site.DevType = row.text(u"DevType");
    site.FarNum = byteOf(row.integer(u"FarNum"));
    site.OpCount = {byteOf(row.integer(u"Op1SubDevNum")), byteOf(row.integer(u"Op2SubDevNum")),
                    byteOf(row.integer(u"Op3SubDevNum")), byteOf(row.integer(u"Op4SubDevNum"))};
    bool ok = false;
    // Site numbers are hexadecimal text: "0000001A" gives 26. Text that does not parse gives 0.
    const quint32 number = site.DevNum.toUInt(&ok, 16);
    selection.siteNumber = ok ? number : 0;
    // Sent to as the network sees it: 010.001.000.255 is 10.1.0.255.
    m_shell.engine().setCurrentDeviceAddress(canonicalIpv4(row.text(u"IPAddress")), row.text(u"IPPort"));
}

void SitesPage::selectCellQuietly(int column, int row)
{
    // Writes only the shared selection and the grid cursor. setSelectedCell emits no cellSelected,
    // so the box and the current site are not reloaded.
    const bool inside = SiteMapSnapshot::inside(column, row);
    m_shell.selection().cellColumn = inside ? column : -1;
    m_shell.selection().cellRow = inside ? row : -1;
    m_grid->setSelectedCell(column, row);
}

void SitesPage::browse(bool occupied)
{
    m_box->newButton()->setText(QStringLiteral("New"));
    m_box->editButton()->setText(QStringLiteral("Edit"));
    // An empty cell enables only New; an occupied one enables Edit and Delete instead.
    m_box->newButton()->setEnabled(!occupied);
    m_box->editButton()->setEnabled(occupied);
    m_box->deleteButton()->setEnabled(occupied);
    m_box->enableFields(false);
    m_box->showRequiredNote(false);
    m_grid->setEnabled(true);
    m_mode = EditorMode::Browsing;
}

void SitesPage::endEditing()
{
    // Unlike browse, it leaves the buttons' enabled states as they were and does nothing when
    // already browsing.
    if (m_mode == EditorMode::Browsing)
        return;
    m_box->newButton()->setText(QStringLiteral("New"));
    m_box->editButton()->setText(QStringLiteral("Edit"));
    m_box->enableFields(false);
    m_box->showRequiredNote(false);
    m_grid->setEnabled(true);
    m_mode = EditorMode::Browsing;
}

// ---- selection, opening, popup ------------------------------------------------------------------

void SitesPage::onCellSelected(int column, int row)
{
    // Selection changes are ignored during an edit; the grid is disabled then anyway.
    if (m_mode != EditorMode::Browsing)
        return;
    SelectionState &selection = m_shell.selection();
    selection.cellColumn = column;
    selection.cellRow = row;

    const auto emptyCell = [this] {
        m_box->clearTextFields();
        browse(false);
    };
    const auto &cell = m_grid->cellAt(column, row);
    if (!cell) {
        emptyCell(); // the current site stays what it was
        return;
    }
    auto found = findUnit(m_shell.database(), {cell->devNum, MainUnit});
    if (!found) {
        // After a lookup error, the box, the mode and the current site keep what they had.
        showDatabaseError(found.error().text);
        return;
    }
    if (!*found) {
        // The site went since the last refresh (a restore, another station's write).
        refreshGridNow();
        emptyCell();
        return;
    }
    const Row &mainRow = **found;
    m_box->fill(mainRow);
    // Remembered so that Cancel can reload this site's stored row.
    m_locatedDevNum = mainRow.text(u"DevNum");
    makeCurrent(&mainRow);
    browse(true);
}

void SitesPage::onOpenRequested()
{
    if (m_mode != EditorMode::Browsing)
        return;
    const SelectionState &selection = m_shell.selection();
    // Opens only an occupied selected cell, then switches the shell to page 1.
    if (!SiteMapSnapshot::inside(selection.cellColumn, selection.cellRow)
        || !m_grid->cellAt(selection.cellColumn, selection.cellRow))
        return;
    m_shell.configPage().openSite();
    m_shell.showPage(1);
}

void SitesPage::onPopupRequested(const QPoint &globalPos)
{
    const SelectionState &selection = m_shell.selection();
    const bool occupied = SiteMapSnapshot::inside(selection.cellColumn, selection.cellRow)
                          && m_grid->cellAt(selection.cellColumn, selection.cellRow).has_value();
    // Over an empty cell, every action is hidden and no popup is shown.
    const QList<QAction *> items = m_popup->actions();
    for (QAction *item : items)
        item->setVisible(occupied);
    if (!occupied)
        return;
    const CurDevInfoRecord &site = selection.site;
    const EngineState &state = m_shell.engine().state();
    // The site fields come from the shared current site; the address and port come from the
    // engine's state, not from the box.
    const QStringList captions{QStringLiteral("Site name:") + site.DevName,
                               QStringLiteral("Station number:") + site.DevNum,
                               QStringLiteral("Regional:") + site.Area,
                               QStringLiteral("Device type:") + site.DevType,
                               QStringLiteral("Device IP address:") + state.CurDevIP,
                               QStringLiteral("Device IP Port:") + state.CurDevPort};
    // Pairs actions with captions by position; the bounds check stops at the shorter of the two
    // lists.
    for (int i = 0; i < items.size() && i < captions.size(); ++i)
        items[i]->setText(captions[i]);
    // Right-aligned: the popup ends at the pointer.
    m_popup->popup(globalPos - QPoint(m_popup->sizeHint().width(), 0));
}

// ---- the box's buttons --------------------------------------------------------------------------

void SitesPage::onNewOrCancel()
{
    if (m_mode == EditorMode::Browsing)
        startNew();
    else
        cancelEditing();
}

void SitesPage::onEditOrSave()
{
    if (m_mode == EditorMode::Browsing)
        startEdit();
    else
        save();
}

void SitesPage::startNew()
{
    const SelectionState &selection = m_shell.selection();
    // New needs a role that is not read-only and an empty selected cell.
    if (readOnly() || !SiteMapSnapshot::inside(selection.cellColumn, selection.cellRow)
        || m_grid->cellAt(selection.cellColumn, selection.cellRow))
        return;
    m_box->showRequiredNote(true);
    m_grid->setEnabled(false);
    for (QLineEdit *edit : {m_box->siteName(), m_box->siteNumber(), m_box->telephone(), m_box->regional(),
                            m_box->position(), m_box->ipAddress(), m_box->ipPort()})
        edit->clear();
    // A new site starts with the current local time as its build time.
    m_box->setBuildTimeText(storedDateTimeText(QDateTime::currentDateTime()));
    m_mode = EditorMode::Creating;
    m_box->enableFields(true);
    m_box->newButton()->setText(QStringLiteral("Cancel"));
    m_box->editButton()->setText(QStringLiteral("Save"));
    m_box->deleteButton()->setEnabled(false);
    m_box->editButton()->setEnabled(true);
    m_box->newButton()->setEnabled(true);
    m_box->siteName()->setFocus();
}

void SitesPage::startEdit()
{
    const SelectionState &selection = m_shell.selection();
    if (readOnly() || !SiteMapSnapshot::inside(selection.cellColumn, selection.cellRow)
        || !m_grid->cellAt(selection.cellColumn, selection.cellRow))
        return;
    m_mode = EditorMode::Editing;
    // The address before the edit, passed to checkDuplicates with the site's name and number as
    // the baseline of this edit.
    m_addressBeforeEditing = m_box->ipAddress()->text();
    m_box->showRequiredNote(true);
    m_box->editButton()->setText(QStringLiteral("Save"));
    m_box->newButton()->setText(QStringLiteral("Cancel"));
    m_box->enableFields(true);
    m_grid->setEnabled(false);
    m_box->deleteButton()->setEnabled(false);
    m_box->newButton()->setEnabled(true);
    m_box->editButton()->setEnabled(true);
    m_box->siteName()->setFocus();
}

void SitesPage::cancelEditing()
{
    // Read before browse resets m_mode.
    const bool wasCreating = m_mode == EditorMode::Creating;
    std::optional<Row> located;
    // The last located site is read back from the database, so unsaved changes are dropped. If it
    // is gone, or the read fails, the text fields are emptied instead.
    if (!m_locatedDevNum.isEmpty()) {
        if (auto found = findUnit(m_shell.database(), {m_locatedDevNum, MainUnit}); found && *found)
            located = **found;
    }
    if (located) {
        m_box->fill(*located);
        makeCurrent(&*located);
    } else {
        m_box->clearTextFields();
    }
    // After a cancelled New, the selected cell is still empty, so only New is enabled; after a
    // cancelled Edit, the cell is occupied.
    browse(!wasCreating);
}

void SitesPage::padSiteNumber()
{
    // Acts only while creating or editing, so browsing never rewrites a stored number.
    if (m_mode == EditorMode::Browsing)
        return;
    QLineEdit *number = m_box->siteNumber();
    // An empty number stays empty, so that Save can say it is missing.
    if (!number->text().isEmpty())
        number->setText(paddedSiteNumber(number->text()));
}

UnitRecord SitesPage::recordFromBox() const
{
    UnitRecord record;
    record.devName = m_box->siteName()->text().trimmed();
    record.devNum = m_box->siteNumber()->text().trimmed();
    record.devTel = m_box->telephone()->text();
    record.area = m_box->regional()->text();
    record.location = m_box->position()->text().trimmed();
    record.buildTime = m_box->buildTimeText();
    record.ipAddress = m_box->ipAddress()->text().trimmed();
    record.ipPort = m_box->ipPort()->text().trimmed();
    record.devType = m_box->deviceType()->currentText();
    // An index of -1 (no current item) becomes 0.
    record.farNum = std::max(0, m_box->remoteUnits()->currentIndex());
    record.col = m_shell.selection().cellColumn;
    record.row = m_shell.selection().cellRow;
    return record;
}

void SitesPage::save()
{
    if (readOnly() || m_mode == EditorMode::Browsing)
        return;
    // Padded first, so the checks and the saved record see the same number that the field shows.
    padSiteNumber();
    const SiteFields fields{m_box->siteName()->text(), m_box->siteNumber()->text(), m_box->telephone()->text(),
                            m_box->ipAddress()->text(), m_box->ipPort()->text()};
    MessageBoxes &boxes = m_shell.messageBoxes();
    if (const auto failure = checkSiteFields(fields)) {
        boxes.showMessage(failure->kind, failure->text);
        return;
    }
    const auto existing = mainUnits(m_shell.database());
    if (!existing) {
        showDatabaseError(existing.error().text);
        return;
    }
    const CurDevInfoRecord &site = m_shell.selection().site;
    // The current site is still the one from before the edit, so its name and number form the
    // baseline.
    const EditBaseline baseline{site.DevName, site.DevNum, m_addressBeforeEditing};
    if (const auto failure = checkDuplicates(*existing, fields, m_mode, baseline)) {
        boxes.showMessage(failure->kind, failure->text);
        return;
    }

    const UnitRecord record = recordFromBox();
    // A selection without a valid cell has nowhere to place the site, so nothing is saved.
    if (!SiteMapSnapshot::inside(record.col.value_or(-1), record.row.value_or(-1)))
        return;
    // The site is connected exactly when the network link's peer table holds its address.
    const LinkPort &links = m_shell.links();
    const bool connected = links.peerRegistered(canonicalIpv4(record.ipAddress));
    // Editing passes the site's number from before the edit; creating passes none.
    const std::optional<QString> replaced =
        m_mode == EditorMode::Editing ? std::optional<QString>(site.DevNum) : std::nullopt;
    if (auto saved = saveSite(m_shell.database(), record, replaced, connected); !saved) {
        showDatabaseError(saved.error().text);
        return;
    }

    // Read back after the save, so the shared current site matches what was stored, including a
    // changed number.
    auto found = findUnit(m_shell.database(), {record.devNum, MainUnit});
    if (found && *found) {
        makeCurrent(&**found);
        m_locatedDevNum = record.devNum;
    }
    browse(true);
    // Read at once rather than through the timer, so the saved cell shows immediately.
    refreshGridNow();
    m_shell.configPage().setParameterPageButtonsVisible(true);
}

void SitesPage::onDelete()
{
    const CurDevInfoRecord &site = m_shell.selection().site;
    // Deleting needs the administrator role, browsing mode and a current site.
    if (!administrator() || m_mode != EditorMode::Browsing || site.DevNum.isEmpty())
        return;
    if (!m_shell.messageBoxes().askYesNo(DeleteSiteQuestion))
        return;
    if (auto deleted = deleteSite(m_shell.database(), site.DevNum); !deleted) {
        showDatabaseError(deleted.error().text);
        return;
    }
    // Refreshed before the next site is chosen, so the grid no longer shows the deleted one.
    refreshGridNow();
    auto remaining = mainUnits(m_shell.database());
    if (!remaining) {
        showDatabaseError(remaining.error().text);
        return;
    }
    if (remaining->isEmpty()) {
        m_box->clearTextFields();
        makeCurrent(nullptr);
        m_locatedDevNum.clear();
        m_shell.configPage().setParameterPageButtonsVisible(false);
        m_shell.engineWindow().setStatusText(NoSiteText);
        browse(false); // the selected cell is empty now
        return;
    }
    // Otherwise the first remaining main unit becomes current, and its cell is selected without a
    // cellSelected round trip.
    const Row &first = remaining->at(0);
    m_box->fill(first);
    makeCurrent(&first);
    m_locatedDevNum = first.text(u"DevNum");
    const int column = static_cast<int>(first.integer(u"Col"));
    const int row = static_cast<int>(first.integer(u"Row"));
    selectCellQuietly(column, row);
    browse(SiteMapSnapshot::inside(column, row));
}

// ---- Load first site ----------------------------------------------------------------------------

void SitesPage::loadFirstSite()
{
    // Any open edit is left without restoring the fields; the branches below set the box anew.
    endEditing();
    refreshGridNow();
    auto sites = mainUnits(m_shell.database());
    if (!sites) {
        showDatabaseError(sites.error().text);
    } else if (sites->isEmpty()) {
        m_shell.engineWindow().setStatusText(NoSiteText);
        if (!m_locatedDevNum.isEmpty())
            m_box->clearTextFields(); // no longer a stored site
        makeCurrent(nullptr);
        m_locatedDevNum.clear();
        selectCellQuietly(-1, -1);
        for (QPushButton *button : {m_box->newButton(), m_box->editButton(), m_box->deleteButton()})
            button->setEnabled(false);
    } else {
        const Row &first = sites->at(0);
        m_box->fill(first);
        makeCurrent(&first);
        m_locatedDevNum = first.text(u"DevNum");
        // The box shows this site: its cell is the selected one, so Edit and Save keep it there.
        const int column = static_cast<int>(first.integer(u"Col"));
        const int row = static_cast<int>(first.integer(u"Row"));
        // The stored cell counts only if the fresh snapshot shows this same site there, compared
        // without regard to case. Otherwise no cell is selected and all three buttons stay
        // disabled.
        const bool placed = SiteMapSnapshot::inside(column, row) && m_grid->cellAt(column, row)
                            && m_grid->cellAt(column, row)->devNum.compare(m_locatedDevNum, Qt::CaseInsensitive) == 0;
        selectCellQuietly(placed ? column : -1, placed ? row : -1);
        browse(placed);
        if (!placed) {
            for (QPushButton *button : {m_box->newButton(), m_box->editButton(), m_box->deleteButton()})
                button->setEnabled(false);
        }
    }
    // Runs whatever the outcome above, then shows page 0.
    m_shell.recordsPage().resetToFullList();
    m_shell.showPage(0);
}

// ---- what the engine writes and reads -----------------------------------------------------------

void SitesPage::setSiteEditorAddress(const QString &ip)
{
    // The box shows the stored site while browsing; what the operator is typing is left alone.
    if (m_mode == EditorMode::Browsing)
        m_box->ipAddress()->setText(ip);
}

void SitesPage::setSiteEditorPort(const QString &port)
{
    // Like the address, the port is overwritten only while browsing.
    if (m_mode == EditorMode::Browsing)
        m_box->ipPort()->setText(port);
}

QString SitesPage::siteEditorName() const
{
    // Reads the box as it stands, whether or not it has been edited.
    return m_box->siteName()->text();
}

QString SitesPage::siteEditorNumber() const
{
    return m_box->siteNumber()->text();
}

void SitesPage::showDatabaseError(const QString &text)
{
    // Every database failure on this page is shown as an error message box.
    m_shell.messageBoxes().showMessage(MessageKind::Error, text);
}

} // namespace rm
