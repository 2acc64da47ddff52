#include "ui/console/SignalLamp.h"

#include <QTest>

class TestSignalLamp : public QObject
{
    Q_OBJECT
private slots:
    void aShortPulseStaysLitAndThenSaysSo();
    void aFlashGoesDarkByItself();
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

QTEST_MAIN(TestSignalLamp)
#include "tst_signallamp.moc"
