/*
 * Shows a table of readings with a filter box under each column title and paints its own header. A
 * chosen filter is kept as text and value per column; applyFilters() hands it either to the store,
 * when that filters by itself, or to the proxy, which compares the shown text. applyModel() must
 * follow, because it picks the proxy or the plain table by whether the proxy has filters.
 * setTable() and setColumnFilter() both run the two in that order. The filter boxes sit in a bar
 * outside the header, so resizing, moving and scrolling the columns each lead to placeFilterBar().
 */
#include "BatteryGrid.h"

#include "ReadingTableModel.h"
#include "core/storage/ReadingStore.h"
#include "ground/AppError.h"
#include "ui/widgets/QuickTextDelegate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>

// Keeps the rows whose text in every filtered column equals the chosen value.
class ColumnFilterProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // An empty value removes the column's filter, so rows with an empty text cannot be asked for.
    // The rows are tested again at once.
    void setFilter(int column, const QString& value)
    {
        if (value.isEmpty())
            m_filters.remove(column);
        else
            m_filters[column] = value;
        invalidateFilter();
    }
    QString filter(int column) const { return m_filters.value(column); }
    bool hasFilters() const { return !m_filters.isEmpty(); }

protected:
    // Stops at the first column that differs; the comparison is exact, so case and spaces count.
    // Without filters the row passes.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
            if (sourceModel()->index(row, it.key(), parent).data().toString() != it.value())
                return false;
        }
        return true;
    }

private:
    QMap<int, QString> m_filters;
};

// Fills itself with the column's values just before it opens. The grid
// places it over its column, so its size hint is never asked for.
class FilterBox : public QComboBox
{
public:
    FilterBox(QWidget* parent, std::function<void()> beforePopup)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {
        setMinimumContentsLength(1);
    }
    void showPopup() override
    {
        m_beforePopup();
        // Set only now: setting it makes the popup's list at once, nine of them at start.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

namespace {
const QString AllValues = QStringLiteral("(all)");

void setWidths(QTableView& grid)
{
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        grid.setColumnWidth(ReadingSchema::position(def.column), def.gridWidth);
}
} // namespace

BatteryGridHeader::BatteryGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // A header made by hand does not take clicks by default; without this, sectionClicked, which
    // the grid connects to, would not be emitted.
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumHeight(24);
}

// The colour goes by the place on screen, the title and the arrow by the logical column, so a
// moved column takes on the colour of its new place. Under a parent other than a BatteryGrid the
// model's own title is drawn, without an arrow.
void BatteryGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const auto* grid = qobject_cast<const BatteryGrid*>(parentWidget());
    const bool coloured = isColouredPosition(visualIndex(logicalIndex));
    painter->save();
    painter->fillRect(rect, coloured ? titleBackground() : palette().color(QPalette::Button));
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    QString title =
        grid ? grid->columnTitle(logicalIndex) : model()->headerData(logicalIndex, Qt::Horizontal).toString();
    // Titles mark a line break with a carriage return, while drawText() breaks at a line feed.
    title.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    painter->setPen(coloured ? titleFontColour() : palette().color(QPalette::WindowText));
    QRect textRect = rect.adjusted(3, 0, -3, 0);
    // The arrow needs room at the right: in a section ending at x = 99 it spans 88 to 94, and the
    // text, cut by 3 and then 12, ends at 84.
    if (grid && grid->sortType(logicalIndex) != BatteryGrid::SortType::None) {
        const int size = 7;
        const QPoint c(rect.right() - 8, rect.center().y());
        QPolygon arrow;
        if (grid->sortType(logicalIndex) == BatteryGrid::SortType::Ascending)
            arrow << QPoint(c.x() - size / 2, c.y() + 2) << QPoint(c.x() + size / 2, c.y() + 2)
                  << QPoint(c.x(), c.y() - 3);
        else
            arrow << QPoint(c.x() - size / 2, c.y() - 2) << QPoint(c.x() + size / 2, c.y() - 2)
                  << QPoint(c.x(), c.y() + 3);
        painter->setBrush(painter->pen().color());
        painter->drawPolygon(arrow);
        textRect.adjust(0, 0, -12, 0);
    }
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, title);
    painter->restore();
}

BatteryGrid::BatteryGrid(QWidget* parent)
    : QTableView(parent), m_proxy(new ColumnFilterProxy(this)), m_filterBar(new QWidget(this))
{
    m_filterBar->setObjectName(QStringLiteral("FilterBar"));
    m_filterBar->setAutoFillBackground(true);
    for (int column = 0; column < ColumnCount; ++column) {
        auto* box = new FilterBox(m_filterBar, [this, column] { fillFilterBox(column); });
        box->setToolTip(QStringLiteral("Show only the rows with this value"));
        box->addItem(AllValues);
        // The activated signal comes only from the user's choice, so setCurrentIndex() calls made
        // from code do not set a filter again. An exception must not leave the slot;
        // setColumnFilter() has put the old choice back by then, and the message goes out as a
        // signal.
        connect(box, &QComboBox::activated, this, [this, column, box](int index) {
            try {
                setColumnFilter(column, index <= 0 ? QString() : box->itemText(index),
                                index <= 0 ? QVariant() : box->itemData(index));
            } catch (const std::exception& error) {
                const auto* app = dynamic_cast<const AppError*>(&error);
                emit filterProblem(app ? app->text() : QString::fromLocal8Bit(error.what()));
            }
        });
        m_filterBoxes[column] = box;
        // On Linux a combo box's accessible name is its current value; screen
        // readers name it by the label it is the buddy of. Nothing shows it.
        auto* caption = new QLabel(m_filterBar);
        caption->setBuddy(box);
        caption->hide();
        m_filterCaptions[column] = caption;
    }
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        emit valueViewRequested(columnTitle(index.column()).replace(QLatin1Char('\r'), QLatin1Char(' ')),
                                index.data().toString());
    });
    nameFilterBoxes();
    setObjectName(QStringLiteral("BatteryGrid"));
    setAccessibleName(QStringLiteral("Battery units readings"));
    setItemDelegate(new QuickTextDelegate(this));
    auto* header = new BatteryGridHeader(this);
    setHorizontalHeader(header);
    setModel(m_proxy);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlternatingRowColors(false);
    verticalHeader()->setMinimumSectionSize(17);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(11 + 24);
    horizontalHeader()->setFixedHeight(24);
    horizontalHeader()->setAccessibleName(QStringLiteral("Column titles"));
    verticalHeader()->setAccessibleName(QStringLiteral("Row numbers"));
    for (QAbstractButton* corner : findChildren<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Select all rows"));
    connect(header, &QHeaderView::sectionClicked, this, &BatteryGrid::titleClicked);
    connect(header, &QHeaderView::sectionResized, this, &BatteryGrid::placeFilterBar);
    connect(header, &QHeaderView::sectionMoved, this, &BatteryGrid::placeFilterBar);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &BatteryGrid::placeFilterBar);

    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("&Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the grid itself has the focus, so the same keys keep their
    // meaning in other fields of the window.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &BatteryGrid::copySelection);
    auto* selectAllAction = new QAction(QStringLiteral("Select &All"), this);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setShortcutContext(Qt::WidgetShortcut);
    connect(selectAllAction, &QAction::triggered, this, &QTableView::selectAll);
    addAction(copy);
    addAction(selectAllAction);
}

// Filters already chosen stay and are applied to the new table. The proxy lets go of the old table
// first, and a null table leaves the grid without rows.
void BatteryGrid::setTable(ReadingTableModel* table)
{
    // The filter model follows a table only while it filters (applyModel).
    if (table != m_table)
        m_proxy->setSourceModel(nullptr);
    m_table = table;
    applyFilters();
    applyModel();
    nameFilterBoxes();
    setWidths(*this);
    horizontalHeader()->viewport()->update();
}

// Named by the column's title as the header shows it, which the store decides.
void BatteryGrid::nameFilterBoxes()
{
    for (int column = 0; column < ColumnCount; ++column) {
        const QString name = QStringLiteral("Filter %1").arg(defaultTitle(column).simplified());
        m_filterBoxes[column]->setAccessibleName(name);
        m_filterCaptions[column]->setText(name);
    }
}

// The grid's own title, else the shown store's; without a store, the table's column name.
QString BatteryGrid::defaultTitle(int column) const
{
    const ReadingColumnDef& def = ReadingSchema::columns()[column];
    if (!def.gridTitle.isEmpty())
        return def.gridTitle;
    return m_table ? def.title(m_table->store().kind()) : def.sqlName;
}

QString BatteryGrid::columnTitle(int column) const
{
    if (!isReadingColumn(column))
        return m_table && column < m_table->columnCount()
                   ? m_table->headerData(column, Qt::Horizontal).toString()
                   : QString();
    // A null title means none was set, so setting a null one brings the default back; an empty
    // title that is not null stays blank.
    return m_titles[column].isNull() ? defaultTitle(column) : m_titles[column];
}

void BatteryGrid::setColumnTitle(int column, const QString& title)
{
    if (!isReadingColumn(column))
        return;
    m_titles[column] = title;
    horizontalHeader()->viewport()->update();
}

// Only sets what the header's arrow shows; the rows are not reordered here.
void BatteryGrid::setSortType(int column, SortType type)
{
    if (!isReadingColumn(column))
        return;
    m_sort[column] = type;
    horizontalHeader()->viewport()->update();
}

// Enter moves as Tab does, to the next cell and from a row's end to the next row. The key is used
// up even when there is nowhere to go, so the base class does not treat it as an activation.
void BatteryGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && model() &&
        currentIndex().isValid()) {
        const QModelIndex next = moveCursor(QAbstractItemView::MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The base class sets the margin for the titles alone, so the bar's height is added after each
// call of it. From the top come the titles, the bar and the rows, which is why the header moves up
// by both heights.
void BatteryGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Room for the filter bar between the titles and the rows.
    const QMargins margins = viewportMargins();
    QHeaderView* header = horizontalHeader();
    const int top = header->isHidden() ? 0 : header->height();
    if (margins.top() != top + FilterBarHeight)
        setViewportMargins(margins.left(), top + FilterBarHeight, margins.right(), margins.bottom());
    const QRect area = viewport()->geometry();
    header->setGeometry(area.left(), area.top() - FilterBarHeight - top, area.width(), top);
    placeFilterBar();
}

void BatteryGrid::placeFilterBar()
{
    const QRect area = viewport()->geometry();
    m_filterBar->setGeometry(area.left(), area.top() - FilterBarHeight, area.width(), FilterBarHeight);
    for (int column = 0; column < ColumnCount; ++column) {
        QComboBox* box = m_filterBoxes[column];
        // The boxes exist for all columns from the start; one without a section in the header, as
        // before a table is set, or with a hidden one has no place.
        if (column >= horizontalHeader()->count() || horizontalHeader()->isSectionHidden(column)) {
            box->hide();
            continue;
        }
        box->setGeometry(horizontalHeader()->sectionViewportPosition(column), 0,
                         horizontalHeader()->sectionSize(column), FilterBarHeight);
        box->show();
    }
}

void BatteryGrid::fillFilterBox(int column)
{
    QComboBox* box = m_filterBoxes[column];
    const QString chosen = m_filterTexts[column];
    QList<FilterValue> values;
    if (m_table) {
        try {
            values = m_table->store().distinctValues(ReadingSchema::at(column), FilterValueLimit);
        } catch (const std::exception& error) {
            const auto* app = dynamic_cast<const AppError*>(&error);
            emit filterProblem(app ? app->text() : QString::fromLocal8Bit(error.what()));
        }
    }
    box->clear();
    box->addItem(AllValues);
    for (const FilterValue& v : values)
        box->addItem(v.text, v.value);
    // The filter in force may be missing from the list, through the limit, a failed query or
    // readings that have changed since. It is added so that the box still shows what is filtered.
    if (!chosen.isEmpty() && box->findText(chosen) < 0)
        box->addItem(chosen, m_filterValues[column]);
    box->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, box->findText(chosen)));
}

void BatteryGrid::applyModel()
{
    // Without a filter the grid reads the table directly: a filter model would
    // shift its whole row map for every reading added to a large table.
    // The filter model follows the table only while it is shown: following it
    // costs as much as the grid.
    const bool filtering = m_proxy->hasFilters();
    if (filtering && m_proxy->sourceModel() != m_table)
        m_proxy->setSourceModel(m_table);
    QAbstractItemModel* wanted = filtering ? static_cast<QAbstractItemModel*>(m_proxy) : m_table;
    if (model() != wanted) {
        // setModel() makes a new selection model and leaves the old one to the caller, so it is
        // fetched before and deleted after.
        QItemSelectionModel* old = selectionModel();
        setModel(wanted);
        delete old;
        setWidths(*this);
    }
    // Only after the view has left the proxy, so that it does not first lose its rows while shown.
    if (!filtering)
        m_proxy->setSourceModel(nullptr);
}

// Each filter goes to one side only. With two filters and a store that filters itself, the store
// gets a map of two values and the proxy none, so applyModel() then shows the table directly.
void BatteryGrid::applyFilters()
{
    const bool inStore = m_table && m_table->store().filtersInStore();
    QMap<ReadingColumn, QVariant> storeFilters;
    for (int column = 0; column < ColumnCount; ++column) {
        const bool set = !m_filterTexts[column].isEmpty();
        m_proxy->setFilter(column, set && !inStore ? m_filterTexts[column] : QString());
        if (set && inStore)
            storeFilters[ReadingSchema::at(column)] = m_filterValues[column];
    }
    // Called with an empty map too, since that is how the last filter is taken off.
    if (inStore)
        m_table->store().setFilters(storeFilters);
}

void BatteryGrid::setColumnFilter(int column, const QString& text, const QVariant& value)
{
    const QString oldText = m_filterTexts[column];
    const QVariant oldValue = m_filterValues[column];
    m_filterTexts[column] = text;
    m_filterValues[column] = text.isEmpty() ? QVariant() : (value.isValid() ? value : QVariant(text));
    try {
        applyFilters();
    } catch (...) {
        // The filters could not be applied; the old text, value and entry return before the
        // exception goes on, and applyModel() is not reached.
        m_filterTexts[column] = oldText;
        m_filterValues[column] = oldValue;
        m_filterBoxes[column]->setCurrentIndex(oldText.isEmpty() ? 0
                                                                 : m_filterBoxes[column]->findText(oldText));
        throw;
    }
    applyModel();
    QComboBox* box = m_filterBoxes[column];
    if (text.isEmpty()) {
        box->setCurrentIndex(0);
    } else {
        // The box lists values only once it has been opened, so a text set from code may not be in
        // it yet.
        if (box->findText(text) < 0)
            box->addItem(text, m_filterValues[column]);
        box->setCurrentIndex(box->findText(text));
    }
}

void BatteryGrid::copySelection() const
{
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    // Selected indexes come in no fixed order; the nested maps sort them by row and then column.
    // Cells (2,0), (0,1) and (0,0) become two lines: (0,0), a tab and (0,1), then (2,0).
    QMap<int, QMap<int, QString>> cells;
    for (const QModelIndex& index : selected)
        cells[index.row()][index.column()] = index.data().toString();
    QStringList lines;
    for (auto row = cells.cbegin(); row != cells.cend(); ++row)
        lines << QStringList(row.value().values()).join(QLatin1Char('\t'));
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}
