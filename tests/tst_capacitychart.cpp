#include "PaintCounter.h"
#include "core/storage/MemoryReadingStore.h"
#include "ui/replies/CapacityChart.h"
#include "ui/replies/CapacityChartFrame.h"
#include "ui/storage/ReadingTableModel.h"

#include <QTest>
#include <algorithm>

class TestCapacityChart : public QObject
{
    Q_OBJECT
private slots:
    void barsFollowTheStore_data();
    void barsFollowTheStore();
    void manyReadingsDrawBareBarsAndFewGetTheirNamesBack();
    void barsArePaintedInProportionAndOnlyWhenChanged();
};

namespace {
// Units 1..n (or from `first`), each with its own AH % and WH %.
QList<ModuleReading> readings(int count, int first = 1, int offset = 0)
{
    QList<ModuleReading> result;
    for (int i = 0; i < count; ++i) {
        const int unit = first + i;
        result.append({QString::number(unit), "49871", "Normal", "Normal",
                       QString::number((unit + offset) % 101), QString::number((unit * 7 + offset) % 101),
                       QDateTime(QDate(2026, 12, 1), QTime(8, 0))});
    }
    return result;
}

void refill(MemoryReadingStore& store, const QList<ModuleReading>& records)
{
    store.reset();
    store.appendReadings(records);
}

// Every bar shows its row of the store, in the store's order.
void compareBarsWithStore(const CapacityChart& chart, const MemoryReadingStore& store, int bars)
{
    QCOMPARE(chart.ahValues().size(), bars);
    QCOMPARE(chart.whValues().size(), bars);
    QCOMPARE(chart.labels().size(), bars);
    for (int row = 0; row < bars; ++row) {
        QCOMPARE(chart.labels().at(row), store.valueText(row, ReadingColumn::Unit));
        QCOMPARE(chart.ahValues().at(row), store.valueText(row, ReadingColumn::Coulomb).toDouble());
        QCOMPARE(chart.whValues().at(row), store.valueText(row, ReadingColumn::CoulombWh).toDouble());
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
    ReadingTableModel table(store);
    chart.bindTo(&table);
    refill(store, readings(before));
    chart.rebuild();
    compareBarsWithStore(chart, store, before);

    QList<ModuleReading> next = readings(after, 1, offset);
    if (offset == 0 && before == after)
        next[5].chargeText = "3";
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
    ReadingTableModel table(store);
    chart.bindTo(&table);

    refill(store, readings(CapacityChart::MaxLabelledBars));
    QVERIFY(!chart.dense());
    QCOMPARE(chart.categories().size(), CapacityChart::MaxLabelledBars);
    QVERIFY(chart.axisTitle().isEmpty());

    // Past the limit: no names under the bars, no values on them, the count as the axis title.
    refill(store, readings(CapacityChart::MaxLabelledBars + 1));
    QVERIFY(chart.dense());
    QVERIFY(chart.categories().isEmpty());
    QCOMPARE(chart.axisTitle(), QString("%1 readings").arg(CapacityChart::MaxLabelledBars + 1));
    QTest::qWait(20); // painted while dense

    // More than the chart draws: the first ones, and the title says so.
    refill(store, readings(CapacityChart::MaxBars + 60));
    QCOMPARE(chart.ahValues().size(), CapacityChart::MaxBars);
    QCOMPARE(chart.axisTitle(),
             QString("first %1 of %2 readings").arg(CapacityChart::MaxBars).arg(CapacityChart::MaxBars + 60));

    // Back to one reply: every bar named again, each unit once.
    refill(store, readings(3, 7));
    QVERIFY(!chart.dense());
    QCOMPARE(chart.categories(), QStringList({"7", "8", "9"}));
    QVERIFY(chart.axisTitle().isEmpty());

    // A unit read twice keeps two places, told apart by an invisible mark.
    refill(store, readings(2, 7) + readings(1, 7));
    QCOMPARE(chart.categories().size(), 3);
    QVERIFY(chart.categories().contains(QString("7")));
    QVERIFY(chart.categories().contains(QString("7") + QChar(0x200B)));
    QTest::qWait(20);
}

namespace {
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgb() ? 1 : 0;
    return count;
}

// The height of the tallest AH bar: the most pixels of its colour in one column.
int ahHeight(const QImage& image)
{
    const QRgb ah = CapacityChartFrame::AhColour.rgb();
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixel(x, y) == ah ? 1 : 0;
        if (rows > 0)
            columns.append(rows);
    }
    return columns.isEmpty() ? 0 : *std::max_element(columns.begin(), columns.end());
}
} // namespace

// What is painted follows the values: bar heights in proportion, the WH bars
// only while some reading has one, a repaint only when something changed.
void TestCapacityChart::barsArePaintedInProportionAndOnlyWhenChanged()
{
    MemoryReadingStore store;
    store.open();
    CapacityChart chart;
    chart.resize(600, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    ReadingTableModel table(store);
    chart.bindTo(&table);
    // Empty: the frame with its legend, and no bar.
    const int legendMarker = ahHeight(chart.grab().toImage());
    QVERIFY(legendMarker > 0 && legendMarker < 20);

    const auto one = [](const QString& ah, const QString& wh) {
        return QList<ModuleReading>{
            {"1", "49871", "Normal", "Normal", ah, wh, QDateTime(QDate(2026, 12, 1), QTime(8, 0))}};
    };
    refill(store, one("100", "50"));
    chart.rebuild();
    QImage image = chart.grab().toImage();
    const int full = ahHeight(image);
    QVERIFY2(full > 150, qPrintable(QString::number(full)));
    QVERIFY(pixelsOf(image, CapacityChartFrame::WhColour) > 0);

    refill(store, one("25", ""));
    chart.rebuild();
    image = chart.grab().toImage();
    QVERIFY(qAbs(ahHeight(image) - full / 4) <= 2);
    QCOMPARE(pixelsOf(image, CapacityChartFrame::WhColour), 0);

    // The same reply again paints nothing.
    QTest::qWait(50); // what was asked for so far is painted
    PaintCounter counter(&chart);
    refill(store, one("25", ""));
    chart.rebuild();
    QTest::qWait(30);
    QCOMPARE(counter.paints, 0);
    refill(store, one("26", ""));
    QTRY_VERIFY(counter.paints > 0);
}

QTEST_MAIN(TestCapacityChart)
#include "tst_capacitychart.moc"
