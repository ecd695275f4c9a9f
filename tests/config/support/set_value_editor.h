#pragma once
// The "Set value" editor of a parameter row, opened as a double click on its cell would: the
// page of the row is shown, the cell made current and its editor opened. Gives the editor (null
// when the page has no row of that code) and, in `opened`, the cell it edits.

#include "config/config_page_impl.h"
#include "config/configure_widget.h"
#include "config/parameter_page_model.h"
#include "config/parameter_view.h"

#include <QModelIndex>
#include <QTabWidget>

namespace rm::test {

inline QWidget *openSetValueEditor(ConfigPage &page, int pageIndex, const QString &code,
                                   QModelIndex *opened = nullptr)
{
    page.widget().grid->setCurrentIndex(pageIndex);
    ParameterPageModel &model = page.model(pageIndex);
    const auto row = model.rowOfCode(quint16(code.toUInt(nullptr, 16)));
    if (!row)
        return nullptr;
    ParameterView &view = page.view(pageIndex);
    const QModelIndex index = model.index(*row, model.columnOf(ParamField::SetValue));
    view.setCurrentIndex(index);
    view.edit(index);
    if (opened)
        *opened = index;
    return view.indexWidget(index);
}

} // namespace rm::test
