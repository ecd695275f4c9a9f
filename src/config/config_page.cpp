/*
 * Runs the Configure page. It builds six parameter pages into the tab widget of a ConfigureWidget;
 * each page is a database model, a view with a value delegate and a refresh coalescer. It also
 * wires the widget's buttons either to database row updates or to engine commands. The shared
 * selection state carries the engineering mode, the current page and class and the site's unit
 * name, and the row buttons and commands copy the shown tab into it before they act.
 * applyControlStates derives every enabled or visible flag from the engineering mode and the
 * read-only role, so each change of either ends with it. Refresh requests from the engine are
 * merged per page and flushed when an answer wait ends.
 */
#include "config/config_page.h"

#include "config/config_page_impl.h"
#include "config/configure_widget.h"
#include "config/device_tree.h"
#include "config/page_columns.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"
#include "config/refresh_coalescer.h"
#include "config/set_value_delegate.h"

#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/comm_engine.h"
#include "protocol/channel_list.h"
#include "protocol/codec_error.h"
#include "store/param_statements.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace rm {

namespace {

// Compared exactly, letter case included, with the role given to applyRoleLimits; any other role
// may change values.
const QString ReadOnlyRole = QStringLiteral("Read-only user");

// Passed as int to onRowButton, where any value other than the first two runs the clearing branch.
enum RowButton { SelectAllRows, CancelAllRows, ClearQueryValues };

// The enum's value indexes the four-element box and tick arrays directly, so its values must run
// from 0 to 3 in the arrays' command order.
std::size_t boxIndex(FrequencyBox box)
{
    return static_cast<std::size_t>(box);
}

} // namespace

std::unique_ptr<ConfigPageHooks> createConfigPage(ShellServices &shell)
{
    return std::make_unique<ConfigPage>(shell);
}

// m_channels starts from the list at start while m_channelInputs stays empty, so the first
// rebuildChannelList never takes its same-texts shortcut, even for four empty texts. The control
// states are applied last, once every model exists to receive setTicksOnly.
ConfigPage::ConfigPage(ShellServices &shell) : m_shell(shell), m_channels(FrequencyListAtStart())
{
    m_ui = new ConfigureWidget;
    buildPages();
    connectControls();
    applyControlStates();
}

// m_ui is a QPointer, so once the main window has deleted the widget as its child, this deletes
// null and does nothing.
ConfigPage::~ConfigPage()
{
    // The widget goes first: its views show the models, which are children of this object.
    delete m_ui.data();
}

QWidget *ConfigPage::pageWidget()
{
    return m_ui;
}

void ConfigPage::buildPages()
{
    SetValueDelegate::Inputs inputs;
    // Both inputs are read at each use, so a toggle of the engineering mode or a rebuilt channel
    // list reaches every delegate without rebuilding it.
    inputs.engineeringMode = [this] { return m_shell.selection().engineeringMode; };
    inputs.frequencyChannels = [this] { return m_channels; };
    for (int page = 0; page < ParameterPageCount; ++page) {
        auto *model = new ParameterPageModel(page, m_shell.database(), m_shell.messageBoxes(), this);
        auto *view = new ParameterView(*model);
        view->setItemDelegate(new SetValueDelegate(*model, inputs, view));
        m_models[std::size_t(page)] = model;
        m_views[std::size_t(page)] = view;
        m_ui->grid->addTab(view, parameterPage(page).tabCaption);
        connect(view, &ParameterView::engineeringKeyPressed, this, &ConfigPage::toggleEngineeringMode);
        // The callback reads m_refreshCodes when it fires, not when the refresh was requested, so
        // among merged requests the code stored last decides the located row; for example, codes
        // 0x10 then 0x20 within one interval locate the row of 0x20.
        m_refreshes[std::size_t(page)] = new RefreshCoalescer(
            RefreshIntervalMs, [this, page] { reloadPage(page, m_refreshCodes[std::size_t(page)]); }, this);
    }
    // The frequency page is reached only in the engineering mode.
    m_ui->grid->setTabVisible(FrequencyPage, false);
    // Index 0 is chosen after the frequency tab is hidden, so the first parameter page is the one
    // shown at start.
    m_ui->grid->setCurrentIndex(0);
}

void ConfigPage::connectControls()
{
    ConfigureWidget &ui = *m_ui;
    connect(ui.tree, &DeviceTree::unitChosen, this, &ConfigPage::onUnitChosen);
    connect(ui.grid, &QTabWidget::currentChanged, this, &ConfigPage::onTabChanged);
    connect(ui.selectAll, &QPushButton::clicked, this, [this] { onRowButton(SelectAllRows); });
    connect(ui.cancelAll, &QPushButton::clicked, this, [this] { onRowButton(CancelAllRows); });
    connect(ui.clearValues, &QPushButton::clicked, this, [this] { onRowButton(ClearQueryValues); });
    connect(ui.allEnable, &QCheckBox::clicked, this, &ConfigPage::onAllEnableClicked);

    const std::pair<QPushButton *, Command> commands[] = {
        {ui.parameterQuery, Command::ParameterQuery},   {ui.parameterSet, Command::ParameterSet},
        {ui.channelQuery, Command::ChannelSwitchQuery}, {ui.channelSet, Command::ChannelSwitchSet},
        {ui.frequencyQuery, Command::FrequencyQuery},   {ui.frequencySet, Command::FrequencySet},
        {ui.authenticationSet, Command::AuthenticationSet},
        {ui.initialiseRemote, Command::InitialiseRemoteUnit},
    };
    // Each click goes through command(), which copies the shown tab into the selection state
    // before the engine starts the Command.
    for (const auto &[button, which] : commands)
        connect(button, &QPushButton::clicked, this, [this, which] { command(which); });

    // An answer's values are shown when its wait ends, never held back by the merging of the
    // refreshes that reports cause.
    connect(&m_shell.engine(), &CommEngine::answerWaitEnded, this, [this] {
        for (RefreshCoalescer *refresh : m_refreshes)
            refresh->flush();
    });

    // clicked is emitted for user clicks and not for setChecked, so ticking the sixteen uplink
    // boxes here does not feed back; unticking one box afterwards leaves ALL ticked.
    connect(ui.allChannels, &QCheckBox::clicked, this, [this](bool checked) {
        for (QCheckBox *box : m_ui->uplinkChannels)
            box->setChecked(checked);
    });
}

// ---- role and engineering mode ----------------------------------------------------------------

void ConfigPage::applyRoleLimits(const QString &role)
{
    m_readOnlyUser = role == ReadOnlyRole;
    applyControlStates();
}

void ConfigPage::mainWindowShown()
{
    // The engineering mode is off at start; both of its Set buttons are disabled.
    m_shell.selection().engineeringMode = false;
    // Forcing the mode off also hides the frequency tab and the Initialize button through
    // applyControlStates, whatever the selection state held before.
    applyControlStates();
}

void ConfigPage::toggleEngineeringMode()
{
    SelectionState &selection = m_shell.selection();
    // Connected to every view's engineeringKeyPressed, so the key toggles the mode from any page.
    selection.engineeringMode = !selection.engineeringMode;
    // Leaving the mode leaves the page it alone shows, for the first page.
    if (!selection.engineeringMode && m_ui->grid->currentIndex() == FrequencyPage)
        m_ui->grid->setCurrentIndex(0);
    applyControlStates();
}

// For example, an Administrator in engineering mode gets every control enabled and the frequency
// tab. A read-only user in that mode still sees the frequency tab, but both engineering Set
// buttons are disabled, the parameter Set and Initialize buttons are hidden, and every model gets
// setTicksOnly(true).
void ConfigPage::applyControlStates()
{
    ConfigureWidget &ui = *m_ui;
    const bool engineering = m_shell.selection().engineeringMode;
    const bool mayChange = !m_readOnlyUser;

    ui.authenticationSet->setEnabled(engineering && mayChange);
    ui.frequencySet->setEnabled(engineering && mayChange);
    ui.channelSet->setEnabled(mayChange);
    ui.parameterSet->setVisible(mayChange);
    ui.initialiseRemote->setVisible(engineering && mayChange);
    ui.grid->setTabVisible(FrequencyPage, engineering);

    // The row-button visibility is kept in m_rowButtonsVisible rather than read back from the
    // buttons, so any later call reapplies it.
    ui.selectAll->setVisible(m_rowButtonsVisible);
    ui.cancelAll->setVisible(m_rowButtonsVisible);
    ui.clearValues->setVisible(m_rowButtonsVisible);
    ui.clearValues->setEnabled(mayChange);
    ui.allEnable->setEnabled(mayChange);
    for (ParameterPageModel *model : m_models)
        model->setTicksOnly(!mayChange);
}

void ConfigPage::setParameterPageButtonsVisible(bool visible)
{
    m_rowButtonsVisible = visible;
    applyControlStates();
}

// ---- tabs, row buttons, commands --------------------------------------------------------------

void ConfigPage::onTabChanged(int index)
{
    // QTabWidget reports -1 when it has no current tab.
    if (index < 0)
        return;
    ConfigureWidget &ui = *m_ui;
    // Both extras are hidden first, so only the shown page's own control appears: the all-enable
    // box on the alarm page, the panel on the frequency page.
    ui.allEnable->setVisible(false);
    ui.panel->setVisible(false);
    SelectionState &selection = m_shell.selection();
    selection.parameterClass = parameterClassOfPage(index);
    if (index == AlarmPage)
        ui.allEnable->setVisible(true);
    if (index == FrequencyPage) {
        ui.panel->setVisible(true);
        // The same rule as in applyControlStates, reapplied when the panel appears.
        ui.frequencySet->setEnabled(selection.engineeringMode && !m_readOnlyUser);
    }
    selection.parameterPage = index;
    // The page may have missed refreshes while another one was shown.
    reloadPage(index, std::nullopt);
}

// Row buttons and commands call this first, so the page and class they act on are those of the tab
// shown, whatever the selection state held.
void ConfigPage::syncWithActiveTab()
{
    const int index = m_ui->grid->currentIndex();
    SelectionState &selection = m_shell.selection();
    selection.parameterPage = index;
    selection.parameterClass = parameterClassOfPage(index);
}

void ConfigPage::onRowButton(int which)
{
    syncWithActiveTab();
    const SelectionState &selection = m_shell.selection();
    // The rows shown: the unit whose parameters the pages hold, whatever node is highlighted.
    const QString unit = selection.site.UnitName.trimmed();
    const QString paramClass = selection.parameterClass;
    // The check comes after syncWithActiveTab, so even a refused clear leaves the selection state
    // on the shown tab. Select all and Cancel stay available to a read-only user.
    if (which == ClearQueryValues && m_readOnlyUser)
        return;
    DbResult<int> done = 0;
    switch (which) {
    case SelectAllRows: done = setSelectFlags(m_shell.database(), unit, paramClass, true); break;
    case CancelAllRows: done = setSelectFlags(m_shell.database(), unit, paramClass, false); break;
    default: done = clearQueryValues(m_shell.database(), unit, paramClass); break;
    }
    // A failed update is reported, but the page is still re-read so it shows what the database
    // holds.
    if (!done)
        m_shell.messageBoxes().showMessage(MessageKind::Error, done.error().text);
    reloadPage(selection.parameterPage, std::nullopt);
}

void ConfigPage::onAllEnableClicked(bool checked)
{
    // The class used is the one set when the alarm page became current; the box is visible only
    // there.
    if (m_readOnlyUser)
        return;
    const SelectionState &selection = m_shell.selection();
    auto done = setAlarmEnables(m_shell.database(), selection.site.UnitName.trimmed(), selection.parameterClass,
                                checked);
    if (!done)
        m_shell.messageBoxes().showMessage(MessageKind::Error, done.error().text);
    reloadPage(AlarmPage, std::nullopt);
}

void ConfigPage::command(Command which)
{
    syncWithActiveTab();
    m_shell.engine().startCommand(which);
}

// ---- page refresh ------------------------------------------------------------------------------

void ConfigPage::refreshParameterPage(int page, std::optional<quint16> locateCode)
{
    // Out-of-range pages are dropped before they index the six-element arrays.
    if (page < 0 || page >= ParameterPageCount)
        return;
    if (!locateCode) {
        // A command about to read its selected rows. Every edit of the page is written to its row
        // at once, so the rows the command reads are current already; the page is re-read once,
        // with the answer (merged refreshes run when the answer wait ends), or at the end of the
        // interval when none comes.
        m_refreshCodes[std::size_t(page)] = std::nullopt;
        m_refreshes[std::size_t(page)]->defer();
        return;
    }
    m_refreshCodes[std::size_t(page)] = locateCode;
    m_refreshes[std::size_t(page)]->request();
}

void ConfigPage::reloadPage(int page, std::optional<quint16> locateCode)
{
    ParameterPageModel &model = *m_models[std::size_t(page)];
    // A failed reload leaves the view as it was and skips locating; a code with no row on the page
    // moves nothing.
    if (!model.reload())
        return;
    if (locateCode) {
        if (const auto row = model.rowOfCode(*locateCode))
            m_views[std::size_t(page)]->moveToRow(*row);
    }
}

void ConfigPage::reopenDatabaseReaders()
{
    // The results are ignored; every page is re-read, shown or not.
    for (ParameterPageModel *model : m_models)
        model->reload();
}

// ---- command panels ----------------------------------------------------------------------------

void ConfigPage::setChannelSwitchBoxes(quint16 flags)
{
    // Bit i of flags sets box i; for example, 0x0005 ticks Ch1 and Ch3 and unticks the other
    // fourteen.
    for (std::size_t i = 0; i < m_ui->uplinkChannels.size(); ++i)
        m_ui->uplinkChannels[i]->setChecked((flags >> i) & 1U);
}

void ConfigPage::setDownlinkChannelBoxes(quint16 flags)
{
    for (std::size_t i = 0; i < m_ui->downlinkChannels.size(); ++i)
        m_ui->downlinkChannels[i]->setChecked((flags >> i) & 1U);
}

quint16 ConfigPage::uplinkChannelSwitches() const
{
    quint16 flags = 0;
    // The reverse packing: Ch1 and Ch16 ticked give 0x8001.
    for (std::size_t i = 0; i < m_ui->uplinkChannels.size(); ++i) {
        if (m_ui->uplinkChannels[i]->isChecked())
            flags |= quint16(1U << i);
    }
    return flags;
}

quint16 ConfigPage::downlinkChannelSwitches() const
{
    quint16 flags = 0;
    for (std::size_t i = 0; i < m_ui->downlinkChannels.size(); ++i) {
        if (m_ui->downlinkChannels[i]->isChecked())
            flags |= quint16(1U << i);
    }
    return flags;
}

void ConfigPage::setFrequencyBox(FrequencyBox box, const QString &text)
{
    m_ui->frequencyBoxes[boxIndex(box)]->setText(text);
}

bool ConfigPage::frequencyBoxTicked(FrequencyBox box) const
{
    return m_ui->frequencyTicks[boxIndex(box)]->isChecked();
}

QString ConfigPage::frequencyBoxText(FrequencyBox box) const
{
    return m_ui->frequencyBoxes[boxIndex(box)]->text();
}

bool ConfigPage::authenticationOn() const
{
    return m_ui->authenticationOn->isChecked();
}

// The result is dropped; an error has already been shown to the user.
void ConfigPage::rebuildFrequencyChannelList()
{
    rebuildChannelList();
}

bool ConfigPage::rebuildChannelList()
{
    const auto &boxes = m_ui->frequencyBoxes;
    const QStringList inputs{boxes[0]->text(), boxes[1]->text(), boxes[2]->text(), boxes[3]->text()};
    // The same four texts give the same list (a site opened again, an answer repeating them).
    if (inputs == m_channelInputs)
        return true;
    try {
        const auto rebuilt = RebuildFrequencyChannelList(inputs[0], inputs[1], inputs[2], inputs[3]);
        // An empty result keeps the old list and does not record the texts, so the same texts are
        // tried again next time; it still counts as success.
        if (rebuilt) {
            m_channels = *rebuilt;
            m_channelInputs = inputs;
        }
        return true;
    } catch (const CodecError &error) {
        // The list keeps its items.
        m_shell.messageBoxes().showMessage(MessageKind::Error, error.text());
        return false;
    }
}

QString ConfigPage::selectedNodeText() const
{
    return m_ui->tree->selectedCaption();
}

} // namespace rm
