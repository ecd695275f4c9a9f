/*
 * Builds and keeps the site's device tree. build() lays out the site node, four port nodes and
 * each port's remote units, and tags every item with its kind, device number and image pair in
 * item data roles. The image pair picks one of sixteen shared icons, so a node's picture follows
 * both its state and whether it is drawn selected. setUnitImage() changes a unit's picture and
 * recomputes its port's. The mouse and key handlers let only site and remote nodes become
 * selected, and choose() records the chosen node in m_chosen and emits its device number.
 */
#include "config/device_tree.h"

#include "config/tree_images.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace rm {

namespace {

constexpr int NoUnitsImage = 0;
constexpr int NormalImage = 1;
constexpr int AlarmImage = 2;
constexpr int ChosenImage = 3;
constexpr int PortCount = 4;

// Port 2, unit 3 gives 35; unitNode() splits it back with / 16 and % 16.
quint8 remoteDeviceNumber(int port, int unit)
{
    return static_cast<quint8>(16 * port + unit);
}

} // namespace

DeviceTree::DeviceTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("RzTreeView1"));
    std::array<QPixmap, 4> pictures;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i] = makeTreePicture(static_cast<TreePicture>(i));
    // Icon [image][selected] draws pictures[image] normally and pictures[selected] when the view
    // paints the item selected, so one setIcon covers both states.
    for (std::size_t image = 0; image < 4; ++image) {
        for (std::size_t selected = 0; selected < 4; ++selected) {
            m_icons[image][selected].addPixmap(pictures[image], QIcon::Normal);
            m_icons[image][selected].addPixmap(pictures[selected], QIcon::Selected);
        }
    }
    setHeaderHidden(true);
    // Every node has one line of text and a 16-pixel picture: the rows need not be measured.
    setUniformRowHeights(true);
    setColumnCount(1);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::NoContextMenu);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(15);
    setFont(arial);
}

void DeviceTree::build(const QString &siteName, const std::array<quint8, 4> &opCount)
{
    // Reset before clear() deletes the items, so m_chosen never points at a deleted node.
    m_chosen = nullptr;
    clear();
    // The whole tree is made before it is shown, so the view lays it out once.
    auto *site = new QTreeWidgetItem(QStringList{siteName});
    site->setData(0, KindRole, SiteNode);
    // Device number 0 is the site; port nodes get no device number.
    site->setData(0, DeviceNumberRole, 0);
    site->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setImages(site, NormalImage, NormalImage);

    for (int port = 1; port <= PortCount; ++port) {
        auto *portNode = new QTreeWidgetItem(site, QStringList{QStringLiteral("Optic Port %1").arg(port)});
        portNode->setData(0, KindRole, PortNode);
        // Not selectable: clicking a port node leaves the highlight where it is.
        portNode->setFlags(Qt::ItemIsEnabled);
        // opCount[port - 1] remote nodes are made under the port; a count of 0 leaves the port
        // empty, and its picture becomes NoUnitsImage.
        const int count = opCount[std::size_t(port - 1)];
        for (int unit = 1; unit <= count; ++unit) {
            // Captions in decimal (Remote11); the device number is 16 * port + unit.
            auto *remote = new QTreeWidgetItem(portNode, QStringList{QStringLiteral("Remote%1%2").arg(port).arg(unit)});
            remote->setData(0, KindRole, RemoteNode);
            remote->setData(0, DeviceNumberRole, remoteDeviceNumber(port, unit));
            remote->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setImages(remote, NormalImage, ChosenImage);
        }
        // Runs after the units exist, since the port's picture depends on its children.
        updatePortImage(portNode);
    }
    addTopLevelItem(site);
    expandAll();
}

void DeviceTree::setImages(QTreeWidgetItem *item, int image, int selectedImage)
{
    // A fresh item reads 0 for both roles, so the null-icon test keeps a first call with (0, 0)
    // from being skipped.
    if (item->data(0, ImageRole).toInt() == image && item->data(0, SelectedImageRole).toInt() == selectedImage
        && !item->icon(0).isNull())
        return;
    item->setData(0, ImageRole, image);
    item->setData(0, SelectedImageRole, selectedImage);
    item->setIcon(0, m_icons[std::size_t(image)][std::size_t(selectedImage)]);
}

void DeviceTree::updatePortImage(QTreeWidgetItem *port)
{
    // One child at AlarmImage is enough to give the port AlarmImage; a port with no children gets
    // NoUnitsImage.
    int image = port->childCount() > 0 ? NormalImage : NoUnitsImage;
    for (int i = 0; i < port->childCount(); ++i) {
        if (port->child(i)->data(0, ImageRole).toInt() == AlarmImage)
            image = AlarmImage;
    }
    setImages(port, image, image);
}

QTreeWidgetItem *DeviceTree::unitNode(quint8 deviceNumber) const
{
    QTreeWidgetItem *site = siteNode();
    if (!site)
        return nullptr;
    if (deviceNumber == 0)
        return site;
    // Example: 35 gives port 2, unit 3, the third child of the second port node; children are
    // found by position, so they must stay in build() order.
    const int port = deviceNumber / 16;
    const int unit = deviceNumber % 16;
    if (port < 1 || port > PortCount || unit < 1 || port > site->childCount())
        return nullptr;
    QTreeWidgetItem *portNode = site->child(port - 1);
    if (unit > portNode->childCount())
        return nullptr;
    return portNode->child(unit - 1);
}

bool DeviceTree::setUnitImage(quint8 deviceNumber, TreeImage image)
{
    QTreeWidgetItem *node = unitNode(deviceNumber);
    if (!node)
        return false;
    const int picture = image == TreeImage::Alarm ? AlarmImage : NormalImage;
    // The selected picture is kept, so a remote stays ChosenImage when highlighted and the site
    // keeps whatever selectUnit() or choose() set.
    setImages(node, picture, node->data(0, SelectedImageRole).toInt());
    // Only remote nodes have a port to recompute; the site node has no parent.
    if (node->parent() && node->data(0, KindRole).toInt() == RemoteNode)
        updatePortImage(node->parent());
    return true;
}

int DeviceTree::unitImage(quint8 deviceNumber) const
{
    const QTreeWidgetItem *node = unitNode(deviceNumber);
    return node ? node->data(0, ImageRole).toInt() : -1;
}

int DeviceTree::portImage(int port) const
{
    const QTreeWidgetItem *site = siteNode();
    if (!site || port < 1 || port > site->childCount())
        return -1;
    return site->child(port - 1)->data(0, ImageRole).toInt();
}

void DeviceTree::selectUnit(quint8 deviceNumber)
{
    QTreeWidgetItem *node = unitNode(deviceNumber);
    if (!node)
        return;
    // The site's selected picture becomes ChosenImage the first time it is highlighted; remote
    // nodes already have it from build().
    if (node == siteNode())
        setImages(node, node->data(0, ImageRole).toInt(), ChosenImage);
    m_chosen = node;
    setCurrentItem(node);
    node->setSelected(true);
}

int DeviceTree::nodeIndexOf(const QTreeWidgetItem *item) const
{
    int index = 0;
    // Walks every item in pre-order, port nodes included: the site is 0, Optic Port 1 is 1, and
    // its first remote is 2.
    for (QTreeWidgetItemIterator it(const_cast<DeviceTree *>(this)); *it; ++it, ++index) {
        if (*it == item)
            return index;
    }
    return -1;
}

QString DeviceTree::selectedCaption() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

bool DeviceTree::isUnitNode(const QTreeWidgetItem *item) const
{
    // A null item covers clicks below the last node, where itemAt() finds nothing.
    if (!item || item->text(0).isEmpty())
        return false;
    const int kind = item->data(0, KindRole).toInt();
    return kind == SiteNode || kind == RemoteNode;
}

void DeviceTree::choose(QTreeWidgetItem *item)
{
    if (item == siteNode())
        setImages(item, item->data(0, ImageRole).toInt(), ChosenImage);
    m_chosen = item;
    // Only reached for site and remote nodes, which carry a device number.
    Q_EMIT unitChosen(static_cast<quint8>(item->data(0, DeviceNumberRole).toUInt()));
}

void DeviceTree::mousePressEvent(QMouseEvent *event)
{
    // Any button but the left one changes nothing, not even the highlight.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    // A port node or the empty space below the nodes: the unit shown stays highlighted.
    if (!isUnitNode(item)) {
        event->accept();
        return;
    }
    // The base class selects first; choose() runs only when the click left the item selected, and
    // it runs again on a repeat click of the chosen node.
    QTreeWidget::mousePressEvent(event);
    if (item->isSelected())
        choose(item);
}

void DeviceTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click reaches the tree's own handling.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void DeviceTree::keyPressEvent(QKeyEvent *event)
{
    // The base handler moves the current item first; the chosen unit is then compared with where
    // it landed.
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem *current = currentItem();
    if (isUnitNode(current)) {
        // Keys that stay on the chosen node do not emit again, unlike a click.
        if (current != m_chosen && current->isSelected())
            choose(current);
    } else if (m_chosen) {
        // The arrow keys passed over a port node: the unit shown stays highlighted.
        m_chosen->setSelected(true);
    }
}

} // namespace rm
