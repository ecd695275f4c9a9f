#pragma once
// The rows of one parameter page: one unit's Tab_DevParam rows of one class, ordered by
// ParamCode, in the columns the page shows (page_columns.h).
//
// Reads go through the store's bound statements; each edit is written at once to its row (key
// DevNum, SubDevNum, ParamCode). A write the database refuses shows the database's own text and
// the cell goes back to the stored value. A re-read of the same unit updates the cells in place
// (no reset), so an editor that is open keeps what is being typed (see SetValueDelegate).
//
// Thread: GUI thread only. The database and the message boxes must outlive the model.

#include "config/page_columns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVector>

#include <optional>

namespace rm {

class Database;
class MessageBoxes;
struct Rows;

// The stored columns of one row that the page shows or its editors read.
struct ParameterRow {
    QString devNum;
    QString subDevNum;
    QString paramClass;
    QString paramCode;
    QString paramName;
    QString dataType;
    QString unit;
    QString scale;
    QString queryValue;
    QString setValue;
    bool readOnly = false;
    bool selectFlag = false;
    bool alarmEnable = false;

    friend bool operator==(const ParameterRow &, const ParameterRow &) = default;
};

class ParameterPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ParameterPageModel(int page, Database &database, MessageBoxes &boxes, QObject *parent = nullptr);

    const ParameterPage &page() const { return m_page; }
    const QString &unitName() const { return m_unitName; }

    // Reads the rows of `unitName` (an empty name shows no rows). True when the read succeeded;
    // a failed read shows its text and leaves the rows as they were.
    bool load(const QString &unitName);
    // Reads the rows of the unit shown again.
    bool reload() { return load(m_unitName); }
    // Shows rows read elsewhere (one read of all of a unit's classes fills every page), as load()
    // would.
    void show(const QString &unitName, QVector<ParameterRow> rows);

    // The page rows of a read: those of `paramClass` (letter case ignored, as the database
    // compares it), or of every class when it is empty. Columns are found once per read.
    static QVector<ParameterRow> rowsOf(const Rows &stored, const QString &paramClass = {});

    // Reads of the rows so far (a refresh flood must not cost one read per report).
    int reads() const { return m_reads; }

    // A "Read-only user" may only tick rows for a query.
    void setTicksOnly(bool ticksOnly);

    const ParameterRow &row(int index) const { return m_rows.at(index); }
    // The row of an object code (hexadecimal text compared without regard to letter case).
    std::optional<int> rowOfCode(quint16 code) const;
    // The column of a field, -1 when the page has none.
    int columnOf(ParamField field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Odd rows of every page.
    static QColor oddRowColour() { return QColor(173, 214, 218); }
    static QColor alarmCellColour() { return QColor(255, 0, 0); }

private:
    QString text(const ParameterRow &row, ParamField field) const;
    bool flag(const ParameterRow &row, ParamField field) const;
    // Whether a cell of `column` shows something else for row `a` than for row `b`.
    bool shownDiffers(const ParameterRow &a, const ParameterRow &b, const PageColumn &column) const;
    // Re-reads one row after a refused write, so the cell shows what is stored.
    void restoreRow(int index);

    const ParameterPage &m_page;
    Database &m_database;
    MessageBoxes &m_boxes;
    QString m_unitName;
    QVector<ParameterRow> m_rows;
    bool m_ticksOnly = false;
    int m_reads = 0;
};

} // namespace rm
