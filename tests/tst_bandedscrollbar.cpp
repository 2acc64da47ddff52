/*
 * Puts a BandedScrollBar and a plain QScrollBar into the same state, grabs both and requires equal
 * images. The data function supplies orientation, size, range, value and enabled state, and Qt
 * Test runs the comparison once for each of its rows. Both bars pass through one setup loop, so a
 * difference in the images can only come from how they draw.
 */
#include "ui/widgets/BandedScrollBar.h"
#include "ui/widgets/OpaquePaint.h"

#include <QImage>
#include <QTest>

class TestBandedScrollBar : public QObject
{
    Q_OBJECT
private slots:
    void drawsWhatQtDraws_data();
    void drawsWhatQtDraws();
};

void TestBandedScrollBar::drawsWhatQtDraws_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabled");
    const int vertical = int(Qt::Vertical);
    QTest::newRow("tall, at the end") << vertical << QSize(14, 183) << 400 << 400 << true;
    QTest::newRow("tall, at the top") << vertical << QSize(14, 183) << 400 << 0 << true;
    QTest::newRow("tall, in the middle") << vertical << QSize(14, 300) << 90 << 41 << true;
    QTest::newRow("a band exactly") << vertical << QSize(14, BandedScrollBar::BandRows) << 10 << 3 << true;
    // Two bands' worth of rows plus one, so the height is not a multiple of the band height.
    QTest::newRow("a row over two bands") << vertical << QSize(14, 2 * BandedScrollBar::BandRows + 1) << 50 << 50
                                          << true;
    QTest::newRow("nothing to scroll") << vertical << QSize(14, 183) << 0 << 0 << true;
    QTest::newRow("disabled") << vertical << QSize(14, 183) << 100 << 20 << false;
    QTest::newRow("horizontal") << int(Qt::Horizontal) << QSize(500, 14) << 300 << 120 << true;
}

// The bar drawn in bands, against Qt's own bar in the same state: every pixel alike.
void TestBandedScrollBar::drawsWhatQtDraws()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, enabled);
    BandedScrollBar banded{Qt::Orientation(orientation)};
    QScrollBar plain{Qt::Orientation(orientation)};
    // The range must be set before the value: QScrollBar starts with a maximum of 99 and clamps,
    // so a value of 400 set first would end up as 99.
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&banded), &plain}) {
        bar->resize(size);
        bar->setRange(0, maximum);
        bar->setPageStep(20);
        bar->setValue(value);
        bar->setEnabled(enabled);
    }
    OpaquePaint::declare(banded);
    QVERIFY(banded.testAttribute(Qt::WA_OpaquePaintEvent)); // else it is Qt's drawing anyway
    // Both images get the same pixel format, since QImage counts images of different formats as
    // unequal.
    const QImage drawn = banded.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage byQt = plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn.size(), byQt.size());
    QCOMPARE(drawn, byQt);
}

QTEST_MAIN(TestBandedScrollBar)
#include "tst_bandedscrollbar.moc"
