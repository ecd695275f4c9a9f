#pragma once
// The editors of a parameter page's text cells. The "Set value" cell gets the editor its row's
// code chooses (set_value_rules.h): a list of the edit repository, objectName its name
// ("CB_Switch", "CB_Frequency" ...), items from protocol/enumerations.h and, for CB_Frequency, the
// channel list as the selection state holds it now; or the plain editor "ED_Edit" with the
// length and read-only limits of the row. The editor and its limits are chosen at each editing
// start, so F12 applies from the next edit on.
//
// An editor's data is set once, when it opens: a re-read of the page never overwrites what the
// operator is typing.
//
// Thread: GUI thread only.

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

namespace rm {

class ParameterPageModel;

class SetValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Inputs {
        std::function<bool()> engineeringMode;
        std::function<QStringList()> frequencyChannels;
    };

    SetValueDelegate(const ParameterPageModel &model, Inputs inputs, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QWidget *createSetValueEditor(QWidget *parent, const QModelIndex &index) const;

    const ParameterPageModel &m_model;
    Inputs m_inputs;
};

} // namespace rm
