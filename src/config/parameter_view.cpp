/*
 * Shows one ParameterPageModel as a table, with the page's column widths and hidden columns and
 * with selection by whole rows. The ParamName column fills the width the other visible columns
 * leave. That width is recomputed when the viewport resizes or another column is resized, and it
 * never drops below the name column's width from the page table. moveToRow() moves the current row
 * without ending an open edit, and F12 is taken from the table and sent out as
 * engineeringKeyPressed().
 */
#include "config/parameter_view.h"

#include "config/parameter_page_model.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace rm {

ParameterView::ParameterView(ParameterPageModel &model, QWidget *parent) : QTableView(parent)
{
    setObjectName(model.page().viewName);
    setModel(&model);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    // Rows are the font's height plus 8 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    const auto &columns = model.page().columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        setColumnWidth(int(i), columns[i].width);
        setColumnHidden(int(i), columns[i].hidden);
        if (columns[i].field == ParamField::ParamName) {
            m_nameColumn = int(i);
            m_nameWidth = columns[i].width;
        }
    }
    // A column the operator widens or narrows gives its width to, or takes it from, the names.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        // The name column's own resizes are ignored, or fitting it would trigger itself.
        if (section != m_nameColumn)
            fitNameColumn();
    });
}

void ParameterView::fitNameColumn()
{
    // m_fitting stops the re-entry that setColumnWidth() below can cause through a viewport resize
    // when a scroll bar comes or goes.
    if (m_nameColumn < 0 || m_fitting)
        return;
    int others = 0;
    for (int column = 0; column < horizontalHeader()->count(); ++column) {
        if (column != m_nameColumn && !isColumnHidden(column))
            others += columnWidth(column);
    }
    m_fitting = true;
    // Example on the working-parameter page: a 900-pixel viewport with 60, 234 and 129 pixels of
    // other visible columns gives 477; a 500-pixel viewport gives 77, so the name keeps its 212.
    setColumnWidth(m_nameColumn, std::max(m_nameWidth, viewport()->width() - others));
    m_fitting = false;
}

bool ParameterView::viewportEvent(QEvent *event)
{
    // The viewport's width changes with the window and when the vertical scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        fitNameColumn();
    return QTableView::viewportEvent(event);
}

void ParameterView::moveToRow(int row)
{
    if (row < 0 || row >= model()->rowCount())
        return;
    // Keeps the current column, so the cursor moves straight up or down.
    const QModelIndex target = model()->index(row, currentIndex().isValid() ? currentIndex().column() : 0);
    if (state() == QAbstractItemView::EditingState) {
        // Changing the current index now would end the open edit, so the view only scrolls.
        scrollTo(target);
        return;
    }
    setCurrentIndex(target);
    scrollTo(target);
}

void ParameterView::keyPressEvent(QKeyEvent *event)
{
    // Taken before the table handles the key, so F12 never moves the cursor.
    if (event->key() == Qt::Key_F12) {
        event->accept();
        Q_EMIT engineeringKeyPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool ParameterView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // F12 typed over a cell toggles the mode and never opens an editor.
    if (event && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F12)
        return false;
    return QTableView::edit(index, trigger, event);
}

} // namespace rm
