#pragma once
// tvfilm21 .. tvfilm26: the view of one parameter page. No sorting, column moving or filtering;
// row colours come from the model. F12 pressed in the view toggles the engineering mode.
//
// Thread: GUI thread only.

#include <QTableView>

namespace rm {

class ParameterPageModel;

class ParameterView : public QTableView {
    Q_OBJECT
public:
    // Shows `model` (not owned) with the page's column captions, widths and hidden columns. The
    // "Parameter" column takes the width the others leave free (never less than its own width),
    // so that long names show whenever the grid has room for them.
    ParameterView(ParameterPageModel &model, QWidget *parent = nullptr);

    // Makes `row` current and visible. While a cell is being edited only scrolls to it, so the
    // editor stays open with what is typed in it.
    void moveToRow(int row);

    using QTableView::edit;

Q_SIGNALS:
    void engineeringKeyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void fitNameColumn();

    int m_nameColumn = -1;
    int m_nameWidth = 0;
    bool m_fitting = false;
};

} // namespace rm
