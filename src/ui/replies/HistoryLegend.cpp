/*
 * Shows names beside colour swatches in a wrapping list whose height follows its content.
 * setEntries() rebuilds the items and measures one cell size, m_cell; rowsNeeded() works out from
 * it how many rows a given width takes. The size hints turn that count, capped at VisibleRows,
 * into a height. When a resize changes the count, resizeEvent() asks the layout to read the hints
 * again.
 */
#include "HistoryLegend.h"

#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>

namespace {
constexpr int Swatch = 12;
constexpr int Gap = 6;

QIcon swatch(const QColor& colour)
{
    QPixmap picture(Swatch, Swatch);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(1, 1, Swatch - 2, Swatch - 2), colour);
    painter.setPen(colour.darker(160));
    // A one-pixel outline of size 11 covers pixels 0 to 11, so it stays inside the 12-pixel
    // picture.
    painter.drawRect(QRect(0, 0, Swatch - 1, Swatch - 1));
    return QIcon(picture);
}
} // namespace

HistoryLegend::HistoryLegend(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("HistoryLegend"));
    setAccessibleName(QStringLiteral("History legend"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(Swatch, Swatch));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Drawn on the page's colour, as the chart's own legend was.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void HistoryLegend::setEntries(const QList<Entry>& entries)
{
    clear();
    int widest = 0;
    for (const Entry& entry : entries) {
        auto* item = new QListWidgetItem(swatch(entry.colour), entry.name, this);
        item->setData(Qt::UserRole, entry.colour);
        item->setFlags(Qt::ItemIsEnabled);
        widest = std::max(widest, fontMetrics().horizontalAdvance(entry.name));
    }
    // One cell size for all, wide enough for the longest name: names are never cut.
    m_cell = QSize(Swatch + Gap + widest + 3 * Gap, std::max(Swatch, fontMetrics().height()) + Gap);
    setGridSize(m_cell);
    setVisible(!entries.isEmpty());
    // No row count is -1, so the next resize stores the real one and asks for a new layout.
    m_shownRows = -1;
    updateGeometry();
}

QColor HistoryLegend::colourAt(int row) const
{
    const QListWidgetItem* entry = item(row);
    return entry ? entry->data(Qt::UserRole).value<QColor>() : QColor();
}

int HistoryLegend::rowsNeeded(int width) const
{
    // Until setEntries() has run, m_cell is invalid and counts as empty, so the division below is
    // not reached.
    if (count() == 0 || m_cell.isEmpty())
        return 0;
    // At least one per row, even when the list is narrower than a cell. Width 500, cells of 120
    // and 9 entries give 4 per row and (9 + 3) / 4 = 3 rows.
    const int perRow = std::max(1, width / m_cell.width());
    return (count() + perRow - 1) / perRow;
}

QSize HistoryLegend::sizeHint() const
{
    const int rows = std::min(rowsNeeded(viewport()->width()), VisibleRows);
    return {QListWidget::sizeHint().width(), rows * m_cell.height() + 2 * frameWidth() + 2};
}

QSize HistoryLegend::minimumSizeHint() const
{
    return {m_cell.width(), sizeHint().height()};
}

void HistoryLegend::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // A new width can need another number of rows.
    const int rows = std::min(rowsNeeded(viewport()->width()), VisibleRows);
    // Asking only on a change keeps a resize caused by the new layout from asking for another one.
    if (rows != m_shownRows) {
        m_shownRows = rows;
        updateGeometry();
    }
}
