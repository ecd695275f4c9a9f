/*
 * Backs one parameter page's grid with the rows of one unit. load() reads the unit's rows of the
 * page's class and passes them to show(). show() updates changed cells in place when the unit and
 * the keys, in order, are the same; otherwise it resets the model. data(), flags() and setData()
 * map each view column to a row field through the page's PageColumn list. setData() writes to the
 * database first and changes the in-memory row only when that write succeeds, and it re-reads the
 * unit when the write fails.
 */
#include "config/parameter_page_model.h"

#include "engine/message_boxes.h"
#include "store/database.h"
#include "store/param_statements.h"

#include <QBrush>

namespace rm {

namespace {

// Rows match only position by position on DevNum, SubDevNum and ParamCode; the same keys in
// another order count as different and lead to a reset.
bool sameKeys(const QVector<ParameterRow> &a, const QVector<ParameterRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].devNum != b[i].devNum || a[i].subDevNum != b[i].subDevNum || a[i].paramCode != b[i].paramCode)
            return false;
    }
    return true;
}

// Fields with a database cell to write; ParamCode and ParamUnit get none, so flags() never makes
// them editable and setData() refuses them.
std::optional<ParamCell> cellOf(ParamField field)
{
    switch (field) {
    case ParamField::ParamName: return ParamCell::ParamName;
    case ParamField::QueryValue: return ParamCell::QueryValue;
    case ParamField::SetValue: return ParamCell::SetValue;
    case ParamField::SelectFlag: return ParamCell::SelectFlag;
    case ParamField::AlarmEnable: return ParamCell::AlarmEnable;
    default: return std::nullopt;
    }
}

} // namespace

ParameterPageModel::ParameterPageModel(int page, Database &database, MessageBoxes &boxes, QObject *parent)
    : QAbstractTableModel(parent), m_page(parameterPage(page)), m_database(database), m_boxes(boxes)
{
}

QVector<ParameterRow> ParameterPageModel::rowsOf(const Rows &stored, const QString &paramClass)
{
    // Finds a column by name without regard to letter case, giving -1 when the read has no such
    // column.
    const auto at = [&stored](const char *name) {
        for (qsizetype i = 0; i < stored.columns.size(); ++i) {
            if (stored.columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    };
    const int devNum = at("DevNum"), subDevNum = at("SubDevNum"), cls = at("ParamClass"), code = at("ParamCode"),
              name = at("ParamName"), type = at("ParamDataType"), unit = at("ParamUnit"), scale = at("Scale"),
              readOnly = at("ReadOnly"), select = at("SelectFlag"), query = at("QueryValue"), set = at("SetValue"),
              enable = at("AlarmEnable");
    const auto text = [](const Row &row, int column) { return row.value(column).toString(); };
    const auto flag = [](const Row &row, int column) { return row.value(column).toInt() != 0; };

    QVector<ParameterRow> rows;
    rows.reserve(stored.size());
    for (const Row &row : stored) {
        ParameterRow r;
        r.paramClass = text(row, cls);
        // An empty class keeps every row; otherwise rows of other classes are skipped before any
        // other field is read.
        if (!paramClass.isEmpty() && r.paramClass.compare(paramClass, Qt::CaseInsensitive) != 0)
            continue;
        r.devNum = text(row, devNum);
        r.subDevNum = text(row, subDevNum);
        r.paramCode = text(row, code);
        r.paramName = text(row, name);
        r.dataType = text(row, type);
        r.unit = text(row, unit);
        r.scale = text(row, scale);
        r.queryValue = text(row, query);
        r.setValue = text(row, set);
        r.readOnly = flag(row, readOnly);
        r.selectFlag = flag(row, select);
        r.alarmEnable = flag(row, enable);
        rows.append(std::move(r));
    }
    return rows;
}

bool ParameterPageModel::load(const QString &unitName)
{
    QVector<ParameterRow> rows;
    if (!unitName.isEmpty()) {
        // Counted before the read, so a failed read still counts.
        ++m_reads;
        auto stored = unitParams(m_database, unitName, m_page.paramClass);
        if (!stored) {
            m_boxes.showMessage(MessageKind::Error, stored.error().text);
            return false;
        }
        // rowsOf() is called with no class, so every row the read returns is kept.
        rows = rowsOf(*stored);
    }
    // An empty name reaches show() with no rows, which clears the page without a read.
    show(unitName, std::move(rows));
    return true;
}

void ParameterPageModel::show(const QString &unitName, QVector<ParameterRow> rows)
{
    if (unitName == m_unitName && sameKeys(rows, m_rows)) {
        // The same rows again: only the cells that changed, each on its own, so that the view
        // repaints those cells alone (a range of cells repaints the whole view). An open editor
        // keeps what is typed in it because the delegate sets an editor's data once.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            // The swap puts the new row into m_rows and leaves the old one in rows[i], so the loop
            // below can still compare the two.
            std::swap(m_rows[i], rows[i]);
            for (int c = 0; c < columnCount(); ++c) {
                // Only the page's columns are compared: a change to dataType or scale alone
                // updates the row but sends no signal.
                if (shownDiffers(m_rows[i], rows[i], m_page.columns[std::size_t(c)]))
                    Q_EMIT dataChanged(index(int(i), c), index(int(i), c));
            }
        }
        return;
    }
    // A new unit or a different key list: the view drops its indexes and any open editor.
    beginResetModel();
    m_unitName = unitName;
    m_rows = std::move(rows);
    endResetModel();
}

void ParameterPageModel::setTicksOnly(bool ticksOnly)
{
    if (m_ticksOnly == ticksOnly)
        return;
    m_ticksOnly = ticksOnly;
    // Any cell's flags can change, so the whole table is announced; an empty page has no index to
    // announce.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

std::optional<int> ParameterPageModel::rowOfCode(quint16 code) const
{
    // Example: code 0x1a gives "001a", which also matches a stored "001A".
    const QString wanted = QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0'));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].paramCode.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return std::nullopt;
}

int ParameterPageModel::columnOf(ParamField field) const
{
    for (std::size_t i = 0; i < m_page.columns.size(); ++i) {
        if (m_page.columns[i].field == field)
            return int(i);
    }
    return -1;
}

int ParameterPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ParameterPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_page.columns.size());
}

bool ParameterPageModel::shownDiffers(const ParameterRow &a, const ParameterRow &b, const PageColumn &column) const
{
    // Tick boxes compare their flag and other columns their text, matching what data() returns for
    // each.
    return column.tickBox ? flag(a, column.field) != flag(b, column.field)
                          : text(a, column.field) != text(b, column.field);
}

QString ParameterPageModel::text(const ParameterRow &row, ParamField field) const
{
    switch (field) {
    case ParamField::ParamCode: return row.paramCode;
    case ParamField::ParamName: return row.paramName;
    case ParamField::QueryValue: return row.queryValue;
    case ParamField::SetValue: return row.setValue;
    case ParamField::ParamUnit: return row.unit;
    default: return {};
    }
}

bool ParameterPageModel::flag(const ParameterRow &row, ParamField field) const
{
    // Only SelectFlag and AlarmEnable reach here, because only their columns are tick boxes.
    return field == ParamField::SelectFlag ? row.selectFlag : row.alarmEnable;
}

QVariant ParameterPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ParameterRow &row = m_rows.at(index.row());
    const PageColumn &column = m_page.columns.at(std::size_t(index.column()));

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A tick box has no text, so its cell shows only the check mark.
        if (column.tickBox)
            return {};
        return text(row, column.field);
    case Qt::CheckStateRole:
        if (!column.tickBox)
            return {};
        return flag(row, column.field) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        // The alarm page marks a cell that reads exactly "Alarm"; the row's other cells keep
        // the page's colours.
        if (m_page.index == AlarmPage && !column.tickBox && !row.paramCode.isEmpty()
            && text(row, column.field) == QLatin1String("Alarm"))
            return QBrush(alarmCellColour());
        // Rows 1, 3, 5 (the second, fourth, sixth) get the odd-row colour.
        return QBrush(index.row() % 2 == 1 ? oddRowColour() : QColor(Qt::white));
    default:
        return {};
    }
}

QVariant ParameterPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return m_page.columns.at(std::size_t(section)).caption;
}

Qt::ItemFlags ParameterPageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const PageColumn &column = m_page.columns.at(std::size_t(index.column()));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column.tickBox) {
        // A read-only user may still tick SelectFlag to pick rows for a query, but not
        // AlarmEnable.
        if (column.field == ParamField::SelectFlag || !m_ticksOnly)
            flags |= Qt::ItemIsUserCheckable;
    } else if (!column.fixed && !column.hidden && !m_ticksOnly && cellOf(column.field)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool ParameterPageModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const PageColumn &column = m_page.columns.at(std::size_t(index.column()));
    const auto cell = cellOf(column.field);
    // flags() is asked again, so a call that bypasses the view cannot write a fixed, hidden or
    // ticks-only cell.
    if (!cell || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;

    QVariant stored;
    if (column.tickBox) {
        if (role != Qt::CheckStateRole)
            return false;
        // The check state may arrive as a Qt::CheckState or as a plain int; Checked in either form
        // gives true.
        stored = value.value<Qt::CheckState>() == Qt::Checked || value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value.toString();
    }

    ParameterRow &row = m_rows[index.row()];
    // The key is copied from the row before the write; it is what picks the database row.
    const ParamRowKey key{row.devNum, row.subDevNum, row.paramCode};
    const int rowIndex = index.row();
    auto written = setParamCell(m_database, key, *cell, stored);
    if (!written) {
        // The message box may run the event loop; the row is looked up again afterwards.
        const QString reason = written.error().text;
        m_boxes.showMessage(MessageKind::Error, reason);
        // Re-reads the unit so the cell shows what is stored, not what was typed.
        restoreRow(rowIndex);
        return false;
    }
    // The in-memory row changes only after the database took the value.
    switch (column.field) {
    case ParamField::ParamName: row.paramName = stored.toString(); break;
    case ParamField::QueryValue: row.queryValue = stored.toString(); break;
    case ParamField::SetValue: row.setValue = stored.toString(); break;
    case ParamField::SelectFlag: row.selectFlag = stored.toBool(); break;
    case ParamField::AlarmEnable: row.alarmEnable = stored.toBool(); break;
    default: break;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

void ParameterPageModel::restoreRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    // The refused value never reached m_rows, so reload() may find this row unchanged and signal
    // nothing for it; the signal below makes the view redraw the row anyway.
    reload();
    // The re-read may return fewer rows than before.
    if (index >= rowCount())
        return;
    Q_EMIT dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
}

} // namespace rm
