#pragma once
// The site map grid (RzStringGrid1): 10 columns by 20 rows of 131 x 34 pixel cells, one site per
// occupied cell. A cell shows the site number, the site name under it and the status lamp in its
// top-left corner; the selected cell is painted light blue. The grid paints from the snapshot it
// was given (setSnapshot), never from the database, and from the link kind it asks for at paint
// time, so a link change shows at the next repaint.
//
// The item text of an occupied cell is five spaces and the site number, as the cell text always
// was; tests and the page read it.
//
// Thread: GUI thread only.

#include "sites/site_map_state.h"

#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QTableWidget>

#include <functional>

namespace rm {

class SiteMapGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit SiteMapGrid(QWidget *parent = nullptr);

    // Rebuilds every cell from `snapshot` (cells whose site is gone become empty) and repaints.
    void setSnapshot(const SiteMapSnapshot &snapshot);
    const SiteMapSnapshot &snapshot() const { return m_snapshot; }

    // The cell painted as selected; the grid's cursor moves there without a cellSelected signal.
    // (-1, -1): none.
    void setSelectedCell(int column, int row);
    int selectedColumn() const { return m_selectedColumn; }
    int selectedRow() const { return m_selectedRow; }

    // Whether the dots follow the network link's connection states (CommStyle 3), asked at paint
    // time.
    void setNetworkLinkQuery(std::function<bool()> query) { m_networkLink = std::move(query); }
    bool networkLink() const { return m_networkLink && m_networkLink(); }

    // The site of a cell, if any.
    const std::optional<SiteMapCell> &cellAt(int column, int row) const { return m_snapshot.at(column, row); }

Q_SIGNALS:
    // The operator moved the selection to a cell (click, keys, right press).
    void cellSelected(int column, int row);
    // Double click or Enter on the selected cell.
    void openRequested();
    // A right press, after its cell was selected; `globalPos` is where the popup belongs.
    void popupRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onCurrentCellChanged(int row, int column);
    const QPixmap &lampPicture(const std::optional<QColor> &fill);

    SiteMapSnapshot m_snapshot;
    // The laid-out texts of each cell, kept while they do not change.
    struct CellTexts
    {
        QStaticText number;
        QStaticText name;
        QString fullName;
    };
    std::array<CellTexts, SiteMapColumns * SiteMapRows> m_texts;
    // The lamp pictures by fill colour, each drawn once.
    QHash<QRgb, QPixmap> m_lamps;
    std::function<bool()> m_networkLink;
    int m_selectedColumn = -1;
    int m_selectedRow = -1;
    bool m_syncing = false; // the cursor is being moved by setSelectedCell
};

} // namespace rm
