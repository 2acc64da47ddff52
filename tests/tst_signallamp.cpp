#include "ui/console/SignalLamp.h"

#include <QAccessible>
#include <QTest>

class TestSignalLamp : public QObject
{
    Q_OBJECT
private slots:
    void aShortPulseStaysLitAndThenSaysSo();
    void aFlashGoesDarkByItself();
    void showsItsStateAndFollowsTheFont();
    void assistiveTechnologyReadsTheState_data();
    void assistiveTechnologyReadsTheState();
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

void TestSignalLamp::assistiveTechnologyReadsTheState_data()
{
    QTest::addColumn<bool>("untold");
    QTest::newRow("a line lamp, each change told") << false;
    QTest::newRow("a traffic lamp, its blinks untold") << true;
}

// Qt tells assistive technology of each change of a widget's description
// (the offscreen platform sends nothing, so the description is looked at).
void TestSignalLamp::assistiveTechnologyReadsTheState()
{
    QFETCH(bool, untold);
    SignalLamp lamp("Tx", Qt::red);
    lamp.setBlinksUntold(untold);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&lamp);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QString("Tx lamp"));
    QCOMPARE(iface->text(QAccessible::Description), QString("off"));
    lamp.setLit(true);
    QCOMPARE(iface->text(QAccessible::Description), QString("on"));
    QCOMPARE(lamp.accessibleDescription(), untold ? QString() : QString("on"));
    lamp.setLit(false);
    QTRY_VERIFY(!lamp.isLit());
    QCOMPARE(iface->text(QAccessible::Description), QString("off"));
    QCOMPARE(lamp.accessibleDescription(), untold ? QString() : QString("off"));
}

QTEST_MAIN(TestSignalLamp)
#include "tst_signallamp.moc"
