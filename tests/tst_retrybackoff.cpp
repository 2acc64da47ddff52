/*
 * Checks the waits RetryBackoff hands out between attempts. schedule() arms a wait and doubles the
 * next one up to a limit, cancel() ends the wait but keeps the grown delay, and reset() also
 * returns to the first delay. The last test lets real waits run out and counts the due() signals.
 */
#include "ground/RetryBackoff.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestRetryBackoff : public QObject
{
    Q_OBJECT
private slots:
    void delaysDoubleUpToTheLongest_data();
    void delaysDoubleUpToTheLongest();
    void anArmedWaitIsKept();
    void aSuccessStartsOverAtTheFirstDelay();
    void cancelKeepsTheDelay();
    void dueFollowsTheWaitOnce();
};

// Each list holds the waits expected from successive failures, with the limit repeated at the end
// to show that the delay stays there.
void TestRetryBackoff::delaysDoubleUpToTheLongest_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QList<int>>("waits");
    // The figures of the program's retries.
    QTest::newRow("database, 1 s to 64 s")
        << 1000 << 64000 << QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 64000, 64000};
    // Doubling 32000 gives 64000, which is cut to 60000.
    QTest::newRow("MQTT, 1 s to a minute")
        << 1000 << 60000 << QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    QTest::newRow("port, a fixed 2 s") << 2000 << 2000 << QList<int>{2000, 2000, 2000};
    QTest::newRow("longest not a doubling") << 1500 << 4000 << QList<int>{1500, 3000, 4000, 4000};
    // A limit below the first delay is raised to it, so the wait stays at 3000 and does not drop
    // to 1000.
    QTest::newRow("longest below the first: fixed") << 3000 << 1000 << QList<int>{3000, 3000};
    // Doubling the first delay would overflow an int.
    constexpr int most = std::numeric_limits<int>::max();
    // Twice 1073741824 is 2147483648, one more than the largest 32-bit int, so the limit has to be
    // applied before the doubling overflows.
    QTest::newRow("near the largest int") << (1 << 30) << most << QList<int>{1 << 30, most, most};
}

void TestRetryBackoff::delaysDoubleUpToTheLongest()
{
    QFETCH(int, first);
    QFETCH(int, longest);
    QFETCH(QList<int>, waits);
    RetryBackoff backoff(first, longest);
    // Before the first schedule(), delayMs() already names the wait that call will arm.
    QCOMPARE(backoff.delayMs(), first);
    QList<int> armed;
    for (qsizetype i = 0; i < waits.size(); ++i) {
        armed << backoff.schedule();
        QVERIFY(backoff.scheduled());
        backoff.cancel(); // as if the wait ended and the attempt failed
    }
    QCOMPARE(armed, waits);
    QCOMPARE(backoff.firstMs(), first);
    QCOMPARE(backoff.longestMs(), std::max(first, longest));
}

void TestRetryBackoff::anArmedWaitIsKept()
{
    RetryBackoff backoff(1000, 64000);
    QCOMPARE(backoff.schedule(), 1000);
    // delayMs() is the wait after the armed one: 1000 is running, 2000 comes next.
    QCOMPARE(backoff.delayMs(), 2000);
    // A second failure during the wait neither restarts nor lengthens it.
    QCOMPARE(backoff.schedule(), 1000);
    QCOMPARE(backoff.delayMs(), 2000);
    QVERIFY(backoff.scheduled());
}

void TestRetryBackoff::aSuccessStartsOverAtTheFirstDelay()
{
    RetryBackoff backoff(1000, 64000);
    // Arms 1000, 2000, 4000 and 8000, which leaves 16000 as the next delay.
    for (int i = 0; i < 4; ++i) {
        backoff.schedule();
        backoff.cancel();
    }
    QCOMPARE(backoff.delayMs(), 16000);
    // Armed again so that reset() has a running wait to end as well as a delay to set back.
    backoff.schedule();
    backoff.reset();
    QVERIFY(!backoff.scheduled());
    QCOMPARE(backoff.delayMs(), 1000);
    QCOMPARE(backoff.schedule(), 1000);
}

void TestRetryBackoff::cancelKeepsTheDelay()
{
    RetryBackoff backoff(1000, 64000);
    backoff.schedule();
    backoff.cancel();
    QVERIFY(!backoff.scheduled());
    QCOMPARE(backoff.delayMs(), 2000);
    QCOMPARE(backoff.schedule(), 2000);
}

void TestRetryBackoff::dueFollowsTheWaitOnce()
{
    RetryBackoff backoff(1, 1);
    QSignalSpy due(&backoff, &RetryBackoff::due);
    backoff.schedule();
    // wait() runs the event loop, which the signal needs to arrive, and returns false if none
    // comes in time.
    QVERIFY(due.wait());
    QCOMPARE(due.count(), 1);
    QVERIFY(!backoff.scheduled()); // one wait, one due(); the next is asked for again
    backoff.schedule();
    QVERIFY(due.wait());
    QCOMPARE(due.count(), 2);
}

QTEST_GUILESS_MAIN(TestRetryBackoff)
#include "tst_retrybackoff.moc"
