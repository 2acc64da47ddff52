#include "ui/console/SignalLamp.h"

#include <QTest>

class TestSignalLamp : public QObject
{
    Q_OBJECT
private slots:
    void aShortPulseStaysLitAndThenSaysSo();
    void aFlashGoesDarkByItself();
    void showsItsStateAndFollowsTheFont();
};

void TestSignalLamp::aShortPulseStaysLitAndThenSaysSo()
{
    SignalLamp lamp("Rx", Qt::green);
    QCOMPARE(lamp.accessibleDescription(), QString("off"));
    lamp.setLit(true);
    lamp.setLit(false); // a few bytes: still lit, so that it can be seen
    QVERIFY(lamp.isLit());
    QCOMPARE(lamp.accessibleDescription(), QString("on"));
    QTRY_VERIFY(!lamp.isLit());
    QCOMPARE(lamp.accessibleDescription(), QString("off"));

    // Lit while pieces keep arriving, however long that takes.
    lamp.setLit(true);
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(50);
        lamp.setLit(true);
    }
    QVERIFY(lamp.isLit());
    lamp.setLit(false);
    QTRY_COMPARE(lamp.accessibleDescription(), QString("off"));
}

void TestSignalLamp::aFlashGoesDarkByItself()
{
    SignalLamp lamp("Ring", Qt::yellow);
    lamp.flash(30);
    QVERIFY(lamp.isLit());
    QCOMPARE(lamp.accessibleDescription(), QString("on"));
    QTRY_VERIFY(!lamp.isLit());
    QCOMPARE(lamp.accessibleDescription(), QString("off"));
}

// Each state is drawn once and copied after: what is shown must still follow
// the state, and a new font must draw the caption anew.
void TestSignalLamp::showsItsStateAndFollowsTheFont()
{
    SignalLamp lamp("Rx", Qt::green);
    lamp.resize(lamp.sizeHint());
    const auto middle = [&] { return lamp.grab().toImage().pixel(lamp.width() / 2, 9); };
    const auto caption = [&] { return lamp.grab().toImage().copy(0, 18, lamp.width(), lamp.height() - 18); };
    QCOMPARE(middle(), QColor(Qt::green).darker(320).rgb());
    const QImage darkCaption = caption();
    lamp.setLit(true);
    QCOMPARE(middle(), QColor(Qt::green).rgb());
    lamp.flash(0);
    QTRY_VERIFY(!lamp.isLit());
    QCOMPARE(middle(), QColor(Qt::green).darker(320).rgb());
    QFont bigger = lamp.font();
    bigger.setPixelSize(24);
    lamp.setFont(bigger);
    QVERIFY(caption() != darkCaption);
}

QTEST_MAIN(TestSignalLamp)
#include "tst_signallamp.moc"
