// The grid view of the received reports list: rows placed from one row height (the row at a
// point, scrolling to a row), keyboard moves, mouse selection, editing through the delegate;
// then on the reports page: an edit stored on its ReportId, the rows in view kept when reports
// arrive below the top, and how the rows are painted.

#include "records/records_page.h"
#include "records/records_page_widget.h"
#include "records/report_grid_view.h"
#include "support/records_page_fixture.h"
#include "support/report_store.h"
#include "testkit/gui_app.h"
#include "testkit/page_shell.h"
#include "testkit/wait_until.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>

namespace rm::test {
namespace {

// Upper bound for each waitUntil, as the page's reads finish asynchronously.
constexpr int WaitMs = 20000;

// `rows` rows of four columns computed from their place; column 0 is a tick box, columns 1 and 2
// are editable; what is stored is kept by (row, column).
class NumberedRows : public QAbstractTableModel
{
public:
    // Rows exist only as a count and cell texts are computed, so a million rows hold no per-row
    // data.
    explicit NumberedRows(int rows) : m_rows(rows) {}

    // A flat table: a valid parent has no rows, and likewise no columns on the next line.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 4; }
    // A stored value wins over the computed text "r<row>c<column>", e.g. "r5c3" for row 5, column
    // 3. Column 0 answers only CheckStateRole and is Checked only when its stored value equals
    // Qt::Checked, so a tick box starts Unchecked.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto stored = m_stored.constFind({index.row(), index.column()});
        if (index.column() == 0)
            return role == Qt::CheckStateRole
                       ? QVariant(stored != m_stored.cend() && stored->toInt() == Qt::Checked
                                      ? Qt::Checked
                                      : Qt::Unchecked)
                       : QVariant();
        // Other roles get nothing, so the view paints with its defaults.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return stored != m_stored.cend() ? *stored
                                         : QVariant(QStringLiteral("r%1c%2").arg(index.row()).arg(index.column()));
    }
    // Column 0 is a tick box, columns 1 and 2 can be edited, and column 3 can only be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0)
            return flags | Qt::ItemIsUserCheckable;
        return index.column() <= 2 ? flags | Qt::ItemIsEditable : flags;
    }
    // Column 0 accepts only CheckStateRole and the other columns only EditRole. A value is stored
    // under (row, column), and dataChanged lets the view repaint the cell.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != (index.column() == 0 ? Qt::CheckStateRole : Qt::EditRole))
            return false;
        m_stored.insert({index.row(), index.column()}, value);
        Q_EMIT dataChanged(index, index);
        return true;
    }
    // Public, so tests can check exactly which cells were stored.
    QHash<QPair<int, int>, QVariant> m_stored;

private:
    int m_rows;
};

// Shows a view of NumberedRows with 20-pixel rows and four 100-pixel columns, 400 pixels wide in
// all.
class ReportGridViewTest : public ::testing::Test
{
protected:
    // show() asserts its set-up, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test
    // when the set-up fails.
    void show(int rows)
    {
        ensureGuiApp();
        m_model = std::make_unique<NumberedRows>(rows);
        m_view = std::make_unique<ReportGridView>();
        m_view->setModel(m_model.get());
        m_view->setRowHeight(20);
        for (int column = 0; column < 4; ++column)
            m_view->horizontalHeader()->resizeSection(column, 100);
        // A first guess at the height, as the frame and header sizes are known only once the view
        // is shown.
        m_view->resize(460, 20 * 10 + 60);
        // After showing, the height becomes height − viewport height + 200. E.g. a 260-pixel view
        // with a 190-pixel viewport becomes 270 high, with a 200-pixel viewport.
        m_view->show();
        // Ten whole rows in view.
        m_view->resize(m_view->width(), m_view->height() - m_view->viewport()->height() + 200);
        ASSERT_GT(m_view->horizontalHeader()->height(), 0);
        ASSERT_EQ(m_view->viewport()->height(), 200);
        // 200 / 20 = 10 whole rows, the page size the other tests count with.
        ASSERT_EQ(m_view->fullyVisibleRows(), 10);
    }
    // Model index of an expected cell.
    QModelIndex at(int row, int column) const { return m_model->index(row, column); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_view.get(), key, modifiers);
    }
    // Rows whose cells are all selected, sorted so they compare with a plain list.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<NumberedRows> m_model;
    std::unique_ptr<ReportGridView> m_view;
};

// Rows are found by arithmetic on the 20-pixel height and the top row: y 19 is still row 0 and y
// 20 is row 1. At top row 500000, y 45 is 500000 + 45 / 20 = 500002. x 405 lies right of the four
// columns (0 to 399), so there is no cell, though rowAt still gives 0; y −1 is above every row.
TEST_F(ReportGridViewTest, rowsAndCellsArePlacedFromTheRowHeightAndTheScroll)
{
    // A million rows, so placing is checked far down the list.
    ASSERT_NO_FATAL_FAILURE(show(1000000));
    struct Case {
        int topRow;
        QPoint point;
        int row;    // -1: none
        int column; // -1: none
    };
    const Case cases[] = {
        {0, {5, 0}, 0, 0},
        {0, {105, 19}, 0, 1},
        {0, {205, 20}, 1, 2},
        {0, {399, 199}, 9, 3},
        {0, {405, 5}, 0, -1}, // right of the last column
        {0, {5, -1}, -1, 0},
        {500000, {5, 45}, 500002, 0},
        {999990, {5, 199}, 999999, 0},
    };
    for (const Case &c : cases) {
        m_view->verticalScrollBar()->setValue(c.topRow);
        // The scroll bar counts rows, so its value is the top row.
        ASSERT_EQ(m_view->topRow(), c.topRow);
        EXPECT_EQ(m_view->rowAt(c.point.y()), c.row) << c.topRow << " " << c.point.y();
        const QModelIndex index = m_view->indexAt(c.point);
        if (c.row < 0 || c.column < 0) {
            EXPECT_FALSE(index.isValid()) << c.point.x() << "," << c.point.y();
            continue;
        }
        EXPECT_EQ(index, at(c.row, c.column)) << c.point.x() << "," << c.point.y();
        // The cell's rectangle holds the point and gives back the same cell.
        const QRect rect = m_view->visualRect(index);
        // Widened by one pixel on the right and bottom, so a point on a cell's last pixel line,
        // such as y 19, counts even if the rectangle leaves that line to the grid.
        EXPECT_TRUE(rect.adjusted(0, 0, 1, 1).contains(c.point)) << rect.x() << "," << rect.y();
        // The round trip from cell to rectangle and back gives the same cell.
        EXPECT_EQ(m_view->indexAt(rect.center()), index);
    }
    // Past the last row there is none; the scroll bar stops where the last row is the last in view.
    EXPECT_EQ(m_view->verticalScrollBar()->maximum(), 1000000 - 10);
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    EXPECT_EQ(m_view->rowAt(10 * 20 - 1), 999999);
    // y 200 is past the tenth row, and there is no row after 999999.
    EXPECT_EQ(m_view->rowAt(10 * 20), -1);
}

// EnsureVisible scrolls only when needed and by as little as it can: row 10 from top 0 becomes the
// last row in view, top 1. Row 500 from top 0 gives 500 − 9 = 491, and from top 600 it becomes the
// top row. PositionAtCenter puts row 500 at top 495. PositionAtTop for row 999 stops at the
// maximum 990, and PositionAtBottom for row 2 stops at 0.
TEST_F(ReportGridViewTest, scrollToBringsTheRowWhereAsked)
{
    ASSERT_NO_FATAL_FAILURE(show(1000));
    struct Case {
        int topBefore;
        int row;
        QAbstractItemView::ScrollHint hint;
        int topAfter;
    };
    const Case cases[] = {
        {0, 5, QAbstractItemView::EnsureVisible, 0},
        {0, 10, QAbstractItemView::EnsureVisible, 1},
        {0, 500, QAbstractItemView::EnsureVisible, 491},
        {600, 500, QAbstractItemView::EnsureVisible, 500},
        {0, 500, QAbstractItemView::PositionAtTop, 500},
        {0, 500, QAbstractItemView::PositionAtBottom, 491},
        {0, 500, QAbstractItemView::PositionAtCenter, 495},
        {0, 999, QAbstractItemView::PositionAtTop, 990},
        {300, 2, QAbstractItemView::PositionAtBottom, 0},
    };
    for (const Case &c : cases) {
        m_view->verticalScrollBar()->setValue(c.topBefore);
        m_view->scrollTo(at(c.row, 1), c.hint);
        EXPECT_EQ(m_view->topRow(), c.topAfter) << c.row << " hint " << int(c.hint);
        // Whatever the hint, the row ends up wholly inside the viewport.
        EXPECT_TRUE(m_view->viewport()->rect().contains(m_view->visualRect(at(c.row, 1))));
    }
    // A column out of view is scrolled into it.
    m_view->horizontalHeader()->resizeSection(3, 600);
    m_view->scrollTo(at(0, 3));
    EXPECT_EQ(m_view->horizontalScrollBar()->value(), 300);
    EXPECT_EQ(m_view->visualRect(at(0, 3)).left(), 0);
    // The top row is still 0 from the last case, so the top-left point is row 0, column 3.
    EXPECT_EQ(m_view->indexAt({5, 5}), at(0, 3));
    m_view->scrollTo(at(0, 0));
    // Column 0 brings the horizontal scroll back to 0.
    EXPECT_EQ(m_view->horizontalScrollBar()->value(), 0);
}

// PageDown and PageUp move by the ten rows in view and stop at the first or last row. Home and End
// go to the ends of the row, and with Control to the first and last cells. Tab and Backtab wrap
// between the end of one row and the start of the next, and after each key the new cell is wholly
// in view.
TEST_F(ReportGridViewTest, keysMoveTheCurrentCellAndKeepItInView)
{
    ASSERT_NO_FATAL_FAILURE(show(100));
    m_view->setFocus();
    struct Case {
        QModelIndex from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QModelIndex to;
    };
    const Case cases[] = {
        {at(0, 1), Qt::Key_Down, Qt::NoModifier, at(1, 1)},
        {at(0, 1), Qt::Key_Up, Qt::NoModifier, at(0, 1)},
        {at(99, 1), Qt::Key_Down, Qt::NoModifier, at(99, 1)},
        {at(5, 1), Qt::Key_PageDown, Qt::NoModifier, at(15, 1)},
        {at(95, 1), Qt::Key_PageDown, Qt::NoModifier, at(99, 1)},
        {at(15, 2), Qt::Key_PageUp, Qt::NoModifier, at(5, 2)},
        {at(5, 2), Qt::Key_PageUp, Qt::NoModifier, at(0, 2)},
        {at(5, 2), Qt::Key_Left, Qt::NoModifier, at(5, 1)},
        {at(5, 3), Qt::Key_Right, Qt::NoModifier, at(5, 3)},
        {at(5, 2), Qt::Key_Home, Qt::NoModifier, at(5, 0)},
        {at(5, 2), Qt::Key_End, Qt::NoModifier, at(5, 3)},
        {at(50, 2), Qt::Key_Home, Qt::ControlModifier, at(0, 0)},
        {at(5, 2), Qt::Key_End, Qt::ControlModifier, at(99, 3)},
        {at(5, 2), Qt::Key_Tab, Qt::NoModifier, at(5, 3)},
        {at(5, 3), Qt::Key_Tab, Qt::NoModifier, at(6, 0)},
        {at(6, 0), Qt::Key_Backtab, Qt::NoModifier, at(5, 3)},
    };
    for (const Case &c : cases) {
        // Each case starts from its own current cell, whatever the case before left.
        m_view->setCurrentIndex(c.from);
        key(c.key, c.modifiers);
        EXPECT_EQ(m_view->currentIndex(), c.to)
            << "from " << c.from.row() << "," << c.from.column() << " key " << c.key;
        EXPECT_TRUE(m_view->viewport()->rect().contains(m_view->visualRect(c.to)))
            << "row " << c.to.row() << " top " << m_view->topRow();
    }
}

TEST_F(ReportGridViewTest, typingLeavesTheCurrentCellWhereItIs)
{
    // An item search would have gone to the next cell starting with the letters (row 9 here).
    ASSERT_NO_FATAL_FAILURE(show(100));
    m_view->setFocus();
    m_view->setCurrentIndex(at(5, 3));
    QTest::keyClicks(m_view.get(), QStringLiteral("r9"));
    EXPECT_EQ(m_view->currentIndex(), at(5, 3));
}

// Plain, Shift and Control clicks build the selection. Shift extends from the last plain click,
// and Control adds or removes one row, so row 3 drops out.
TEST_F(ReportGridViewTest, clicksSelectWholeRowsAlsoAcrossAScroll)
{
    ASSERT_NO_FATAL_FAILURE(show(1000000));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Mouse events go to the viewport, where the cells are placed.
    QWidget *port = m_view->viewport();
    // Centre of a row's column-1 cell, meaningful only for a row in view.
    auto rowPoint = [&](int row) { return m_view->visualRect(at(row, 1)).center(); };

    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    EXPECT_EQ(m_view->currentIndex(), at(2, 1));
    EXPECT_EQ(selectedRows(), QList<int>{2});
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, rowPoint(5));
    EXPECT_EQ(selectedRows(), (QList<int>{2, 3, 4, 5}));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, rowPoint(8));
    EXPECT_EQ(selectedRows(), (QList<int>{2, 3, 4, 5, 8}));
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    EXPECT_EQ(selectedRows(), (QList<int>{2, 4, 5, 8}));

    // From row 2 to a row far below, scrolled to: every row between, in one range.
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, rowPoint(2));
    m_view->verticalScrollBar()->setValue(700000);
    // With top row 700000, row 700004 is the fifth row in view, so rowPoint finds it on screen.
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, rowPoint(700004));
    const QItemSelection selection = m_view->selectionModel()->selection();
    // The selection is one range rather than 700003 single rows, and its columns 0 to 3 make it
    // whole rows.
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection.first().top(), 2);
    EXPECT_EQ(selection.first().bottom(), 700004);
    EXPECT_EQ(selection.first().left(), 0);
    EXPECT_EQ(selection.first().right(), 3);
    // A row in between that was never on screen counts as selected.
    EXPECT_TRUE(m_view->selectionModel()->isRowSelected(350000, {}));
    // The rows in view of a huge selection are what is repainted, not a million of them.
    EXPECT_LE(m_view->visualRect(at(700004, 0)).bottom(), port->height());

    // Single selection (the page's): a shift-click selects only the row clicked.
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, rowPoint(700001));
    EXPECT_EQ(selectedRows(), QList<int>{700001});
}

// The delegate's check box rectangle of a cell, as the view's delegate sees it.
struct ExposedDelegate : QStyledItemDelegate
{
    using QStyledItemDelegate::initStyleOption;
};

// Double click and F2 are the only edit triggers here. The view is scrolled to top 300, so row 304
// is the fifth row in view.
TEST_F(ReportGridViewTest, editorsOpenOnTheirCellAndStoreThereEvenAfterAScroll)
{
    ASSERT_NO_FATAL_FAILURE(show(1000));
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_view->verticalScrollBar()->setValue(300);
    QWidget *port = m_view->viewport();

    // A double click opens the editor over the cell; Return stores what was typed on that cell.
    const QRect cell = m_view->visualRect(at(304, 2));
    // A plain click first makes the cell current; the double click then opens the editor.
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_TRUE(m_view->isEditing());
    auto *editor = port->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), cell);
    // Selecting all replaces the computed "r304c2" with what is typed.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed"));

    // Scrolling moves the editor with its cell.
    m_view->verticalScrollBar()->setValue(302);
    // Top 302 puts row 304 two rows, 40 pixels, below the top, and the editor's top must follow it
    // there.
    EXPECT_EQ(editor->geometry().top(), m_view->visualRect(at(304, 2)).top());
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !m_view->isEditing(); }, WaitMs));
    // Stored on (304, 2) and nowhere else, so there is one entry.
    EXPECT_EQ(m_model->m_stored.value({304, 2}).toString(), QStringLiteral("typed"));
    EXPECT_EQ(m_model->m_stored.size(), 1);

    // F2 edits the current cell; a column that is not editable opens nothing.
    m_view->setCurrentIndex(at(305, 3));
    // Column 3 has no ItemIsEditable flag, so F2 opens nothing.
    QTest::keyClick(m_view.get(), Qt::Key_F2);
    EXPECT_FALSE(m_view->isEditing());

    // The tick box toggles with a click on it and with the space bar.
    const QModelIndex tick = at(306, 0);
    // The indicator rectangle is computed as the delegate would: a style option from the view,
    // filled for the tick cell by initStyleOption, then passed to the style.
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    option.rect = m_view->visualRect(tick);
    option.showDecorationSelected = true;
    ExposedDelegate delegate;
    delegate.initStyleOption(&option, tick);
    const QRect box = m_view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_view.get());
    // The box lies inside the cell, so a click at its centre lands on this cell.
    ASSERT_TRUE(option.rect.contains(box.center()));
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, box.center());
    // A click on the box stores Checked through setData with CheckStateRole.
    EXPECT_EQ(m_model->data(tick, Qt::CheckStateRole).toInt(), Qt::Checked);
    m_view->setCurrentIndex(tick);
    // Space on the current tick cell toggles it back.
    QTest::keyClick(m_view.get(), Qt::Key_Space);
    EXPECT_EQ(m_model->data(tick, Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(ReportGridViewTest, theWheelScrollsRowsAndResizingAColumnMovesTheCells)
{
    ASSERT_NO_FATAL_FAILURE(show(1000));
    QWidget *port = m_view->viewport();
    // A wheel event with an angle delta of −120, one step down, sent straight to the viewport.
    QWheelEvent down(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), {}, {0, -120},
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(port, &down);
    // One step scrolls QApplication::wheelScrollLines() rows, since the scroll unit is a row.
    EXPECT_EQ(m_view->topRow(), QApplication::wheelScrollLines());

    m_view->horizontalHeader()->resizeSection(1, 150);
    // Columns 0 and 1 now take 100 + 150 = 250 pixels, so column 2 starts there.
    EXPECT_EQ(m_view->visualRect(at(m_view->topRow(), 2)).left(), 250);
    EXPECT_EQ(m_view->indexAt({260, 5}), at(m_view->topRow(), 2));
    // The cells are 100 + 150 + 100 + 100 = 450 pixels wide, and the scroll range is the part that
    // does not fit.
    EXPECT_EQ(m_view->horizontalScrollBar()->maximum(), 450 - port->width());

    // A double click on a column's right edge in the header fits it to its cells in view.
    const int top = m_view->topRow();
    const QString wide = QStringLiteral("a much longer text than the column holds");
    // Row top + 4 is in view, while top + 40 is past the ten rows in view.
    m_model->setData(at(top + 4, 2), wide, Qt::EditRole);
    m_model->setData(at(top + 40, 2), wide + wide, Qt::EditRole); // not in view
    QHeaderView *header = m_view->horizontalHeader();
    // The last pixel of column 2's section, in the header viewport's coordinates.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, {edge, header->height() / 2});
    const int textWidth = m_view->fontMetrics().horizontalAdvance(wide);
    // The fitted width covers the long text in view but not the doubled one out of view, so only
    // rows in view were measured.
    EXPECT_GT(header->sectionSize(2), textWidth);
    EXPECT_LT(header->sectionSize(2), m_view->fontMetrics().horizontalAdvance(wide + wide));
}

// ---- on the reports page ----------------------------------------------------------------------

class ReportGridOnPageTest : public RecordsPageFixture
{
protected:
    // The page is shown with 80 reports at 1000 × 500, and its grid, cxGrid3, is kept for the
    // tests.
    void SetUp() override
    {
        RecordsPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(showPage(80, {1000, 500}));
        m_view = m_page->findChild<ReportGridView *>(QStringLiteral("cxGrid3"));
        ASSERT_NE(m_view, nullptr);
    }
    // ReportId of a cached row. The row has to be read first, as rowsInViewRead ensures.
    qint64 idAt(int row) { return m_page->model().cachedRow(row)->reportId; }
    // Waits until the rows in view are read (the paint asks for them).
    bool rowsInViewRead()
    {
        // Each poll repaints, so the paint can ask for rows not yet read, then checks every row
        // from the top row to the last in view. When the rows end above the viewport's bottom,
        // rowAt gives −1 and the last model row is used instead.
        return waitUntil(
            [this] {
                m_view->viewport()->repaint();
                const int last = m_view->rowAt(m_view->viewport()->height() - 1);
                for (int row = m_view->topRow(); row <= (last < 0 ? m_view->model()->rowCount() - 1 : last); ++row) {
                    if (!m_page->model().cachedRow(row))
                        return false;
                }
                return true;
            },
            WaitMs);
    }

    ReportGridView *m_view = nullptr;
};

// An editor opened before reports arrive stores on its report's ReportId, not on the row that
// later takes its old place.
TEST_F(ReportGridOnPageTest, aDoubleClickedCellStoresOnItsReportIdWhileReportsArrive)
{
    m_view->verticalScrollBar()->setValue(10);
    ASSERT_TRUE(rowsInViewRead());
    // A point in column 1, 2 pixels into the fourth row in view; with top row 10 that is row 13.
    const QModelIndex cell = m_view->indexAt({m_view->visualRect(m_view->model()->index(0, 1)).center().x(), 3 * m_view->rowHeight() + 2});
    ASSERT_EQ(cell.row(), 13);
    ASSERT_EQ(cell.column(), int(ReportColumn::SiteName));
    // Captured before the arrival, so the stored value is checked on this report.
    const qint64 id = idAt(13);
    const QPoint centre = m_view->visualRect(cell).center();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(m_view->isEditing());
    auto *editor = m_view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("North hill"));

    insertSequence(db(), 5, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    // 80 + 5 = 85 rows.
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 85; }, WaitMs));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !m_view->isEditing(); }, WaitMs));
    EXPECT_EQ(scalar("select DevName from AutoReportLog where ReportId = ?", {id}).toString(),
              QStringLiteral("North hill"));
    // Only one row got the name, so the row now at index 13 was not written.
    EXPECT_EQ(scalar("select count(*) from AutoReportLog where DevName = 'North hill'").toInt(), 1);
    // "Report Time" opens no editor.
    const QModelIndex time = m_view->model()->index(18, int(ReportColumn::ReportTime));
    m_view->setCurrentIndex(time);
    // Even a double click on a Report Time cell opens no editor.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, m_view->visualRect(time).center());
    EXPECT_FALSE(m_view->isEditing());
}

// The view is scrolled to top 20 with row 24 current. Seven newer reports shift those reports to
// rows 27 (20 + 7) and 31 (24 + 7), and the view follows them.
TEST_F(ReportGridOnPageTest, belowTheTopArrivingReportsLeaveTheRowsInView)
{
    m_view->verticalScrollBar()->setValue(20);
    ASSERT_TRUE(rowsInViewRead());
    // ReportIds show the view keeps the same reports, not just the same row numbers.
    const qint64 topId = idAt(20);
    m_view->setCurrentIndex(m_view->model()->index(24, 2));
    const qint64 currentId = idAt(24);

    insertSequence(db(), 7, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 87; }, WaitMs));
    ASSERT_TRUE(rowsInViewRead());
    EXPECT_EQ(m_view->topRow(), 27);
    EXPECT_EQ(idAt(m_view->topRow()), topId);
    EXPECT_EQ(m_view->currentIndex().row(), 31);
    EXPECT_EQ(idAt(m_view->currentIndex().row()), currentId);

    // At the top the new rows show.
    m_view->verticalScrollBar()->setValue(0);
    // At top 0 the view stays at the top, so the two new reports come into view.
    insertSequence(db(), 2, QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
    m_shell->recordsPage().refreshAlarmReportPage();
    ASSERT_TRUE(waitUntil([&] { return m_page->model().rowCount() == 89; }, WaitMs));
    EXPECT_EQ(m_view->topRow(), 0);
}

// The header shows every caption from ReportColumns at no less than its set width. Its sections
// can't be moved or clicked, and it sits directly above the viewport.
TEST_F(ReportGridOnPageTest, rowsArePaintedInTheirColoursWithGridLinesUnderTheHeader)
{
    ASSERT_TRUE(rowsInViewRead());
    QHeaderView *header = m_view->horizontalHeader();
    EXPECT_EQ(header->count(), ReportColumnCount);
    for (int column = 0; column < ReportColumnCount; ++column) {
        EXPECT_EQ(m_view->model()->headerData(column, Qt::Horizontal).toString(),
                  QString(ReportColumns[std::size_t(column)].caption));
        EXPECT_GE(header->sectionSize(column), ReportColumns[std::size_t(column)].width) << column;
    }
    EXPECT_FALSE(header->sectionsMovable());
    EXPECT_FALSE(header->sectionsClickable());
    EXPECT_GT(header->height(), 0);
    // bottom() is the header's last pixel, so + 1 is the viewport's first.
    EXPECT_EQ(header->geometry().bottom() + 1, m_view->viewport()->geometry().top());

    const QImage picture = m_view->viewport()->grab().toImage();
    const int h = m_view->rowHeight();
    // A column of pixels 3 to the left of the Alarm Item cell's right edge.
    const int x = m_view->visualRect(m_view->model()->index(0, int(ReportColumn::AlarmItem))).right() - 3;
    // Row 0 at y h / 2 is white, and row 1 at h + h / 2 is (173, 214, 218).
    EXPECT_EQ(QColor(picture.pixel(x, h / 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(picture.pixel(x, h + h / 2)), QColor(173, 214, 218));
    // The line under each row and right of each column is neither row colour.
    const QColor line(picture.pixel(x, h - 1));
    // The pixel at h − 1 is the last line of row 0.
    EXPECT_NE(line, QColor(Qt::white));
    EXPECT_NE(line, QColor(173, 214, 218));
    // The first pixel right of column 1's cell is the column line, and in row 1 it has the row
    // line's colour.
    const int columnEdge = m_view->visualRect(m_view->model()->index(1, 1)).right() + 1;
    EXPECT_EQ(QColor(picture.pixel(columnEdge, h + h / 2)), line);

    // The current row is shown selected, across every column.
    m_view->setCurrentIndex(m_view->model()->index(2, 1));
    const QImage selected = m_view->viewport()->grab().toImage();
    // Row 2 shows the palette's Inactive Highlight colour at x in the Alarm Item column, away from
    // column 1 where the current cell is.
    EXPECT_EQ(QColor(selected.pixel(x, 2 * h + h / 2)), m_view->palette().color(QPalette::Inactive, QPalette::Highlight));
}

} // namespace
} // namespace rm::test
