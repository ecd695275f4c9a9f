/*
 * Draws a flat table model as a grid in which every row has the same height and the vertical
 * scroll bar counts rows, not pixels, so positions come from arithmetic rather than from per-row
 * geometry. A horizontal QHeaderView owned by the view gives column positions, widths, order and
 * hiding. updateGeometries keeps the header, the viewport margin and both scroll bars in step, and
 * model changes go through rowsChanged to rerun it at once. Painting, selection regions and column
 * fitting touch only the rows in view, so a model with a million rows costs about as much as a
 * small one.
 */
#include "records/report_grid_view.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace rm {

namespace {

// The grid line drawn along the right and bottom edge of each cell takes this much of it.
constexpr int GridLineWidth = 1;

// Rounds toward minus infinity, unlike /, so a point above the viewport maps to the row above the
// top: -1 / 20 gives -1, not 0, and -20 / 20 gives -1.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

ReportGridView::ReportGridView(QWidget *parent) : QAbstractItemView(parent)
{
    // One height for every row: the font's height plus six pixels; setRowHeight changes it.
    m_rowHeight = fontMetrics().height() + 6;
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName(QStringLiteral("gridHeader"));
    // A column resize changes the horizontal range and the cells drawn, so both follow at once.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionCountChanged, this, &ReportGridView::updateGeometries);
    connect(m_header, &QHeaderView::geometriesChanged, this, &ReportGridView::updateGeometries);
    // Double-clicking a header divider fits the column to the rows in view.
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this,
            &ReportGridView::resizeColumnToContents);
    // Tab and Backtab go from cell to cell, as in a table.
    setTabKeyNavigation(true);
}

ReportGridView::~ReportGridView()
{
    // The header, hidden as the widgets go, would report its geometry to a view already gone.
    disconnect(m_header, nullptr, this, nullptr);
}

void ReportGridView::setModel(QAbstractItemModel *model)
{
    // Only the connections made below are removed from the old model; the base class manages its
    // own.
    if (QAbstractItemModel *old = this->model()) {
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, nullptr);
        disconnect(old, &QAbstractItemModel::layoutChanged, this, nullptr);
    }
    QAbstractItemView::setModel(model);
    // The header reads the same model for its section count and captions.
    m_header->setModel(model);
    if (model) {
        // Removed rows and layout changes get no override here, so these two signals drive
        // rowsChanged; insertions and reset come through the overrides below.
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ReportGridView::rowsChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ReportGridView::rowsChanged);
    }
    updateGeometries();
}

void ReportGridView::setRowHeight(int height)
{
    // At least 1 pixel, since the row arithmetic divides by the height.
    m_rowHeight = std::max(height, 1);
    updateGeometries();
    viewport()->update();
}

void ReportGridView::resizeColumnToContents(int column)
{
    if (!model() || column < 0 || column >= m_header->count())
        return;
    // Starts from the header's own hint so the caption fits, then widens to each shown row's
    // delegate hint plus the grid line.
    int width = m_header->sectionSizeHint(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The rows in view only: the others are not read.
    const int first = topRow();
    // One row past the fully visible ones, to cover a partly shown row at the bottom, clamped to
    // the last row.
    const int last = std::min(rowCount() - 1, first + viewport()->height() / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, column, rootIndex());
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width()
                                    + GridLineWidth);
    }
    m_header->resizeSection(column, width);
}

int ReportGridView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int ReportGridView::columnCount() const
{
    return model() ? model()->columnCount(rootIndex()) : 0;
}

int ReportGridView::topRow() const
{
    // The vertical bar's value is the index of the first row in view.
    return verticalScrollBar()->value();
}

int ReportGridView::fullyVisibleRows() const
{
    // At least 1, so page moves and the scroll range still work in a viewport lower than one row.
    return std::max(viewport()->height() / m_rowHeight, 1);
}

qint64 ReportGridView::unclampedRowAt(int y) const
{
    // Computed in 64 bits and not clamped: with topRow 100 and rows 20 pixels high, y 45 gives 102
    // and y -5 gives 99.
    return qint64(topRow()) + floorDiv(y, m_rowHeight);
}

int ReportGridView::rowAt(int y) const
{
    const qint64 row = unclampedRowAt(y);
    // -1 above the viewport and below the last row.
    return (y < 0 || row >= rowCount()) ? -1 : int(row);
}

int ReportGridView::columnAtClamped(int x) const
{
    const int count = m_header->count();
    if (count == 0)
        return -1;
    // logicalIndexAt is -1 outside every section; the fallback picks the first or the last shown
    // column, by which side x lies on.
    const int column = m_header->logicalIndexAt(x);
    if (column >= 0)
        return column;
    // Left of the first column or right of the last one.
    return x < m_header->sectionViewportPosition(m_header->logicalIndex(0))
               ? m_header->logicalIndex(0)
               : m_header->logicalIndex(count - 1);
}

QRect ReportGridView::visualRect(const QModelIndex &index) const
{
    // Empty for an index of another model, a nested one or a hidden column, so nothing is painted
    // for it.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()
        || m_header->isSectionHidden(index.column()))
        return {};
    // Within half the int range the rectangle is kept even when out of view; farther rows would
    // overflow QRect. With top 100 and height 20, row 105 starts at y 100.
    const qint64 y = (qint64(index.row()) - topRow()) * m_rowHeight;
    if (y < std::numeric_limits<int>::min() / 2 || y > std::numeric_limits<int>::max() / 2)
        return {}; // far out of view
    // One pixel comes off the width and the height so the grid lines drawn in paintEvent stay
    // outside the cell.
    return QRect(m_header->sectionViewportPosition(index.column()), int(y),
                 m_header->sectionSize(index.column()) - GridLineWidth, m_rowHeight - GridLineWidth);
}

// Typing a letter does not move the current cell.
void ReportGridView::keyboardSearch(const QString &)
{
}

QModelIndex ReportGridView::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    // Unlike setSelection, a point outside every column gives no index.
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0 || !model())
        return {};
    return model()->index(row, column, rootIndex());
}

void ReportGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row();
    const int top = topRow();
    const int visible = fullyVisibleRows();
    int newTop = top;
    // Picks a new top row: with 10 rows visible, top 30 and row 50, EnsureVisible gives 41, making
    // the row the last one fully shown. The scroll bar clamps values outside its range, such as a
    // negative top.
    switch (hint) {
    case PositionAtTop:
        newTop = row;
        break;
    case PositionAtBottom:
        newTop = row - visible + 1;
        break;
    case PositionAtCenter:
        newTop = row - visible / 2;
        break;
    case EnsureVisible:
        if (row < top)
            newTop = row;
        else if (row >= top + visible)
            newTop = row - visible + 1;
        break;
    }
    verticalScrollBar()->setValue(newTop);

    // The cell's column, as far as it fits.
    if (m_header->isSectionHidden(index.column()))
        return;
    // Section positions here are in content coordinates, not viewport ones, because they are
    // compared with the horizontal scroll value.
    const int left = m_header->sectionPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    const int offset = horizontalScrollBar()->value();
    const int width = viewport()->width();
    // Scrolls left to show the column's start, or right just enough to show its end, but never
    // past its start when it is wider than the viewport.
    if (left < offset)
        horizontalScrollBar()->setValue(left);
    else if (right > offset + width)
        horizontalScrollBar()->setValue(std::min(left, right - width));
}

QModelIndex ReportGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int rows = rowCount();
    const int columns = m_header->count();
    if (rows == 0 || columns == 0 || !model())
        return {};
    const QModelIndex current = currentIndex();
    // With no current cell, any move lands on row 0 in the first column shown.
    if (!current.isValid())
        return model()->index(0, m_header->logicalIndex(0), rootIndex());

    // Columns in the order shown (the operator cannot move them, but the header decides).
    int row = current.row();
    // Moves work on the visual position, so Left and Right follow the columns as drawn.
    int visual = m_header->visualIndex(current.column());
    const int page = fullyVisibleRows();
    const bool control = modifiers & Qt::ControlModifier;
    switch (cursorAction) {
    case MoveUp:
        // Moves stop at the edges; only Tab and Backtab wrap.
        row = std::max(row - 1, 0);
        break;
    case MoveDown:
        row = std::min(row + 1, rows - 1);
        break;
    case MovePageUp:
        row = std::max(row - page, 0);
        break;
    case MovePageDown:
        row = std::min(row + page, rows - 1);
        break;
    case MoveLeft:
        visual = std::max(visual - 1, 0);
        break;
    case MoveRight:
        visual = std::min(visual + 1, columns - 1);
        break;
    case MoveHome:
        visual = 0;
        // Ctrl with Home or End also goes to the first or the last row.
        if (control)
            row = 0;
        break;
    case MoveEnd:
        visual = columns - 1;
        if (control)
            row = rows - 1;
        break;
    case MoveNext:
        // Along the row, then on to the next one; from the last cell back to the first.
        if (++visual >= columns) {
            visual = 0;
            row = row + 1 < rows ? row + 1 : 0;
        }
        break;
    case MovePrevious:
        // Backtab mirrors Tab: from the first cell it wraps to the last cell of the last row.
        if (--visual < 0) {
            visual = columns - 1;
            row = row > 0 ? row - 1 : rows - 1;
        }
        break;
    }
    return model()->index(row, m_header->logicalIndex(visual), rootIndex());
}

int ReportGridView::horizontalOffset() const
{
    return m_header->offset();
}

int ReportGridView::verticalOffset() const
{
    // In pixels, as the base class expects, although the scroll bar holds rows.
    return topRow() * m_rowHeight;
}

bool ReportGridView::isIndexHidden(const QModelIndex &index) const
{
    return m_header->isSectionHidden(index.column());
}

void ReportGridView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel *selection = selectionModel();
    const int rows = rowCount();
    if (!selection || !model() || rows == 0 || m_header->count() == 0)
        return;
    // Normalized so that a drag upward or leftward gives the same rows and columns.
    const QRect area = rect.normalized();
    // The rectangle may reach far outside the viewport (a shift-click after scrolling: it runs
    // from where the anchor was pressed).
    const int top = int(std::clamp<qint64>(unclampedRowAt(area.top()), 0, rows - 1));
    const int bottom = int(std::clamp<qint64>(unclampedRowAt(area.bottom()), 0, rows - 1));
    // Columns off either end snap to the first or last shown column, so a drag past the edge still
    // selects up to it.
    int left = columnAtClamped(area.left());
    int right = columnAtClamped(area.right());
    // Whole rows take every column by logical index, 0 to columnCount - 1, hidden ones included.
    if (selectionBehavior() == SelectRows) {
        left = 0;
        right = columnCount() - 1;
    }
    if (left > right)
        std::swap(left, right);
    // Whole columns take every row, whatever rows the rectangle covered.
    if (selectionBehavior() == SelectColumns) {
        selection->select(QItemSelection(model()->index(0, left, rootIndex()),
                                         model()->index(rows - 1, right, rootIndex())),
                          command);
        return;
    }
    selection->select(QItemSelection(model()->index(top, left, rootIndex()),
                                     model()->index(bottom, right, rootIndex())),
                      command);
}

QRegion ReportGridView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int top = topRow();
    // One row past the fully visible ones, for a partly shown last row.
    const int lastInView = top + viewport()->height() / m_rowHeight + 1;
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        // Only the part in view: a range may hold a million rows.
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), lastInView);
        if (first > last)
            continue;
        int left = std::numeric_limits<int>::max();
        int right = std::numeric_limits<int>::min();
        // The range's columns give one span from the leftmost to the rightmost shown column;
        // hidden columns add nothing, and a range of hidden columns only is skipped.
        for (int column = range.left(); column <= range.right(); ++column) {
            if (m_header->isSectionHidden(column))
                continue;
            const int x = m_header->sectionViewportPosition(column);
            left = std::min(left, x);
            right = std::max(right, x + m_header->sectionSize(column));
        }
        if (left >= right)
            continue;
        // One rectangle per range, from its first to its last row in view.
        region += QRect(left, (first - top) * m_rowHeight, right - left,
                        (last - first + 1) * m_rowHeight);
    }
    return region;
}

void ReportGridView::initViewItemOption(QStyleOptionViewItem *option) const
{
    QAbstractItemView::initViewItemOption(option);
    // The selection fills the whole cell, as in a table.
    option->showDecorationSelected = true;
}

void ReportGridView::paintEvent(QPaintEvent *event)
{
    const int rows = rowCount();
    const int columns = m_header->count();
    if (rows == 0 || columns == 0)
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State baseState = option.state;
    const QRect area = event->rect();

    const int top = topRow();
    // The damaged area in rows: a top above the viewport is read as 0, and the last row is clamped
    // to the model.
    const int first = int(std::max<qint64>(unclampedRowAt(std::max(area.top(), 0)), 0));
    const int last = int(std::min<qint64>(unclampedRowAt(area.bottom()), rows - 1));
    // visualIndexAt gives -1 beyond the columns, read as from the first or up to the last column.
    int firstVisual = m_header->visualIndexAt(area.left());
    int lastVisual = m_header->visualIndexAt(area.right());
    if (firstVisual < 0)
        firstVisual = 0;
    if (lastVisual < 0)
        lastVisual = columns - 1;
    if (first > last)
        return;

    const QModelIndex current = currentIndex();
    // The focus frame is drawn only while the view or its viewport has focus.
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selection = selectionModel();
    for (int row = first; row <= last; ++row) {
        for (int visual = firstVisual; visual <= lastVisual; ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = visualRect(index);
            // The state is reset from the base for each cell, so one cell's selection or focus
            // does not carry over to the next.
            option.state = baseState;
            if (selection && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            // A cell the model does not enable is drawn with the disabled palette.
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(QPalette::Disabled);
            }
            // The style's row panel fills the background, selection included, before the delegate
            // draws the content.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }

    // The grid: a line along the bottom of each row and the right of each column painted.
    const int gridHint = style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this);
    // Width 0 gives a cosmetic one-pixel pen in the style's grid colour.
    painter.setPen(QPen(QColor::fromRgba(static_cast<QRgb>(gridHint)), 0, Qt::SolidLine));
    // Lines span only the repainted rows and columns, from the first to the last visual column of
    // the area.
    const int left = m_header->sectionViewportPosition(m_header->logicalIndex(firstVisual));
    const int lastColumn = m_header->logicalIndex(lastVisual);
    const int right = m_header->sectionViewportPosition(lastColumn) + m_header->sectionSize(lastColumn);
    const int rowsTop = (first - top) * m_rowHeight;
    const int rowsBottom = (last - top + 1) * m_rowHeight;
    for (int row = first; row <= last; ++row) {
        // Each row's line sits on its last pixel row, the one visualRect leaves out: with top 100
        // and height 20, row 100's line is at y 19.
        const int y = (row - top + 1) * m_rowHeight - GridLineWidth;
        painter.drawLine(left, y, right - 1, y);
    }
    for (int visual = firstVisual; visual <= lastVisual; ++visual) {
        const int column = m_header->logicalIndex(visual);
        if (m_header->isSectionHidden(column))
            continue;
        const int x = m_header->sectionViewportPosition(column) + m_header->sectionSize(column)
                    - GridLineWidth;
        painter.drawLine(x, rowsTop, x, rowsBottom - 1);
    }
}

void ReportGridView::scrollContentsBy(int dx, int dy)
{
    // The header follows the horizontal bar, whose value is in pixels.
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    // The vertical bar counts rows.
    const qint64 pixels = qint64(dy) * m_rowHeight;
    // A shift of a whole viewport or more leaves nothing worth copying, so the viewport is
    // repainted instead; 64-bit pixels keep a large jump in rows from overflowing.
    if (qAbs(pixels) >= viewport()->height() || qAbs(dx) >= viewport()->width())
        viewport()->update();
    else
        viewport()->scroll(dx, int(pixels));
    updateEditorGeometries();
}

QSize ReportGridView::viewportSizeHint() const
{
    // Asks for the header's full width and up to 20 rows.
    return QSize(m_header->length(), std::min(rowCount(), 20) * m_rowHeight);
}

void ReportGridView::updateGeometries()
{
    // Guards against re-entry: changing the margins, the header's geometry and its offset can emit
    // signals that are connected back to this method.
    if (m_inGeometryUpdate)
        return;
    m_inGeometryUpdate = true;
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // The header sits in the top margin, right above the viewport.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect port = viewport()->geometry();
    m_header->setGeometry(port.left(), port.top() - headerHeight, port.width(), headerHeight);

    const int visible = fullyVisibleRows();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(visible);
    // Scrolled fully down, the last row is the bottom one fully shown: with 100 rows and 10
    // visible, the range is 0 to 90.
    vertical->setRange(0, std::max(rowCount() - visible, 0));

    QScrollBar *horizontal = horizontalScrollBar();
    // Horizontal values are pixels, 20 per step and one viewport width per page.
    horizontal->setSingleStep(20);
    horizontal->setPageStep(port.width());
    horizontal->setRange(0, std::max(m_header->length() - port.width(), 0));
    // Shrinking the range may have moved the value, so the header offset is set again.
    m_header->setOffset(horizontal->value());

    m_inGeometryUpdate = false;
    QAbstractItemView::updateGeometries(); // the editors follow their cells
}

void ReportGridView::reset()
{
    QAbstractItemView::reset();
    // A reset changes the row count like any other change, so the scroll range follows at once.
    rowsChanged();
}

void ReportGridView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // The base class handles the insertion first; then the scroll range and the painting follow
    // the new row count.
    rowsChanged();
}

void ReportGridView::rowsChanged()
{
    // At once, not on a later layout: whoever changed the rows may scroll to one of them next.
    updateGeometries();
    viewport()->update();
}

} // namespace rm
