/*
 * Checks how a sweep's cell voltages become bars around their module's mean, first as numbers and
 * then as pixels of the rendered widget. The tests build small tables, hand them to a
 * LastCellSweep and question the CellPicture made on it; the readings reach the picture through
 * the sweep alone. Bar and threshold positions depend on the widget's size, so a test sizes the
 * picture before asking for them. The last test also records paint events, to see how much is
 * drawn again when one module is read anew.
 */
#include "core/cells/LastCellSweep.h"
#include "core/records/CellTable.h"
#include "ui/cells/CellPage.h"
#include "ui/cells/CellPicture.h"

#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTableView>
#include <QTest>

namespace {
// The position in `millivolts` becomes the cell number, and `balancing` lists such numbers: {3300,
// 3310} with {1} gives cell 1 as balancing and cell 0 as not. Without voltages the table has no
// readings.
CellTable cellTable(int module, const QList<int>& millivolts, const QList<int>& balancing = {})
{
    CellTable table;
    table.module = module;
    for (qsizetype i = 0; i < millivolts.size(); ++i) {
        CellReading r;
        r.module = module;
        r.cell = int(i);
        r.voltageMv = millivolts[i];
        r.balancing = balancing.contains(int(i));
        table.readings.append(r);
    }
    return table;
}

QString barText(const CellPicture::Bar& b)
{
    return QStringLiteral("%1/%2 %3%4%5")
        .arg(b.module)
        .arg(b.cell)
        .arg(b.deviationMv)
        .arg(b.weakest ? " weakest" : "")
        .arg(b.balancing ? " balancing" : "");
}

// Whether any pixel of `area` in `image` has the colour.
bool holds(const QImage& image, const QRectF& area, const QColor& colour)
{
    // Rounded outwards to whole pixels, then clipped so that pixelColor() stays inside the image.
    // An area wholly outside leaves an empty rectangle, and the answer is false.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // The match is exact, so a pixel blended with its background does not count.
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// These have to equal the colours the picture paints with, since holds() allows no tolerance.
const QColor Weakest(200, 40, 40);
const QColor Balancing(0, 150, 170);
const QColor Threshold(230, 140, 0);
const QColor Bar(70, 104, 143);
} // namespace

class TestCellPicture : public QObject
{
    Q_OBJECT
private slots:
    void barsAroundEachModulesMean();
    void drawsTheWeakestTheBalancingAndTheThreshold();
    void aStringOf120CellsStaysReadable();
    void thresholdIsAskedAtEachDrawing();
    void cellsPageShowsItAboveItsTable();
    void aModuleReadAgainRepaintsWhatMoved_data();
    void aModuleReadAgainRepaintsWhatMoved();
};

void TestCellPicture::barsAroundEachModulesMean()
{
    LastCellSweep sweep;
    CellPicture picture(sweep);
    QVERIFY(picture.bars().isEmpty());
    // The mean is 3300 here and 3401 for module 2, so the same sweep gives deviations of 10 mV in
    // one module and 1 mV in the other, not distances from a common mean.
    sweep.take(cellTable(1, {3300, 3310, 3290, 3300}, {1}), QDateTime());
    sweep.take(cellTable(2, {3400, 3402}), QDateTime());
    QStringList bars;
    for (const CellPicture::Bar& b : picture.bars())
        bars << barText(b);
    QCOMPARE(bars, QStringList({"1/0 0", "1/1 10 balancing", "1/2 -10 weakest", "1/3 0", "2/0 -1 weakest",
                                "2/1 1"}));
    // A module of one cell has no weakest.
    sweep.take(cellTable(3, {3350}), QDateTime());
    QCOMPARE(barText(picture.bars().last()), QString("3/0 0"));
}

void TestCellPicture::drawsTheWeakestTheBalancingAndTheThreshold()
{
    LastCellSweep sweep;
    CellPicture picture(sweep);
    picture.setSpreadThreshold([] { return 100; });
    picture.resize(picture.sizeHint());
    // Around the mean of 3300 the cells lie at 0, +30, -40 and +10 mV: cell 2 is the weakest, cell
    // 1 the balancing one.
    sweep.take(cellTable(1, {3300, 3330, 3260, 3310}, {1}), QDateTime());
    const QList<CellPicture::Bar> bars = picture.bars();
    // Above the mean up, below it down; the band of half the threshold inside the area.
    QCOMPARE(picture.barRect(1).bottom(), picture.meanY());
    // y grows downwards, so a bar below the mean starts at meanY() and one above it ends there.
    QCOMPARE(picture.barRect(2).top(), picture.meanY());
    QVERIFY(picture.thresholdY(true) > 0 && picture.thresholdY(false) < picture.height());
    // 40 mV below and 30 above the mean: inside the band of 50 either side.
    QVERIFY(picture.barRect(2).bottom() < picture.thresholdY(false));
    QVERIFY(picture.barRect(1).top() > picture.thresholdY(true));
    const QImage image = picture.grab().toImage();
    QVERIFY(holds(image, picture.barRect(2), Weakest));
    QVERIFY(!holds(image, picture.barRect(2), Bar));
    QVERIFY(holds(image, picture.barRect(1), Bar));
    // The balancing mark sits on the bar's tip.
    const QRectF tip = picture.barRect(1).adjusted(-4, -12, 4, 0);
    // Only the upper 10 of the 12 added pixels are searched, so the mark must show at least partly
    // clear of the bar itself.
    QVERIFY(holds(image, QRectF(tip.left(), tip.top(), tip.width(), 10), Balancing));
    QVERIFY(!holds(image, picture.barRect(3).adjusted(-4, -12, 4, 0), Balancing));
    for (const bool above : {true, false}) {
        const double y = picture.thresholdY(above);
        // A thin strip around the line, from x = 60 to 10 pixels short of the right edge; one
        // pixel of the colour is enough.
        QVERIFY(holds(image, QRectF(60, y - 1, picture.width() - 70, 2), Threshold));
    }
}

void TestCellPicture::aStringOf120CellsStaysReadable()
{
    LastCellSweep sweep;
    CellPicture picture(sweep);
    picture.resize(picture.sizeHint());
    QList<int> volts;
    for (int i = 0; i < 120; ++i)
        volts << 3300 + (i % 7) - 3;
    // The others run from 3297 to 3303 mV. This one pulls the mean to about 3299.5, which puts it
    // some 59 mV below, while cell 56 at 3297 is only about 2.5 below.
    volts[57] = 3240;
    sweep.take(cellTable(CellReading::WholeString, volts), QDateTime());
    const QList<CellPicture::Bar> bars = picture.bars();
    QCOMPARE(bars.size(), 120);
    for (int i = 0; i < 120; ++i) {
        QVERIFY2(picture.barRect(i).width() >= 3, qPrintable(QString::number(picture.barRect(i).width())));
        if (i > 0)
            QVERIFY(picture.barRect(i - 1).right() < picture.barRect(i).left());
    }
    QVERIFY(bars[57].weakest);
    // The drifting cell reaches far past its neighbours.
    QVERIFY(picture.barRect(57).height() > 5 * picture.barRect(56).height());
}

void TestCellPicture::thresholdIsAskedAtEachDrawing()
{
    LastCellSweep sweep;
    CellPicture picture(sweep);
    picture.resize(picture.sizeHint());
    int threshold = 100;
    // Captured by reference: assigning to `threshold` changes the answer without telling the
    // picture, which must ask again to notice.
    picture.setSpreadThreshold([&threshold] { return threshold; });
    // Deviations of 1 mV are far inside the band of 50, so the threshold alone sets the scale.
    sweep.take(cellTable(1, {3300, 3302}), QDateTime());
    const double wide = picture.meanY() - picture.thresholdY(true);
    threshold = 20;
    // The scale follows the threshold; the band keeps its place inside the area.
    QCOMPARE(picture.scaleMv(), 1.25 * 10);
    // Half the threshold is 50 of 62.5 mV before and 10 of 12.5 after, four fifths of the scale
    // both times.
    QCOMPARE(picture.meanY() - picture.thresholdY(true), wide);
    // A deviation larger than the band widens the scale instead.
    sweep.take(cellTable(1, {3300, 3400}), QDateTime());
    // The mean is 3350 and both cells are 50 mV away, giving 55 instead of 12.5. The band of 10 mV
    // then takes a smaller share of the height.
    QCOMPARE(picture.scaleMv(), 1.1 * 50);
    QVERIFY(picture.meanY() - picture.thresholdY(true) < wide);
}

void TestCellPicture::cellsPageShowsItAboveItsTable()
{
    LastCellSweep sweep;
    CellPage page(sweep);
    page.resize(800, 700);
    page.show();
    sweep.take(cellTable(1, {3300, 3310}), QDateTime());
    QVERIFY(page.showsCells());
    QVERIFY(page.picture()->isVisible());
    QVERIFY(page.picture()->geometry().bottom() < page.cellTable()->geometry().top());
    // The value in use before the page is given a threshold of its own.
    QCOMPARE(page.picture()->spreadThreshold(), 100);
    page.setSpreadThreshold([] { return 40; });
    QCOMPARE(page.picture()->spreadThreshold(), 40);
}

namespace {
// The area of each paint event a widget gets.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(QWidget* widget) { widget->installEventFilter(this); }
    // Grows with each paint event and is not reset, so the filter must be installed after the
    // first painting is over.
    QRegion area;

protected:
    // Returning false lets the event go on to the widget, which still paints itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            area += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
} // namespace

void TestCellPicture::aModuleReadAgainRepaintsWhatMoved_data()
{
    // Module 2 of three read again; module 1 keeps the largest deviation, and so the scale.
    QTest::addColumn<QList<int>>("again");
    QTest::addColumn<QList<int>>("balancing");
    QTest::addColumn<bool>("whole"); // the scale changes: everything moves
    // Deviations become -5, +15, +5 and -15 mV and the mark on cell 1 goes; module 1's 45 mV still
    // sets the scale.
    QTest::newRow("values") << QList<int>{3300, 3320, 3310, 3290} << QList<int>{} << false;
    // The lowest cell is now 0, where it was 3, so two bars change colour as well as height.
    QTest::newRow("weakest elsewhere") << QList<int>{3280, 3320, 3310, 3300} << QList<int>{} << false;
    QTest::newRow("balancing mark") << QList<int>{3300, 3310, 3305, 3295} << QList<int>{1, 3} << false;
    QTest::newRow("the same") << QList<int>{3300, 3310, 3305, 3295} << QList<int>{1} << false;
    // Cell 1 lies 150 mV above the new mean of 3350, far beyond module 1's 45.
    QTest::newRow("a wider scale") << QList<int>{3300, 3500, 3305, 3295} << QList<int>{1} << true;
}

// A module read again repaints its own bars and no others, and the picture
// then shows what one drawn whole from the same sweep shows.
void TestCellPicture::aModuleReadAgainRepaintsWhatMoved()
{
    QFETCH(QList<int>, again);
    QFETCH(QList<int>, balancing);
    QFETCH(bool, whole);
    LastCellSweep sweep;
    CellPicture picture(sweep);
    picture.setSpreadThreshold([] { return 40; });
    picture.resize(picture.sizeHint());
    sweep.take(cellTable(1, {3300, 3360, 3310, 3290}), QDateTime());
    sweep.take(cellTable(2, {3300, 3310, 3305, 3295}, {1}), QDateTime());
    sweep.take(cellTable(3, {3300, 3310, 3320, 3290}, {2}), QDateTime());
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    // Delivers paint events still waiting from show(), which would otherwise be counted as part of
    // the repaint.
    QCoreApplication::processEvents();
    // Bars are numbered through all modules, four to each here: 0, 4 and 8 are the first of
    // modules 1, 2 and 3.
    const QList<QRectF> before{picture.barRect(0), picture.barRect(4), picture.barRect(8)};
    PaintedArea painted(&picture);
    sweep.take(cellTable(2, again, balancing), QDateTime());
    QCoreApplication::processEvents();
    const QRect others[2] = {picture.barRect(0).united(picture.barRect(3)).toAlignedRect(),
                             picture.barRect(8).united(picture.barRect(11)).toAlignedRect()};
    if (whole) {
        // Module 1's readings are the same, but its -15 mV are now drawn on a wider scale.
        QVERIFY(picture.barRect(0) != before[0]);
        QVERIFY(painted.area.contains(picture.rect()));
    } else {
        QCOMPARE(picture.barRect(0), before[0]);
        for (const QRect& other : others)
            QVERIFY(!painted.area.intersects(other));
    }
    // What is on the screen now, against the picture drawn whole.
    const QImage shown = picture.screen()->grabWindow(picture.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // grab() renders the widget afresh, while grabWindow() took what the partial repaint left on
    // the screen. A bar or mark not cleared would make the two differ.
    const QImage drawn = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), drawn.size());
    QCOMPARE(shown, drawn);
}

// Widgets need a full application object, which this main sets up.
QTEST_MAIN(TestCellPicture)
#include "tst_cellpicture.moc"
