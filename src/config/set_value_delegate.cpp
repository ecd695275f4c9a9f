/*
 * Builds the editors of a parameter page. The Set value column gets a list or a plain editor,
 * chosen through the set_value_rules functions from the row's code, type, scale, unit and
 * read-only flag; every other column gets a frameless line edit. setEditorData fills an editor
 * only on its first call, which it marks with a dynamic property. setModelData writes back only a
 * changed value from an editor that can be edited. A choice in a list commits at once through the
 * activated signal.
 */
#include "config/set_value_delegate.h"

#include "config/parameter_page_model.h"
#include "config/set_value_rules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>

namespace rm {

namespace {

// Dynamic property set on an editor once it holds the model's value; any later setEditorData call
// for that editor, such as one after a re-read of the page, returns before touching it.
const char *const FilledProperty = "rmEditorFilled";

} // namespace

SetValueDelegate::SetValueDelegate(const ParameterPageModel &model, Inputs inputs, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_inputs(std::move(inputs))
{
}

QWidget *SetValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() == m_model.columnOf(ParamField::SetValue))
        return createSetValueEditor(parent, index);
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    (void)option;
    return editor;
}

QWidget *SetValueDelegate::createSetValueEditor(QWidget *parent, const QModelIndex &index) const
{
    const ParameterRow &row = m_model.row(index.row());
    // A missing callback counts as off, as a missing channel callback below counts as an empty
    // list.
    const bool engineering = m_inputs.engineeringMode && m_inputs.engineeringMode();
    // Example: a row marked ReadOnly whose code picks no list gets a read-only editor, unless the
    // engineering mode is on.
    const bool readOnly = setValueEditorReadOnly(row.paramCode, row.readOnly, engineering);

    if (const auto list = setValueEditorList(row.paramCode)) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(EnumListName(*list));
        const QStringList channels = m_inputs.frequencyChannels ? m_inputs.frequencyChannels() : QStringList();
        combo->addItems(EnumItems(*list, channels));
        // The heading row of a channel table names no channel.
        if (EnumListHasHeading(*list) && combo->count() > 0) {
            // The cast guards against a combo model that is no QStandardItemModel; a disabled
            // heading item cannot be chosen.
            if (auto *items = qobject_cast<QStandardItemModel *>(combo->model()))
                items->item(0)->setEnabled(false);
        }
        // A channel table runs to hundreds of rows: it drops down below the cell as a scrolled
        // list of a few rows, not as a menu as tall as the screen.
        combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        combo->setMaxVisibleItems(16);
        combo->setProperty("readOnly", readOnly);
        // A disabled list cannot be opened, and setModelData skips it, so the stored value stays.
        combo->setEnabled(!readOnly);
        // A choice from the list is written at once, as typing ends with Enter.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // The delegate's methods are const but commitData is a non-const signal, hence the
            // cast; the view then calls setModelData with this combo.
            Q_EMIT const_cast<SetValueDelegate *>(this)->commitData(combo);
        });
        return combo;
    }

    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(PlainEditorName));
    edit->setFrame(false);
    // No limit when the data type is empty; a UINT2 row with a scale, for example, takes at most 6
    // characters.
    if (const auto length = plainEditorMaxLength(row.dataType, row.scale, row.unit))
        edit->setMaxLength(*length);
    edit->setReadOnly(readOnly);
    return edit;
}

void SetValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (editor->property(FilledProperty).toBool())
        return;
    editor->setProperty(FilledProperty, true);
    const QString value = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // findText gives -1 for a value not in the list, which leaves nothing chosen; setModelData
        // then keeps the stored value.
        combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(value);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void SetValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // Nothing chosen, or a list made read-only: the stored value stays.
        if (combo->currentIndex() < 0 || !combo->isEnabled())
            return;
        // Unchanged text writes nothing, so closing the editor without a change issues no setData.
        if (combo->currentText() != index.data(Qt::EditRole).toString())
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Read-only editors and unchanged text leave the model untouched.
        if (edit->isReadOnly() || edit->text() == index.data(Qt::EditRole).toString())
            return;
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace rm
