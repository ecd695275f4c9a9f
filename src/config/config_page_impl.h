#pragma once
// The "Configure" page (page 1 of the main window): the device tree, the six parameter pages
// and the command panels, and the opening of a site into them. It implements ConfigPageHooks:
// the main window routes the engine's calls for this page here (page refresh, tree images,
// panel boxes, the channel list) and reads the panels through the getters.
//
// The page reads and writes the selection state (shell.selection()): UnitName and NodeIndex of
// the current site record, the device number, the current parameter page and class and the
// engineering mode. Its commands go through CommEngine::startCommand, one Command per button.
//
// Ownership: the page owns its widget until the main window parents it, and deletes it with
// itself; the models are children of the page. Thread: GUI thread only.

#include "app/windows/page_hooks.h"
#include "config/configure_widget.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <array>
#include <memory>
#include <optional>

namespace rm {

class ParameterPageModel;
struct ParameterRow;
class ParameterView;
class RefreshCoalescer;
class ShellServices;
enum class Command;

class ConfigPage : public QObject, public ConfigPageHooks {
    Q_OBJECT
public:
    explicit ConfigPage(ShellServices &shell);
    ~ConfigPage() override;

    // Merged page refreshes wait at most this long.
    static constexpr int RefreshIntervalMs = 250;

    // ---- PageHooks ----
    QWidget *pageWidget() override;
    void applyRoleLimits(const QString &role) override;
    void mainWindowShown() override;
    void reopenDatabaseReaders() override;

    // ---- ConfigPageHooks ----
    void openSite() override;
    void refreshParameterPage(int page, std::optional<quint16> locateCode) override;
    void setTreeNodeImage(quint8 deviceNumber, TreeImage image) override;
    void setChannelSwitchBoxes(quint16 flags) override;
    void setDownlinkChannelBoxes(quint16 flags) override;
    void setFrequencyBox(FrequencyBox box, const QString &text) override;
    void rebuildFrequencyChannelList() override;
    quint16 uplinkChannelSwitches() const override;
    quint16 downlinkChannelSwitches() const override;
    bool frequencyBoxTicked(FrequencyBox box) const override;
    QString frequencyBoxText(FrequencyBox box) const override;
    bool authenticationOn() const override;
    QStringList frequencyChannelList() const override { return m_channels; }
    QString selectedNodeText() const override;
    void deviceNumberChanged(quint8 deviceNumber) override;
    void setParameterPageButtonsVisible(bool visible) override;

    // For tests and benchmarks: the models and views of the six pages.
    ParameterPageModel &model(int page) const { return *m_models[std::size_t(page)]; }
    ParameterView &view(int page) const { return *m_views[std::size_t(page)]; }
    ConfigureWidget &widget() const { return *m_ui; }

private:
    void buildPages();
    void connectControls();

    // Tree and units.
    void onUnitChosen(quint8 deviceNumber);
    void showUnit(quint8 deviceNumber);
    // Fills the six pages with the unit's rows; the "Other" rows go to `otherRows` when given.
    bool loadUnitParameters(const QString &unitName, QVector<ParameterRow> *otherRows = nullptr);
    // The alarm images of the opened site's units, from their stored AlarmStatus.
    void loadTreeImages();
    // Steps of the opening after the pages: the "Other" values into the panels. False when a
    // stored value could not be read (the opening ends there).
    bool loadPanelValues(const QVector<ParameterRow> &otherRows);
    // Rebuild frequency channel list; false when a text is no number (its error was shown).
    bool rebuildChannelList();

    // Tabs and buttons.
    void onTabChanged(int index);
    void syncWithActiveTab();
    void onRowButton(int which);
    void onAllEnableClicked(bool checked);
    void command(Command command);
    void toggleEngineeringMode();
    void applyControlStates();
    void reloadPage(int page, std::optional<quint16> locateCode);

    ShellServices &m_shell;
    QPointer<ConfigureWidget> m_ui;
    std::array<ParameterPageModel *, 6> m_models{};
    std::array<ParameterView *, 6> m_views{};
    std::array<RefreshCoalescer *, 6> m_refreshes{};
    std::array<std::optional<quint16>, 6> m_refreshCodes{};
    QStringList m_channels;
    QStringList m_channelInputs;   // the four texts m_channels was built from
    QString m_treeSiteNumber;   // DevNum of the site the tree shows
    bool m_readOnlyUser = false;
    bool m_rowButtonsVisible = true;
};

} // namespace rm
