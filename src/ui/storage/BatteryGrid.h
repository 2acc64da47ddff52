#pragma once

#include "core/storage/ReadingSchema.h"

#include <QHeaderView>
#include <QTableView>

class ReadingTableModel;
class QComboBox;
class QLabel;
class ColumnFilterProxy;

// Title row: two-line titles, sort arrows and the title colours (all but the
// third and seventh position on blue).
class BatteryGridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit BatteryGridHeader(QWidget* parent = nullptr);
    static bool isColouredPosition(int visualIndex) { return visualIndex != 2 && visualIndex != 6; }
    static QColor titleFontColour() { return {30, 74, 91}; }
    static QColor titleBackground() { return {142, 198, 219}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Read-only grid over the table of the active reading store, one grid column
// per column of a reading, in the schema's order.
class BatteryGrid : public QTableView
{
    Q_OBJECT
public:
    enum class SortType { None, Ascending, Descending };
    static constexpr int ColumnCount = ReadingSchema::ColumnCount;

    explicit BatteryGrid(QWidget* parent = nullptr);

    void setTable(ReadingTableModel* table);
    ReadingTableModel* table() const { return m_table; }

    QString columnTitle(int column) const;
    void setColumnTitle(int column, const QString& title);
    // The stack's column, after the reading's, is never sorted by.
    SortType sortType(int column) const { return isReadingColumn(column) ? m_sort[column] : SortType::None; }
    static bool isReadingColumn(int column) { return column >= 0 && column < ColumnCount; }
    void setSortType(int column, SortType type);

    void copySelection() const;

    // The filter bar under the titles: rows whose value in the column equals
    // the chosen one; an empty text shows all. `value` is what the store
    // compares (a time for the date); by default the text. A store that filters
    // itself (the database) is asked to; the others are filtered here.
    void setColumnFilter(int column, const QString& text, const QVariant& value = QVariant());
    QComboBox* filterBox(int column) const { return m_filterBoxes[column]; }
    static constexpr int FilterBarHeight = 22;
    static constexpr int FilterValueLimit = 500;

    // Rows that arrived are laid out on a zero timer, after the paint they
    // asked for; laid out at once they are painted once, not twice.
    void layOutArrivedRows() { executeDelayedItemsLayout(); }

signals:
    void titleClicked(int column);
    // A cell's whole value, for the viewer of long values.
    void valueViewRequested(const QString& title, const QString& value);
    // A filter list or a filter could not be read from the store.
    void filterProblem(const QString& text);

protected:
    void updateGeometries() override;
    // Enter moves on like Tab.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString defaultTitle(int column) const;
    void fillFilterBox(int column);
    void applyModel();
    void applyFilters();
    void placeFilterBar();
    void nameFilterBoxes();

    ReadingTableModel* m_table = nullptr;
    ColumnFilterProxy* m_proxy;
    QWidget* m_filterBar;
    QComboBox* m_filterBoxes[ColumnCount] = {};
    QLabel* m_filterCaptions[ColumnCount] = {};
    QString m_titles[ColumnCount];
    QString m_filterTexts[ColumnCount];
    QVariant m_filterValues[ColumnCount];
    SortType m_sort[ColumnCount] = {};
};
