/*
 * Shows the readings of a store as a table with its own painted header. The view keeps one proxy
 * model for life, and setStore() only changes the source behind it. Titles and sort marks are held
 * in the grid per column; the header asks for them while painting, so each setter must repaint the
 * header. Selected rows can be copied as tab-separated text.
 */
#include "BatteryGrid.h"

#include "ReadingStore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QSortFilterProxyModel>

namespace {
// Both arrays are indexed by the grid's column, so a change of order or count must be made in each
// of them.
const char* const FieldNames[BatteryGrid::ColumnCount] = {"VAVAVURIR_ID", "CREATED", "UNIT",    "VOLT",
                                                           "VOLT_STATE",   "TEMP_STATE", "COULOMB", "COULOMB_WH"};
const int Widths[BatteryGrid::ColumnCount] = {54, 142, 44, 66, 66, 66, 66, 66};
} // namespace

BatteryGridHeader::BatteryGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Without this the header would not emit sectionClicked, on which the grid's title clicks
    // depend.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumHeight(24);
}

void BatteryGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Under another parent this is null, and the title then comes from the model with no sort
    // mark.
    const auto* grid = qobject_cast<const BatteryGrid*>(parentWidget());
    // Goes by the position on screen, so the colours stay in place when columns are moved.
    const bool coloured = isColouredPosition(visualIndex(logicalIndex));
    painter->save();
    painter->fillRect(rect, coloured ? titleBackground() : palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QString title = grid ? grid->columnTitle(logicalIndex)
                         : model()->headerData(logicalIndex, Qt::Horizontal).toString();
    // Titles may use a carriage return as their line break; the text drawing needs a newline.
    title.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    painter->setPen(coloured ? titleFontColour() : palette().color(QPalette::WindowText));
    QRect textRect = rect.adjusted(3, 0, -3, 0);
    if (grid && grid->sortType(logicalIndex) != BatteryGrid::SortType::None) {
        const int size = 7;
        // The arrow is centred 8 pixels from the right edge and, as 7 / 2 is 3, spans 11 to 5
        // pixels from it. The text loses 12 more pixels and ends 15 from the edge, so the two
        // never overlap.
        const QPoint c(rect.right() - 8, rect.center().y());
        QPolygon arrow;
        if (grid->sortType(logicalIndex) == BatteryGrid::SortType::Ascending)
            arrow << QPoint(c.x() - size / 2, c.y() + 2) << QPoint(c.x() + size / 2, c.y() + 2) << QPoint(c.x(), c.y() - 3);
        else
            arrow << QPoint(c.x() - size / 2, c.y() - 2) << QPoint(c.x() + size / 2, c.y() - 2) << QPoint(c.x(), c.y() + 3);
        painter->setBrush(painter->pen().color());
        painter->drawPolygon(arrow);
        textRect.adjust(0, 0, -12, 0);
    }
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
    painter->restore();
}

BatteryGrid::BatteryGrid(QWidget* parent) : QTableView(parent), m_proxy(new QSortFilterProxyModel(this))
{
    setObjectName(QStringLiteral("BatteryGrid"));
    setAccessibleName(QStringLiteral("Battery units readings"));
    auto* header = new BatteryGridHeader(this);
    setHorizontalHeader(header);
    setModel(m_proxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlternatingRowColors(false);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setMinimumSectionSize(17);
    verticalHeader()->setFixedWidth(11 + 24);
    horizontalHeader()->setFixedHeight(24);
    connect(header, &QHeaderView::sectionClicked, this, &BatteryGrid::titleClicked);

    // With this policy the context menu is made of the widget's own actions, so adding the two
    // below gives both the menu entries and the shortcuts.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("&Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    // Works only while the grid has the focus, so the same keys keep their meaning in other fields
    // of the window.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &BatteryGrid::copySelection);
    auto* selectAllAction = new QAction(QStringLiteral("Select &All"), this);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAllAction, &QAction::triggered, this, &QTableView::selectAll);
    addAction(copy);
    addAction(selectAllAction);
}

void BatteryGrid::setStore(ReadingStore* store)
{
    m_store = store;
    m_proxy->setSourceModel(store);
    // Widths are set after the source, since the columns come from it and a change of model sets
    // up the header's sections anew.
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, Widths[column]);
    horizontalHeader()->viewport()->update();
}

QString BatteryGrid::columnFieldName(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(FieldNames[column]) : QString();
}

// The first column has a fixed title. The others take the store's header text, found by field
// name, and fall back to the field name when there is no store or it lacks the field.
QString BatteryGrid::defaultTitle(int column) const
{
    if (column == 0)
        return QStringLiteral("ID");
    if (!m_store)
        return columnFieldName(column);
    const int field = m_store->fieldIndex(columnFieldName(column));
    return field < 0 ? columnFieldName(column) : m_store->headerData(field, Qt::Horizontal).toString();
}

QString BatteryGrid::columnTitle(int column) const
{
    if (column < 0 || column >= ColumnCount)
        return QString();
    // Null, not empty, means that no title was set: an empty title is shown as a blank heading,
    // and setting a null one brings the default back.
    return m_titles[column].isNull() ? defaultTitle(column) : m_titles[column];
}

void BatteryGrid::setColumnTitle(int column, const QString& title)
{
    m_titles[column] = title;
    horizontalHeader()->viewport()->update();
}

// Only records the mark the header draws; the rows are not sorted here.
void BatteryGrid::setSortType(int column, SortType type)
{
    m_sort[column] = type;
    horizontalHeader()->viewport()->update();
}

void BatteryGrid::copySelection() const
{
    // With nothing selected the clipboard keeps what it holds.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    // The selection comes in no set order; the nested maps sort it by row and then by column. Rows
    // are the proxy's, so they are copied in the order shown. With rows 5 and 2 picked in that
    // order, row 2 comes first.
    QMap<int, QMap<int, QString>> cells;
    for (const QModelIndex& index : selected)
        cells[index.row()][index.column()] = index.data().toString();
    QStringList lines;
    for (auto row = cells.cbegin(); row != cells.cend(); ++row)
        lines << QStringList(row.value().values()).join(QLatin1Char('\t'));
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}
