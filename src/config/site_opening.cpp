// Opening a site into the device tree and the parameter pages, and choosing a unit in the tree.

#include "config/config_page_impl.h"
#include "config/configure_widget.h"
#include "config/device_tree.h"
#include "config/page_columns.h"
#include "config/parameter_page_model.h"

#include "app/windows/selection_state.h"
#include "app/windows/shell_services.h"
#include "engine/comm_engine.h"
#include "protocol/codec_error.h"
#include "protocol/object_codes.h"
#include "protocol/value_numbers.h"
#include "store/param_statements.h"
#include "store/store_schema.h"
#include "store/unit_statements.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace rm {

namespace {

std::optional<quint8> deviceNumberOfText(const QString &subDevNum)
{
    bool ok = false;
    const uint number = subDevNum.trimmed().toUInt(&ok, 16);
    if (!ok || number > 0xFF)
        return std::nullopt;
    return static_cast<quint8>(number);
}

} // namespace

void ConfigPage::openSite()
{
    SelectionState &selection = m_shell.selection();
    CurDevInfoRecord &site = selection.site;
    if (site.DevName.trimmed().isEmpty() && site.DevNum.trimmed().isEmpty())
        return;

    // The tree, with the alarm images of the units.
    m_ui->tree->build(site.DevName, site.OpCount);
    m_treeSiteNumber = site.DevNum.trimmed();
    loadTreeImages();

    // The page shown survives openings; only the frequency page needs the engineering mode.
    int page = selection.parameterPage;
    if (page < 1 || page > FrequencyPage || (page == FrequencyPage && !selection.engineeringMode))
        page = 0;
    m_ui->allEnable->setVisible(false);
    m_ui->panel->setVisible(false);
    {
        const QSignalBlocker quiet(m_ui->grid);
        m_ui->grid->setCurrentIndex(page);
    }
    selection.parameterPage = page;
    selection.parameterClass = parameterClassOfPage(page);
    m_ui->allEnable->setVisible(page == AlarmPage);
    m_ui->panel->setVisible(page == FrequencyPage);
    if (page == FrequencyPage)
        m_ui->frequencySet->setEnabled(selection.engineeringMode && !m_readOnlyUser);
    m_shell.showPage(1);

    // The main unit first.
    m_ui->tree->selectUnit(0);
    site.UnitName = site.DevName;
    site.NodeIndex = 0;
    selection.deviceNumber = 0;
    QVector<ParameterRow> otherRows;
    if (!loadUnitParameters(site.UnitName, &otherRows))
        return;
    if (!loadPanelValues(otherRows))
        return;
    // A stored frequency that is no number ends the opening here too.
    if (!rebuildChannelList())
        return;
    m_shell.engine().startCommand(Command::ConnectTimeQuery);
}

void ConfigPage::loadTreeImages()
{
    auto units = siteAlarmStates(m_shell.database(), m_treeSiteNumber);
    if (!units) {
        m_shell.messageBoxes().showMessage(MessageKind::Error, units.error().text);
        return;
    }
    for (const Row &unit : *units) {
        if (unit.text(u"AlarmStatus") != AlarmText)
            continue;
        // Only units the tree has a node for: the main unit and the counted remote units.
        if (const auto number = deviceNumberOfText(unit.text(u"SubDevNum")))
            m_ui->tree->setUnitImage(*number, TreeImage::Alarm);
    }
}

bool ConfigPage::loadPanelValues(const QVector<ParameterRow> &otherRows)
{
    // The first row of each code, as a lookup by unit name and code would find it.
    std::array<std::optional<QString>, 5> values;
    for (const ParameterRow &row : otherRows) {
        bool ok = false;
        const uint code = row.paramCode.toUInt(&ok, 16);
        if (!ok)
            continue;
        std::optional<std::size_t> slot;
        if (code == UplinkSwitchCode)
            slot = 0;
        else if (code >= FirstFrequencyBoxCode && code < FirstFrequencyBoxCode + 4u)
            slot = 1 + (code - FirstFrequencyBoxCode);
        if (slot && !values[*slot])
            values[*slot] = row.queryValue;
    }

    if (values[0] && !values[0]->isEmpty()) {
        try {
            const std::int64_t flags = detail::decimalIntegerOrThrow(*values[0]);
            setChannelSwitchBoxes(static_cast<quint16>(flags & 0xFFFF));
        } catch (const CodecError &error) {
            // The stored value is no number: the opening ends here, as after any failed step.
            m_shell.messageBoxes().showMessage(MessageKind::Error, error.text());
            return false;
        }
    }
    for (std::size_t i = 0; i < 4; ++i)
        m_ui->frequencyBoxes[i]->setText(values[i + 1].value_or(QString()));
    return true;
}

bool ConfigPage::loadUnitParameters(const QString &unitName, QVector<ParameterRow> *otherRows)
{
    // One read of all the unit's rows fills the six pages (and gives the panels' rows).
    auto stored = unitPageRows(m_shell.database(), unitName);
    if (!stored) {
        m_shell.messageBoxes().showMessage(MessageKind::Error, stored.error().text);
        return false;
    }
    std::array<QVector<ParameterRow>, ParameterPageCount> pages;
    for (ParameterRow &row : ParameterPageModel::rowsOf(*stored)) {
        bool paged = false;
        for (int page = 0; page < ParameterPageCount && !paged; ++page) {
            if (row.paramClass.compare(parameterClassOfPage(page), Qt::CaseInsensitive) == 0) {
                pages[std::size_t(page)].append(std::move(row));
                paged = true;
            }
        }
        if (!paged && otherRows && row.paramClass.compare(QLatin1String(OtherParamClass), Qt::CaseInsensitive) == 0)
            otherRows->append(std::move(row));
    }
    for (int page = 0; page < ParameterPageCount; ++page)
        m_models[std::size_t(page)]->show(unitName, std::move(pages[std::size_t(page)]));
    return true;
}

void ConfigPage::onUnitChosen(quint8 deviceNumber)
{
    showUnit(deviceNumber);
}

void ConfigPage::showUnit(quint8 deviceNumber)
{
    DeviceTree &tree = *m_ui->tree;
    QTreeWidgetItem *node = tree.unitNode(deviceNumber);
    QTreeWidgetItem *siteNode = tree.siteNode();
    if (!node || !siteNode)
        return;
    SelectionState &selection = m_shell.selection();
    if (node == siteNode)
        selection.site.UnitName = siteNode->text(0);
    else
        selection.site.UnitName = (siteNode->text(0) + node->text(0)).trimmed();
    selection.site.NodeIndex = static_cast<quint8>(tree.nodeIndexOf(node));
    // Commands go to the unit shown: the device number the stored rows use (16 * p + k).
    selection.deviceNumber = deviceNumber;
    loadUnitParameters(selection.site.UnitName);
}

void ConfigPage::deviceNumberChanged(quint8 deviceNumber)
{
    // The engine addresses another unit (the main unit for an initialisation or the connect-time
    // query): the tree and the pages follow, so what is shown is what commands reach.
    DeviceTree &tree = *m_ui->tree;
    QTreeWidgetItem *node = tree.unitNode(deviceNumber);
    if (!node)
        return;
    const SelectionState &selection = m_shell.selection();
    const QString expected = node == tree.siteNode() ? node->text(0) : tree.siteNode()->text(0) + node->text(0);
    if (selection.site.UnitName == expected.trimmed() || selection.site.UnitName == expected)
        return;
    tree.selectUnit(deviceNumber);
    showUnit(deviceNumber);
}

void ConfigPage::setTreeNodeImage(quint8 deviceNumber, TreeImage image)
{
    // The engine names the units of the current site; the tree may show another one (a site
    // selected on the map but not opened).
    if (m_treeSiteNumber.isEmpty()
        || m_shell.selection().site.DevNum.trimmed().compare(m_treeSiteNumber, Qt::CaseInsensitive) != 0)
        return;
    m_ui->tree->setUnitImage(deviceNumber, image);
}

} // namespace rm
