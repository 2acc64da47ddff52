#include "ui/replies/CapacityChart.h"
#include "core/storage/MemoryReadingStore.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QTest>
#include <QValueAxis>

class TestCapacityChart : public QObject
{
    Q_OBJECT
private slots:
    void barsFollowTheStore_data();
    void barsFollowTheStore();
    void manyReadingsDrawBareBarsAndFewGetTheirNamesBack();
};

namespace {
// Units 1..n (or from `first`), each with its own AH % and WH %.
QList<UnitRecord> readings(int count, int first = 1, int offset = 0)
{
    QList<UnitRecord> result;
    for (int i = 0; i < count; ++i) {
        const int unit = first + i;
        result.append({QString::number(unit), "49871", "Normal", "Normal",
                       QString::number((unit + offset) % 101), QString::number((unit * 7 + offset) % 101),
                       QDateTime(QDate(2026, 12, 1), QTime(8, 0))});
    }
    return result;
}

void refill(MemoryReadingStore& store, const QList<UnitRecord>& records)
{
    store.reset();
    store.appendReadings(records);
}

QAbstractAxis* bottomAxis(const CapacityChart& chart)
{
    const QList<QAbstractAxis*> axes = chart.chart()->axes(Qt::Horizontal);
    return axes.size() == 1 ? axes.first() : nullptr;
}

// Every bar shows its row of the store, in the store's order.
void compareBarsWithStore(const CapacityChart& chart, const MemoryReadingStore& store, int bars)
{
    QCOMPARE(chart.ahSet()->count(), bars);
    QCOMPARE(chart.whSet()->count(), bars);
    QCOMPARE(chart.labels().size(), bars);
    for (int row = 0; row < bars; ++row) {
        QCOMPARE(chart.labels().at(row), store.valueText(row, ReadingColumn::Unit));
        QCOMPARE(chart.ahSet()->at(row), store.valueText(row, ReadingColumn::Coulomb).toDouble());
        QCOMPARE(chart.whSet()->at(row), store.valueText(row, ReadingColumn::CoulombWh).toDouble());
    }
}
} // namespace

void TestCapacityChart::barsFollowTheStore_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("offset");
    // Few values change (replaced in place), most change (replaced at once),
    // the count grows and shrinks, across the dense limit both ways.
    QTest::newRow("one value changes") << 16 << 16 << 0;
    QTest::newRow("every value changes") << 16 << 16 << 5;
    QTest::newRow("more bars") << 3 << 16 << 1;
    QTest::newRow("fewer bars") << 16 << 3 << 1;
    QTest::newRow("dense, every value changes") << 200 << 200 << 3;
    QTest::newRow("to dense") << 16 << 150 << 2;
    QTest::newRow("from dense") << 150 << 16 << 2;
}

void TestCapacityChart::barsFollowTheStore()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, offset);
    MemoryReadingStore store;
    store.open();
    CapacityChart chart;
    chart.bindTo(&store);
    refill(store, readings(before));
    chart.rebuild();
    compareBarsWithStore(chart, store, before);

    QList<UnitRecord> next = readings(after, 1, offset);
    if (offset == 0 && before == after)
        next[5].coulomb = "3";
    refill(store, next);
    chart.rebuild();
    compareBarsWithStore(chart, store, after);
}

void TestCapacityChart::manyReadingsDrawBareBarsAndFewGetTheirNamesBack()
{
    MemoryReadingStore store;
    store.open();
    CapacityChart chart;
    chart.resize(700, 500);
    chart.show();
    chart.bindTo(&store);
    auto* series = qobject_cast<QBarSeries*>(chart.chart()->series().first());
    QVERIFY(series);

    refill(store, readings(CapacityChart::MaxLabelledBars));
    QVERIFY(!chart.dense());
    QVERIFY(series->isLabelsVisible());
    auto* categories = qobject_cast<QBarCategoryAxis*>(bottomAxis(chart));
    QVERIFY(categories);
    QCOMPARE(categories->count(), CapacityChart::MaxLabelledBars);

    // Past the limit: no names under the bars, no values on them, the count as the axis title.
    refill(store, readings(CapacityChart::MaxLabelledBars + 1));
    QVERIFY(chart.dense());
    QVERIFY(!series->isLabelsVisible());
    QVERIFY(!chart.renderHints().testFlag(QPainter::Antialiasing));
    auto* positions = qobject_cast<QValueAxis*>(bottomAxis(chart));
    QVERIFY(positions);
    QCOMPARE(series->barWidth(), 0.9);
    QCOMPARE(positions->titleText(), QString("%1 readings").arg(CapacityChart::MaxLabelledBars + 1));
    QCOMPARE(positions->min(), -0.5);
    QCOMPARE(positions->max(), CapacityChart::MaxLabelledBars + 0.5);
    QCOMPARE(series->attachedAxes().count(positions), 1);
    QTest::qWait(20); // painted while dense

    // More than the chart draws: the first ones, and the title says so.
    refill(store, readings(CapacityChart::MaxBars + 60));
    QCOMPARE(chart.ahSet()->count(), CapacityChart::MaxBars);
    QCOMPARE(positions->titleText(),
             QString("first %1 of %2 readings").arg(CapacityChart::MaxBars).arg(CapacityChart::MaxBars + 60));

    // Back to one reply: every bar named again, each unit once.
    refill(store, readings(3, 7));
    QVERIFY(!chart.dense());
    QVERIFY(series->isLabelsVisible());
    categories = qobject_cast<QBarCategoryAxis*>(bottomAxis(chart));
    QVERIFY(categories);
    QCOMPARE(categories->categories(), QStringList({"7", "8", "9"}));
    QVERIFY(chart.renderHints().testFlag(QPainter::Antialiasing));
    QCOMPARE(series->barWidth(), 0.5);
    QCOMPARE(series->attachedAxes().count(categories), 1);
    QVERIFY(categories->titleText().isEmpty());
    QTest::qWait(20);
}

QTEST_MAIN(TestCapacityChart)
#include "tst_capacitychart.moc"
