/*
 * Checks the cell history read from the database: the spread within a module and the lowest and
 * highest voltage of a cell, gathered into the columns of a time window. Fixture fills a fresh
 * database through DatabaseReadingStore, and CellHistory then reads it through the same session.
 * The first tests ask CellHistory directly on both backends, the last two go through HistoryPage
 * and its boxes. All times are counted back from one fixed moment, so the column each reply falls
 * in is known.
 */
#include "HistoryChart.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/records/CellTable.h"
#include "core/storage/CellHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/RunHistory.h"
#include "ui/replies/HistoryPage.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

namespace {
const QDateTime Now(QDate(2025, 3, 16), QTime(14, 0));

// Cells are numbered from firstCell, so table(1, {3290}, 1) is a reply that holds cell 1 alone.
CellTable table(int module, const QList<int>& voltages, int firstCell = 0)
{
    CellTable t;
    t.module = module;
    for (int i = 0; i < voltages.size(); ++i) {
        CellReading c;
        c.module = module;
        c.cell = firstCell + i;
        c.voltageMv = voltages[i];
        t.readings.append(c);
    }
    return t;
}

QDateTime minutesAgo(int minutes)
{
    return Now.addSecs(-60 * minutes);
}

// A database with cell tables of two modules over the last two hours.
struct Fixture
{
    // The order of the members matters: the session is built from the environment and the history
    // from the session, and they are destroyed in reverse.
    TestEnvironment env;
    DatabaseSession session{env.programDir()};
    CellHistory history{session};

    bool open(const QString& backend, bool withCells = true)
    {
        if (!TestDatabase::logOnAfresh(backend, session))
            return false;
        // Stops before any store is opened, so the history is asked about a database into which no
        // cells were ever written.
        if (!withCells)
            return true;
        DatabaseReadingStore store(session);
        store.open();
        store.appendCells(table(1, {3300, 3320, 3310}), minutesAgo(50));
        store.appendCells(table(1, {3300, 3350, 3310}), minutesAgo(48));
        store.appendCells(table(1, {3300, 3301, 3302}), minutesAgo(20));
        store.appendCells(table(2, {3000, 3500}), minutesAgo(20));
        store.appendCells(table(1, {3290}, 1), minutesAgo(10)); // a garbled reply kept one row
        // The oldest table is written last, so a result that relied on the order of storing
        // instead of the time would show.
        store.appendCells(table(1, {3000, 3999, 3500}), minutesAgo(120));
        return true;
    }
};
} // namespace

class TestCellHistory : public QObject
{
    Q_OBJECT
private slots:
    void backends_data();
    void spreadIsTheLargestOfEachColumn_data() { backends_data(); }
    void spreadIsTheLargestOfEachColumn();
    void cellVoltageIsItsLowestAndHighestPerColumn_data() { backends_data(); }
    void cellVoltageIsItsLowestAndHighestPerColumn();
    void allSpansTheModulesCells_data() { backends_data(); }
    void allSpansTheModulesCells();
    void noCellsYetIsNoHistory_data() { backends_data(); }
    void noCellsYetIsNoHistory();
    void pageChartsTheCellsFromTheDatabase();
    void pageSaysCellHistoryNeedsTheDatabase();
};

void TestCellHistory::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestCellHistory::spreadIsTheLargestOfEachColumn()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    QCOMPARE(f.history.modules(), QList<int>({1, 2}));
    QCOMPARE(f.history.cells(1), QList<int>({0, 1, 2}));
    // Four columns of a quarter of an hour each.
    const HistoryResult result = f.history.spread(1, HistoryRange::LastHour, Now, 4);
    const HistoryWindow& w = result.window;
    QCOMPARE(result.units.size(), 1);
    QCOMPARE(result.units[0].unit, CellHistory::SpreadSeries);
    // Module 2's wide spread stays its own; the one-cell reply has no spread.
    QCOMPARE(result.units[0].points, QList<QPointF>({{w.columnTime(0), 50}, {w.columnTime(2), 2}}));
    QCOMPARE(f.history.spread(2, HistoryRange::LastHour, Now, 4).units[0].points,
             QList<QPointF>({{w.columnTime(2), 500}}));
    QVERIFY(f.history.spread(7, HistoryRange::LastHour, Now, 4).isEmpty());
}

void TestCellHistory::cellVoltageIsItsLowestAndHighestPerColumn()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    const HistoryResult result = f.history.voltage(1, 1, HistoryRange::LastHour, Now, 4);
    const HistoryWindow& w = result.window;
    QCOMPARE(result.units.size(), 2);
    QCOMPARE(result.units[0].unit, CellHistory::LowestSeries);
    // Cell 1 read 3320 and 3350 mV in column 0, so the lowest is 3.32 and the highest 3.35, in
    // volts and not millivolts. The one-cell reply counts here and gives column 3.
    QCOMPARE(result.units[0].points,
             QList<QPointF>({{w.columnTime(0), 3.32}, {w.columnTime(2), 3.301}, {w.columnTime(3), 3.29}}));
    QCOMPARE(result.units[1].points,
             QList<QPointF>({{w.columnTime(0), 3.35}, {w.columnTime(2), 3.301}, {w.columnTime(3), 3.29}}));
}

void TestCellHistory::allSpansTheModulesCells()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    const HistoryResult spread = f.history.spread(1, HistoryRange::All, Now, 10);
    // For All the window runs from the module's first reply to its last. The one-cell reply 10
    // minutes ago sets the end although it has no spread; the oldest reply gives 3999 - 3000 =
    // 999.
    QCOMPARE(spread.window.fromMs, HistoryWindow::wallMs(minutesAgo(120)));
    QCOMPARE(spread.window.toMs, HistoryWindow::wallMs(minutesAgo(10)));
    QCOMPARE(spread.units[0].points.first().y(), 999.0);
    const HistoryResult cell = f.history.voltage(1, 2, HistoryRange::All, Now, 10);
    QCOMPARE(cell.window.toMs, HistoryWindow::wallMs(minutesAgo(20))); // cell 2 was not in the last reply
}

void TestCellHistory::noCellsYetIsNoHistory()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend, false));
    QVERIFY(f.history.modules().isEmpty());
    for (const HistoryRange range : {HistoryRange::LastDay, HistoryRange::All}) {
        const HistoryResult result = f.history.spread(1, range, Now, 300);
        QVERIFY(result.isEmpty());
        // With no rows to take an end from, the window of All ends at the given time, as that of
        // LastDay does.
        QCOMPARE(result.window.toMs, HistoryWindow::wallMs(Now));
        QVERIFY(f.history.voltage(1, 0, range, Now, 300).isEmpty());
    }
}

void TestCellHistory::pageChartsTheCellsFromTheDatabase()
{
    Fixture f;
    QVERIFY(f.open("sqlite"));
    // The replies lie around this fixed time, so the page's last hour holds them only if its clock
    // is set to it.
    f.env.setNow(Now);
    RunHistory run;
    HistoryPage page([&run] { return &run; }, f.env);
    page.setCellSource([&f] { return &f.history; });
    page.resize(900, 500);
    page.rangeBox()->setCurrentIndex(page.rangeBox()->findData(int(HistoryRange::LastHour)));
    // The page is not shown in this test, so isVisible() would be false for every box. isHidden()
    // tells which ones the page itself has hidden.
    QVERIFY(page.moduleBox()->isHidden());
    page.showBox()->setCurrentIndex(page.showBox()->findData(int(HistoryPage::Show::CellSpread)));
    QVERIFY(!page.moduleBox()->isHidden());
    QVERIFY(page.cellBox()->isHidden());
    QVERIFY(page.unitBox()->isHidden());
    QCOMPARE(page.moduleBox()->count(), 2);
    QCOMPARE(page.moduleBox()->itemText(0), QString("Module 1"));
    QCOMPARE(chartOf(page)->series().size(), 1);
    QCOMPARE(chartOf(page)->series().first()->name(), QString("Module 1 spread"));
    QCOMPARE(chartOf(page)->title(), QString("Cell spread over time"));
    page.moduleBox()->setCurrentIndex(1);
    // Fetched again after the choice of module, as the chart may hold other series objects than
    // before.
    auto* series = static_cast<QLineSeries*>(chartOf(page)->series().first());
    QCOMPARE(series->name(), QString("Module 2 spread"));
    // Module 2 has cells at 3000 and 3500 mV, so its only point is 500.
    QCOMPARE(series->at(0).y(), 500.0);

    page.showBox()->setCurrentIndex(page.showBox()->findData(int(HistoryPage::Show::CellVoltage)));
    QVERIFY(!page.cellBox()->isHidden());
    QCOMPARE(page.cellBox()->count(), 2); // module 2 still chosen
    page.moduleBox()->setCurrentIndex(0);
    QCOMPARE(page.cellBox()->count(), 3);
    page.cellBox()->setCurrentIndex(1);
    QStringList names;
    for (QAbstractSeries* s : chartOf(page)->series())
        names << s->name();
    QCOMPARE(names, QStringList({"Module 1 Cell 1 lowest", "Module 1 Cell 1 highest"}));
    QVERIFY(page.statusLabel()->text().isEmpty());

    // Back to what the page shows by default.
    page.showBox()->setCurrentIndex(0);
    QVERIFY(!page.unitBox()->isHidden());
    QCOMPARE(chartOf(page)->title(), QString("Charge over time"));
}

void TestCellHistory::pageSaysCellHistoryNeedsTheDatabase()
{
    TestEnvironment env;
    RunHistory run;
    HistoryPage page([&run] { return &run; }, env);
    // A null source means there is no cell history to ask. The page then has to show its text and
    // leave the chart empty.
    page.setCellSource([] { return nullptr; }); // the memory store is active
    QCOMPARE(page.showing(), HistoryPage::Show::Charge);
    page.showBox()->setCurrentIndex(page.showBox()->findData(int(HistoryPage::Show::CellSpread)));
    QCOMPARE(page.statusLabel()->text(), HistoryPage::NeedsDatabaseText);
    QVERIFY(chartOf(page)->series().isEmpty());
}

QTEST_MAIN(TestCellHistory)
#include "tst_cellhistory.moc"
