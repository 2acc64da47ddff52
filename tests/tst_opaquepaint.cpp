/*
 * Checks when a widget may carry WA_OpaquePaintEvent, Qt's promise that its paintEvent fills every
 * pixel, so that the background is not erased first. A small widget paints either all of itself or
 * a disc, and coversItself(), declare() and an OpaquePaint object made for the widget have to tell
 * the two apart. A wrong yes would leave old pixels standing, so both answers are tested.
 */
#include "ui/widgets/OpaquePaint.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {
// Paints its whole rectangle, or only a disc in it.
class Painted : public QWidget
{
public:
    explicit Painted(bool whole) : m_whole(whole) { resize(40, 30); }
    // Calls no update(): the change shows only at the next look, which a resize, a palette or a
    // style has to bring about.
    void setWhole(bool whole) { m_whole = whole; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The disc is inset by 2 pixels, so a rim and the corners stay unpainted.
        if (m_whole)
            p.fillRect(rect(), QColor(20, 40, 60));
        else
            p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }

private:
    bool m_whole;
};
} // namespace

class TestOpaquePaint : public QObject
{
    Q_OBJECT
private slots:
    void opaqueOnlyWhenItCoversItself_data();
    void opaqueOnlyWhenItCoversItself();
    void aFusionScrollBarCoversItself();
    void followsTheWidgetsChanges();
};

void TestOpaquePaint::opaqueOnlyWhenItCoversItself_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("opaqueBefore");
    QTest::newRow("whole") << true << false;
    QTest::newRow("whole, said before") << true << true;
    QTest::newRow("a disc") << false << false;
    QTest::newRow("a disc, said opaque before") << false << true;
}

void TestOpaquePaint::opaqueOnlyWhenItCoversItself()
{
    QFETCH(bool, whole);
    QFETCH(bool, opaqueBefore);
    Painted widget(whole);
    // An earlier declaration must not sway the answer: a disc said to be opaque has to lose the
    // attribute again.
    widget.setAttribute(Qt::WA_OpaquePaintEvent, opaqueBefore);
    QCOMPARE(OpaquePaint::coversItself(widget), whole);
    OpaquePaint::declare(widget);
    QCOMPARE(widget.testAttribute(Qt::WA_OpaquePaintEvent), whole);
    // The window's background is not the widget's own painting.
    widget.setAutoFillBackground(false);
    // A widget without a pixel does not count as covering itself, even one that fills its whole
    // rectangle.
    widget.resize(0, 0);
    QVERIFY(!OpaquePaint::coversItself(widget));
}

// The console's scroll bars in the style the tests run with.
void TestOpaquePaint::aFusionScrollBarCoversItself()
{
    // A widget does not own the style it is given: this outlives it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(fusion.get());
    bar.resize(14, 183);
    bar.setRange(0, 100);
    bar.setPageStep(10);
    // Puts the slider away from both ends, so that the groove shows on either side of it and has
    // to be painted too.
    bar.setValue(40);
    QVERIFY(OpaquePaint::coversItself(bar));
}

// Shown, resized and restyled, the widget is looked at again.
void TestOpaquePaint::followsTheWidgetsChanges()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    Painted widget(true);
    new OpaquePaint(widget);
    QVERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Retried, since the answer may come only after further events have run.
    QTRY_VERIFY(widget.testAttribute(Qt::WA_OpaquePaintEvent));
    // From here on the painting is switched first and then one event sent: resize, palette, style.
    // Each expected answer is the opposite of the one before, so an event that went unnoticed
    // fails the test.
    widget.setWhole(false);
    widget.resize(50, 30);
    QTRY_VERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
    widget.setWhole(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::darkGreen);
    widget.setPalette(palette);
    QTRY_VERIFY(widget.testAttribute(Qt::WA_OpaquePaintEvent));
    widget.setWhole(false);
    widget.setStyle(fusion.get());
    QTRY_VERIFY(!widget.testAttribute(Qt::WA_OpaquePaintEvent));
}

QTEST_MAIN(TestOpaquePaint)
#include "tst_opaquepaint.moc"
