#pragma once
// The received reports list cxGrid3: a table view that tells whether an editor is open.

#include <QTableView>

namespace rm {

class ReportTableView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
};

} // namespace rm
