#pragma once
// The received reports list cxGrid3: a flat table view whose rows all have one height and which
// keeps nothing per row, so a list of a million reports costs the view what the rows in view
// cost. (A table view's vertical header keeps an entry for every row, shown or not: 8 MB for a
// million rows.)
//
// Rows are placed from the row height alone: the vertical scroll bar counts rows (its value is
// the first row in view) and row r is drawn at (r - first) * height. The columns are a
// horizontal QHeaderView's (captions, widths, resizing by the operator). The current index, the
// selection, the keyboard and mouse handling, the edit triggers and the editors of the item
// delegate are QAbstractItemView's, working on the geometry given here. Lines are drawn between
// the cells, as a table view draws its grid.
//
// It serves a flat model (no children); hidden rows and spans are not supported.
//
// Thread: GUI thread.

#include <QAbstractItemView>

class QHeaderView;

namespace rm {

class ReportGridView : public QAbstractItemView
{
    Q_OBJECT

public:
    explicit ReportGridView(QWidget *parent = nullptr);
    ~ReportGridView() override;

    void setModel(QAbstractItemModel *model) override;

    QHeaderView *horizontalHeader() const { return m_header; }

    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    // The first row in view (the vertical scroll bar's value).
    int topRow() const;
    // The row under viewport coordinate y; -1 past the last row or above the first.
    int rowAt(int y) const;
    // Rows that fit in the viewport whole (at least 1).
    int fullyVisibleRows() const;

    // The column as wide as its caption and its cells in view need (a double click on the
    // column's right edge in the header does the same).
    void resizeColumnToContents(int column);

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    // No type-ahead search: it reads the cells of every row (a million on the reports page) on
    // the GUI thread, and most pages of the list are not read at all.
    void keyboardSearch(const QString &search) override;

public Q_SLOTS:
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

    void paintEvent(QPaintEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    QSize viewportSizeHint() const override;

protected Q_SLOTS:
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    int rowCount() const;
    int columnCount() const;
    // The row of viewport coordinate y, not clamped to the list (negative above the first row
    // in view's top edge counts upwards from it).
    qint64 unclampedRowAt(int y) const;
    int columnAtClamped(int x) const;
    void rowsChanged();

    QHeaderView *m_header = nullptr;
    int m_rowHeight = 0;
    bool m_inGeometryUpdate = false;
};

} // namespace rm
