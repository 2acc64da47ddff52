/*
 * Tests BatteryGrid through a real MemoryReadingStore and ReadingTableModel: readings go into the
 * store, the model presents them and the grid shows the model. The tests check titles, widths,
 * header colours, column filters, copying, sort markers, double clicks and keyboard movement. Most
 * of them start from a fixture with three fixed readings, and the expected row counts and cell
 * texts follow from those. Column numbers are logical ones in the order ID, Date, Unit, Volt,
 * Volt_State, Temp_State and the two Coulomb columns, except where a visual position is asked for.
 */
#include "core/storage/MemoryReadingStore.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/storage/GridSortMarker.h"
#include "ui/storage/ReadingTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {
void fill(MemoryReadingStore& store)
{
    store.reset();
    const QDateTime t(QDate(2025, 3, 16), QTime(14, 5, 33));
    // The fields run unit, voltage, voltage state, temperature state, the two charge values and
    // time. The temperature states are Low, Normal, Normal, and the filter tests count on this:
    // "Normal" in column 5 leaves 2 of 3 rows.
    store.appendReadings({{"1", "49871", "Normal", "Low", "87", "85", t},
                          {"2", "49872", "Normal", "Normal", "88", "86", t},
                          {"3", "49873", "High", "Normal", "89", "87", t}});
}

// A grid showing three readings.
struct GridFixture
{
    // The order of these members matters: the table is built on the store and the grid is given
    // the table. Destruction runs backwards, so the grid goes first and the store last.
    MemoryReadingStore store;
    ReadingTableModel table{store};
    BatteryGrid grid;
    GridFixture()
    {
        fill(store);
        grid.setTable(&table);
    }
};

// Samples one pixel near the top left corner of the title at a visual position.
// sectionViewportPosition() takes a logical index, so the position is translated first; without
// that, the wrong title would be read once columns are moved.
QColor titleBackground(BatteryGrid& grid, int visual)
{
    const QImage image = grid.horizontalHeader()->grab().toImage();
    const int x =
        grid.horizontalHeader()->sectionViewportPosition(grid.horizontalHeader()->logicalIndex(visual));
    return image.pixelColor(x + 3, 2);
}
// The style may shade a title a little (hover, edges); the colour stays near.
bool isTitleBlue(const QColor& c)
{
    // Each channel may differ by at most 11 from the header's own blue; a difference of 12 in one
    // channel already fails.
    const QColor blue = BatteryGridHeader::titleBackground();
    return qAbs(c.red() - blue.red()) < 12 && qAbs(c.green() - blue.green()) < 12 &&
           qAbs(c.blue() - blue.blue()) < 12;
}
} // namespace

class TestBatteryGrid : public QObject
{
    Q_OBJECT
private slots:
    void columnsTitlesAndSizes();
    void titleColoursFollowPositions();
    void filterBarShowsMatchingRows();
    void aFilterAppliesToTheStoreShownNext();
    void copiesTheSelection();
    void sortMarkerMovesBetweenColumns();
    void doubleClickAsksForTheValueViewer();
    void enterMovesLikeTab();
};

void TestBatteryGrid::columnsTitlesAndSizes()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < BatteryGrid::ColumnCount; ++c) {
        titles << grid.columnTitle(c);
        widths << grid.columnWidth(c);
    }
    QCOMPARE(titles, QStringList({"ID", "Date", "Unit", "Volt", "Volt_State", "Temp_State", "Coulomb AH %",
                                  "Coulomb WH %"}));
    QCOMPARE(widths, QList<int>({54, 142, 44, 66, 66, 66, 66, 66}));
    QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 17);
    QCOMPARE(grid.horizontalHeader()->height(), 24);
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.model()->index(0, 0).data().toString(), QString("1"));
    // Row 2 is the third reading, and column 4 is its voltage state.
    QCOMPARE(grid.model()->index(2, 4).data().toString(), QString("High"));
}

void TestBatteryGrid::titleColoursFollowPositions()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int visual = 0; visual < BatteryGrid::ColumnCount; ++visual) {
        const bool blue = isTitleBlue(titleBackground(grid, visual));
        // The titles at positions 2 and 6 have another colour, the other six are blue.
        QCOMPARE(blue, visual != 2 && visual != 6);
    }
    grid.horizontalHeader()->moveSection(2, 0); // "Unit" first: now the old first column is third
    // The logical order is now 2, 0, 1, 3 and so on. Column 2 has become blue at position 0, and
    // position 2, now holding logical column 1, has lost its blue: the colour belongs to the
    // place, not to the column.
    QVERIFY(isTitleBlue(titleBackground(grid, 0)));
    QVERIFY(!isTitleBlue(titleBackground(grid, 2)));
}

void TestBatteryGrid::filterBarShowsMatchingRows()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    grid.resize(700, 300);
    grid.show();
    QComboBox* box = grid.filterBox(5);
    QVERIFY(box->isVisible());
    // Under the titles, above the rows, covered by neither.
    const QRect bar(box->parentWidget()->mapTo(&grid, QPoint(0, 0)), box->parentWidget()->size());
    QVERIFY(grid.horizontalHeader()->geometry().bottom() < bar.top());
    QVERIFY(bar.bottom() < grid.viewport()->geometry().top());
    box->showPopup();
    QCOMPARE(box->count(), 3); // "(all)", "Low", "Normal"
    QCOMPARE(box->itemText(2), QString("Normal"));
    box->hidePopup();
    // QComboBox emits activated only when a user picks an entry, so the test emits it itself.
    // Index 2 is "Normal", which keeps units 2 and 3.
    emit box->activated(2);
    QCOMPARE(grid.model()->rowCount(), 2);
    // Filters on two columns add up: unit "3" and temperature state "Normal" leave one row.
    grid.setColumnFilter(2, "3");
    QCOMPARE(grid.model()->rowCount(), 1);
    // This reading passes the temperature filter but has unit "4", so the unit filter has to hold
    // it back.
    f.store.appendReadings({{"4", "1", "x", "Normal", "1", "1", QDateTime::currentDateTime()}});
    QCOMPARE(grid.model()->rowCount(), 1); // applies to new rows too
    grid.setColumnFilter(2, QString());
    grid.setColumnFilter(5, QString());
    QCOMPARE(grid.model()->rowCount(), 4);
}

void TestBatteryGrid::aFilterAppliesToTheStoreShownNext()
{
    GridFixture f;
    f.grid.setColumnFilter(5, "Normal");
    QCOMPARE(f.grid.model()->rowCount(), 2);
    MemoryReadingStore other;
    other.reset();
    const QDateTime t(QDate(2025, 3, 17), QTime(9, 0));
    other.appendReadings(
        {{"7", "1", "Normal", "Normal", "50", "50", t}, {"8", "1", "Normal", "High", "51", "51", t}});
    ReadingTableModel otherTable(other);
    f.grid.setTable(&otherTable);
    // The filter was set before this table was shown, yet it still applies: unit 7 is Normal and
    // stays, unit 8 is High and is hidden.
    QCOMPARE(f.grid.model()->rowCount(), 1);
    QCOMPARE(f.grid.model()->index(0, 2).data().toString(), QString("7"));
    // The first table goes back in before otherTable and its store are destroyed at the end of the
    // test, because the grid outlives both.
    f.grid.setTable(&f.table);
    QCOMPARE(f.grid.model()->rowCount(), 2);
    f.grid.setColumnFilter(5, QString());
    QCOMPARE(f.grid.model()->rowCount(), 3);
}

void TestBatteryGrid::copiesTheSelection()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    grid.selectRow(1);
    grid.copySelection();
    const QStringList cells = QApplication::clipboard()->text().split('\t');
    // One row gives eight cells separated by tabs, in column order, so cell 2 is the unit and cell
    // 3 the voltage.
    QCOMPARE(cells.size(), 8);
    QCOMPARE(cells[2], QString("2"));
    QCOMPARE(cells[3], QString("49872"));
}

void TestBatteryGrid::sortMarkerMovesBetweenColumns()
{
    BatteryGrid grid;
    setGridSortMarker({ReadingColumn::VoltState, ReadingOrder::Direction::Descending}, grid);
    QCOMPARE(grid.columnTitle(4), QString("VOLT_STATE \r DESC"));
    QCOMPARE(grid.sortType(4), BatteryGrid::SortType::Descending);
    // The next direction is worked out from the title text alone: DESC leads to ascending, while
    // ASC or no marker leads to descending.
    QCOMPARE(nextSortDirection(grid.columnTitle(4)), ReadingOrder::Direction::Ascending);
    setGridSortMarker({ReadingColumn::Unit, ReadingOrder::Direction::Ascending}, grid);
    // Marking another column takes the marker off this one, but its title keeps the capitals.
    QCOMPARE(grid.columnTitle(4), QString("VOLT_STATE"));
    QCOMPARE(grid.sortType(4), BatteryGrid::SortType::None);
    QCOMPARE(nextSortDirection(grid.columnTitle(4)), ReadingOrder::Direction::Descending);
    QCOMPARE(grid.columnTitle(2), QString("UNIT \r ASC"));
    QCOMPARE(grid.sortType(2), BatteryGrid::SortType::Ascending);
    QCOMPARE(nextSortDirection(grid.columnTitle(2)), ReadingOrder::Direction::Descending);
    for (int c = 0; c < BatteryGrid::ColumnCount; ++c) {
        if (c != 2)
            QCOMPARE(grid.sortType(c), BatteryGrid::SortType::None);
    }
}

void TestBatteryGrid::doubleClickAsksForTheValueViewer()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    // The spy has to exist before the signal is emitted. Row 1, column 3 must then be reported as
    // the column title "Volt" and the cell text "49872".
    QSignalSpy viewer(&grid, &BatteryGrid::valueViewRequested);
    emit grid.doubleClicked(grid.model()->index(1, 3));
    QCOMPARE(viewer.count(), 1);
    QCOMPARE(viewer[0][0].toString(), QString("Volt"));
    QCOMPARE(viewer[0][1].toString(), QString("49872"));
}

void TestBatteryGrid::enterMovesLikeTab()
{
    GridFixture f;
    BatteryGrid& grid = f.grid;
    // Starts in the last column, so that Return has to wrap to the next row.
    grid.setCurrentIndex(grid.model()->index(0, 7));
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(grid.currentIndex(), grid.model()->index(1, 0)); // on to the next row's first column
    QTest::keyClick(&grid, Qt::Key_Tab);
    QCOMPARE(grid.currentIndex(), grid.model()->index(1, 1));
}

QTEST_MAIN(TestBatteryGrid)
#include "tst_batterygrid.moc"
