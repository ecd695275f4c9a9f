#pragma once
// RzTreeView1: the device tree of the opened site. The site node (the main unit) with four port
// nodes "Optic Port 1" to "Optic Port 4" under it, and under each port node its remote units
// "Remote" + port + unit (Remote11, Remote23).
//
// Images (ImageList2): a unit's node shows 1, or 2 in alarm; a port node 0 without remote units,
// else 1, or 2 when one of its units is in alarm. Selected image: 3 for remote units and, once it
// has been clicked, for the site node.
//
// Only a left click on the site node or a remote-unit node chooses a unit; a port node, any other
// button and caption edits change nothing, the highlight included.
//
// Thread: GUI thread only.

#include "engine/engine_window.h"

#include <QIcon>
#include <QTreeWidget>

#include <array>
#include <optional>

namespace rm {

class DeviceTree : public QTreeWidget {
    Q_OBJECT
public:
    // Item data: what a node stands for (read by tests too).
    enum Role { KindRole = Qt::UserRole + 1, DeviceNumberRole, ImageRole, SelectedImageRole };
    enum Kind { SiteNode = 0, PortNode = 1, RemoteNode = 2 };

    explicit DeviceTree(QWidget *parent = nullptr);

    // Rebuilds the tree of a site; every unit node starts with image 1, nothing is selected.
    void build(const QString &siteName, const std::array<quint8, 4> &opCount);

    // The image of the node of a unit (0 the site node, 16*p+k a remote unit); port nodes follow
    // their units. False when the tree has no node of that number.
    bool setUnitImage(quint8 deviceNumber, TreeImage image);
    // The image a node shows now; -1 when there is no such node. Port p: portImage(p).
    int unitImage(quint8 deviceNumber) const;
    int portImage(int port) const;

    // Highlights a unit's node as a click would, without choosing it (no signal).
    void selectUnit(quint8 deviceNumber);

    QTreeWidgetItem *siteNode() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    QTreeWidgetItem *unitNode(quint8 deviceNumber) const;
    // The absolute index of a node in tree order (site node 0, all nodes counted).
    int nodeIndexOf(const QTreeWidgetItem *item) const;
    // The caption of the selected node; empty when none is selected.
    QString selectedCaption() const;

Q_SIGNALS:
    // A left click (or the arrow keys) chose the node of a unit: 0 the site node, 16*p+k remote
    // unit k of port p. Sent again when the node shown is clicked again (it is reloaded).
    void unitChosen(quint8 deviceNumber);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setImages(QTreeWidgetItem *item, int image, int selectedImage);
    void updatePortImage(QTreeWidgetItem *port);
    bool isUnitNode(const QTreeWidgetItem *item) const;
    void choose(QTreeWidgetItem *item);

    // One icon per pair of image and selected image, made once: every node shares them.
    std::array<std::array<QIcon, 4>, 4> m_icons;
    QTreeWidgetItem *m_chosen = nullptr;
};

} // namespace rm
