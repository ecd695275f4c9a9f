#pragma once
// The site map grid (RzStringGrid1): 10 columns by 20 rows of 131 x 34 pixel cells, one site per
// occupied cell. A cell shows the site number, the site name under it and the status lamp in its
// top-left corner; the selected cell is painted light blue. The grid paints from the snapshot it
// was given (setSnapshot), never from the database, and from the link kind it asks for at paint
// time, so a link change shows at the next repaint.
//
// Each occupied cell is drawn once into a picture of its own and copied from it at every paint,
// until what it shows changes (its texts, its lamp's colour, its ground: selected or not,
// enabled or not): a refresh that changes one site draws the text of one cell, not of all.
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
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onCurrentCellChanged(int row, int column);
    // Brings the cells' texts in line with the snapshot; `all`: lay every text out again (the
    // font changed).
    void updateCellTexts(bool all);
    const QPixmap &lampPicture(const std::optional<QColor> &fill);
    // The picture of the occupied cell at `index`, drawn again when stale.
    const QPixmap &cellPicture(std::size_t index, const std::optional<QColor> &lamp, const QColor &ground);

    SiteMapSnapshot m_snapshot;
    // What each cell shows, laid out and drawn once while it does not change.
    struct CellPicture
    {
        QStaticText number;
        QStaticText name;
        QString fullName;
        QPixmap picture;   // the cell without its grid lines; null until drawn, or when stale
        QRgb lamp = 0;     // the lamp fill and the ground the picture was drawn with
        QRgb ground = 0;
    };
    std::array<CellPicture, SiteMapColumns * SiteMapRows> m_cells;
    // The lamp pictures by fill colour, each drawn once.
    QHash<QRgb, QPixmap> m_lamps;
    std::function<bool()> m_networkLink;
    int m_selectedColumn = -1;
    int m_selectedRow = -1;
    bool m_syncing = false; // the cursor is being moved by setSelectedCell
};

} // namespace rm
