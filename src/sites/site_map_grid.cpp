#include "sites/site_map_grid.h"

#include "sites/status_lamp.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

namespace rm {

namespace {

inline constexpr int CellWidth = 131;
inline constexpr int CellHeight = 34;
inline constexpr int TextLeft = 17;      // number and name start right of the lamp
inline constexpr int NumberTop = 1;
inline constexpr int NameTop = 17;
inline constexpr int LampSize = 15;
const QColor DisabledGridColour(245, 244, 235);
const QColor FrameColour(127, 157, 185);
const QColor GridLineColour(160, 160, 160);

} // namespace

SiteMapGrid::SiteMapGrid(QWidget *parent) : QTableWidget(SiteMapRows, SiteMapColumns, parent)
{
    setObjectName(QStringLiteral("RzStringGrid1"));
    QFont gridFont(QStringLiteral("Arial"));
    gridFont.setPixelSize(13);
    setFont(gridFont);

    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(CellWidth);
    verticalHeader()->setDefaultSectionSize(CellHeight);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // paintEvent paints the selected cell; Qt's own selection would paint over it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    // paintEvent draws the cells and their lines; the frame is a plain box in the frame colour.
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, MapBackgroundColour);
    colours.setColor(QPalette::WindowText, FrameColour);
    setPalette(colours);
    // paintEvent fills every pixel it is asked for: nothing needs painting beneath it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    for (int row = 0; row < SiteMapRows; ++row) {
        for (int column = 0; column < SiteMapColumns; ++column) {
            auto *item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(row, column, item);
        }
    }
    setCurrentIndex(QModelIndex());

    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { onCurrentCellChanged(row, column); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (row == m_selectedRow && column == m_selectedColumn)
            Q_EMIT openRequested();
    });
}

void SiteMapGrid::setSnapshot(const SiteMapSnapshot &snapshot)
{
    m_snapshot = snapshot;
    updateCellTexts(false);
    for (int row = 0; row < SiteMapRows; ++row) {
        for (int column = 0; column < SiteMapColumns; ++column) {
            const auto &cell = m_snapshot.at(column, row);
            const QString text = cell ? siteCellText(cell->devNum) : QString();
            QTableWidgetItem *cellItem = item(row, column);
            if (cellItem->text() != text)
                cellItem->setText(text);
        }
    }
    viewport()->update();
}

void SiteMapGrid::updateCellTexts(bool all)
{
    // The texts are laid out once and drawn from their layout; a text that did not change keeps
    // its layout and its cell's picture. Names too long for a cell end in an ellipsis.
    const QFontMetrics metrics(font());
    const int width = CellWidth - TextLeft - 2;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const auto &cell = m_snapshot.cells[i];
        CellPicture &shown = m_cells[i];
        const QString number = cell ? cell->devNum : QString();
        const QString name = cell ? cell->devName : QString();
        if (all || shown.number.text() != number) {
            shown.number.setText(number);
            shown.picture = QPixmap();
        }
        if (all || shown.fullName != name) {
            shown.fullName = name;
            const bool tooLong = !name.isEmpty() && metrics.horizontalAdvance(name) > width;
            shown.name.setText(tooLong ? metrics.elidedText(name, Qt::ElideRight, width) : name);
            shown.picture = QPixmap();
        }
    }
}

void SiteMapGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateCellTexts(true);
    QTableWidget::changeEvent(event);
}

const QPixmap &SiteMapGrid::lampPicture(const std::optional<QColor> &fill)
{
    const QRgb key = fill ? fill->rgba() : 0; // 0 (transparent): the outline alone
    auto found = m_lamps.find(key);
    if (found == m_lamps.end()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap picture(QSize(LampSize + 1, LampSize + 1) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawStatusLamp(painter, QRect(0, 0, LampSize, LampSize), fill);
        painter.end();
        found = m_lamps.insert(key, picture);
    }
    return *found;
}

const QPixmap &SiteMapGrid::cellPicture(std::size_t index, const std::optional<QColor> &lamp, const QColor &ground)
{
    CellPicture &shown = m_cells[index];
    const QRgb lampKey = lamp ? lamp->rgba() : 0;
    const qreal ratio = devicePixelRatioF();
    if (!shown.picture.isNull() && shown.lamp == lampKey && shown.ground == ground.rgba()
        && shown.picture.devicePixelRatio() == ratio)
        return shown.picture;

    // The cell inside its right and bottom grid lines, on its own opaque ground: copied, not
    // blended, at every paint.
    const QSize size = QSize(CellWidth - 1, CellHeight - 1) * ratio;
    if (shown.picture.size() != size)
        shown.picture = QPixmap(size);
    shown.picture.setDevicePixelRatio(ratio);
    shown.picture.fill(ground);
    QPainter painter(&shown.picture);
    painter.setFont(font());
    painter.setPen(Qt::black);
    painter.drawStaticText(TextLeft, NumberTop, shown.number);
    painter.drawStaticText(TextLeft, NameTop, shown.name);
    painter.drawPixmap(0, 0, lampPicture(lamp));
    painter.end();
    shown.lamp = lampKey;
    shown.ground = ground.rgba();
    return shown.picture;
}

void SiteMapGrid::paintEvent(QPaintEvent *event)
{
    // One pass over the exposed cells, from the snapshot: no item data, no delegate, no database.
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const int firstColumn = std::max(0, columnAt(exposed.left()));
    const int lastColumn = columnAt(exposed.right()) < 0 ? SiteMapColumns - 1 : columnAt(exposed.right());
    const int firstRow = std::max(0, rowAt(exposed.top()));
    const int lastRow = rowAt(exposed.bottom()) < 0 ? SiteMapRows - 1 : rowAt(exposed.bottom());
    const bool network = networkLink();
    const QColor disconnected = palette().color(QPalette::Dark);
    const QColor ground = isEnabled() ? MapBackgroundColour : DisabledGridColour;

    // The viewport beyond the last column and row.
    const QRect cells(columnViewportPosition(0), rowViewportPosition(0), SiteMapColumns * CellWidth,
                      SiteMapRows * CellHeight);
    for (const QRect &beyond : QRegion(exposed).subtracted(cells))
        painter.fillRect(beyond, ground);

    for (int row = firstRow; row <= lastRow; ++row) {
        const int top = rowViewportPosition(row);
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect inside(columnViewportPosition(column), top, CellWidth - 1, CellHeight - 1);
            const QColor cellGround = column == m_selectedColumn && row == m_selectedRow ? SelectedCellColour : ground;
            const auto &cell = m_snapshot.at(column, row);
            if (!cell) {
                painter.fillRect(inside, cellGround);
                continue;
            }
            const auto lamp = statusDotColour(network, cell->connectStatus, cell->alarm, disconnected);
            painter.drawPixmap(inside.topLeft(),
                               cellPicture(static_cast<std::size_t>(row * SiteMapColumns + column), lamp, cellGround));
        }
    }

    // The grid lines: every cell has its right and bottom edge, so each column and row of the
    // exposed cells ends in one line across them all.
    const int left = columnViewportPosition(firstColumn);
    const int top = rowViewportPosition(firstRow);
    const int width = (lastColumn - firstColumn + 1) * CellWidth;
    const int height = (lastRow - firstRow + 1) * CellHeight;
    for (int column = firstColumn; column <= lastColumn; ++column)
        painter.fillRect(QRect(columnViewportPosition(column) + CellWidth - 1, top, 1, height), GridLineColour);
    for (int row = firstRow; row <= lastRow; ++row)
        painter.fillRect(QRect(left, rowViewportPosition(row) + CellHeight - 1, width, 1), GridLineColour);
}

void SiteMapGrid::setSelectedCell(int column, int row)
{
    const bool inside = SiteMapSnapshot::inside(column, row);
    m_selectedColumn = inside ? column : -1;
    m_selectedRow = inside ? row : -1;
    m_syncing = true;
    if (inside) {
        setCurrentCell(row, column);
        scrollToItem(item(row, column));
    } else {
        setCurrentIndex(QModelIndex());
    }
    m_syncing = false;
    viewport()->update();
}

void SiteMapGrid::onCurrentCellChanged(int row, int column)
{
    if (m_syncing || !SiteMapSnapshot::inside(column, row))
        return;
    m_selectedColumn = column;
    m_selectedRow = row;
    viewport()->update();
    Q_EMIT cellSelected(column, row);
}

void SiteMapGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // A right press selects the cell under the pointer first, as a left press would, so the
    // popup lists the site just selected.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (index.row() == m_selectedRow && index.column() == m_selectedColumn)
            setCurrentIndex(index);
        else
            setCurrentCell(index.row(), index.column()); // runs the selection (cellSelected)
    }
    event->accept();
    Q_EMIT popupRequested(event->globalPosition().toPoint());
}

void SiteMapGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (SiteMapSnapshot::inside(m_selectedColumn, m_selectedRow))
            Q_EMIT openRequested();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace rm
