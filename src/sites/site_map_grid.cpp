#include "sites/site_map_grid.h"

#include "sites/status_lamp.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace rm {

namespace {

inline constexpr int CellWidth = 131;
inline constexpr int CellHeight = 34;
inline constexpr int TextLeft = 17;      // number and name start right of the lamp
inline constexpr int NumberTop = 1;
inline constexpr int NameTop = 17;
inline constexpr int LampSize = 15;
const QColor DisabledGridColour(245, 244, 235);
const QColor FrameColour(127, 157, 185);

// Paints a cell from the grid's snapshot: background, number, name and lamp.
class SiteCellDelegate : public QStyledItemDelegate
{
public:
    explicit SiteCellDelegate(SiteMapGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect rect = option.rect;
        const int column = index.column();
        const int row = index.row();
        const bool selected = column == m_grid->selectedColumn() && row == m_grid->selectedRow();
        const QColor ground =
            selected ? SelectedCellColour : (m_grid->isEnabled() ? MapBackgroundColour : DisabledGridColour);
        painter->fillRect(rect, ground);

        const auto &cell = m_grid->cellAt(column, row);
        if (!cell)
            return;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(Qt::black);
        const int textWidth = std::max(0, rect.width() - TextLeft - 1);
        const QFontMetrics metrics(option.font);
        painter->drawText(QRect(rect.left() + TextLeft, rect.top() + NumberTop, textWidth, NameTop - NumberTop),
                          Qt::AlignLeft | Qt::AlignTop, cell->devNum);
        painter->drawText(QRect(rect.left() + TextLeft, rect.top() + NameTop, textWidth, rect.height() - NameTop),
                          Qt::AlignLeft | Qt::AlignTop,
                          metrics.elidedText(cell->devName, Qt::ElideRight, textWidth));
        painter->restore();

        const auto dot = statusDotColour(m_grid->networkLink(), cell->connectStatus, cell->alarm,
                                         m_grid->palette().color(QPalette::Dark));
        drawStatusLamp(*painter, QRect(rect.left(), rect.top(), LampSize, LampSize), dot);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {CellWidth, CellHeight};
    }

private:
    SiteMapGrid *m_grid;
};

} // namespace

SiteMapGrid::SiteMapGrid(QWidget *parent) : QTableWidget(SiteMapRows, SiteMapColumns, parent)
{
    setObjectName(QStringLiteral("RzStringGrid1"));
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(13);
    setFont(gridFont);

    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    verticalHeader()->setDefaultSectionSize(CellHeight);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate paints the selected cell; Qt's own selection would paint over it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setWordWrap(false);
    setItemDelegate(new SiteCellDelegate(this));
    setStyleSheet(QStringLiteral("QTableWidget#RzStringGrid1 { gridline-color: rgb(160, 160, 160); "
                                 "background-color: rgb(%1, %2, %3); border: 1px solid rgb(%4, %5, %6); }")
                      .arg(MapBackgroundColour.red())
                      .arg(MapBackgroundColour.green())
                      .arg(MapBackgroundColour.blue())
                      .arg(FrameColour.red())
                      .arg(FrameColour.green())
                      .arg(FrameColour.blue()));

    for (int row = 0; row < SiteMapRows; ++row) {
        for (int column = 0; column < SiteMapColumns; ++column) {
            auto *item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row, column, item);
        }
    }
    setCurrentIndex(QModelIndex());

    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { onCurrentCellChanged(row, column); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (row == m_selectedRow && column == m_selectedColumn)
            Q_EMIT openRequested();
    });
}

void SiteMapGrid::setSnapshot(const SiteMapSnapshot &snapshot)
{
    m_snapshot = snapshot;
    for (int row = 0; row < SiteMapRows; ++row) {
        for (int column = 0; column < SiteMapColumns; ++column) {
            const auto &cell = m_snapshot.at(column, row);
            const QString text = cell ? siteCellText(cell->devNum) : QString();
            QTableWidgetItem *cellItem = item(row, column);
            if (cellItem->text() != text)
                cellItem->setText(text);
        }
    }
    viewport()->update();
}

void SiteMapGrid::setSelectedCell(int column, int row)
{
    const bool inside = SiteMapSnapshot::inside(column, row);
    m_selectedColumn = inside ? column : -1;
    m_selectedRow = inside ? row : -1;
    m_syncing = true;
    if (inside) {
        setCurrentCell(row, column);
        scrollToItem(item(row, column));
    } else {
        setCurrentIndex(QModelIndex());
    }
    m_syncing = false;
    viewport()->update();
}

void SiteMapGrid::onCurrentCellChanged(int row, int column)
{
    if (m_syncing || !SiteMapSnapshot::inside(column, row))
        return;
    m_selectedColumn = column;
    m_selectedRow = row;
    viewport()->update();
    Q_EMIT cellSelected(column, row);
}

void SiteMapGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // A right press selects the cell under the pointer first, as a left press would, so the
    // popup lists the site just selected.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (index.row() == m_selectedRow && index.column() == m_selectedColumn)
            setCurrentIndex(index);
        else
            setCurrentCell(index.row(), index.column()); // runs the selection (cellSelected)
    }
    event->accept();
    Q_EMIT popupRequested(event->globalPosition().toPoint());
}

void SiteMapGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (SiteMapSnapshot::inside(m_selectedColumn, m_selectedRow))
            Q_EMIT openRequested();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace rm
