#include "core/mqtt/EnergyFile.h"
#include "core/mqtt/EnergyMeter.h"
#include "ground/AppError.h"

#include "CurrentProfile.h"
#include "FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <random>

// The energy integration: exact where the power moves in straight lines,
// within its bound where it steps, never across a gap.
namespace {

const QDateTime T0(QDate(2026, 6, 1), QTime(0, 0), QTimeZone::utc());

QDateTime at(double second)
{
    return T0.addMSecs(qint64(std::llround(second * 1000)));
}

// A house battery's day, per module: idle at night, charged by the sun in
// growing and falling steps, then drawn from in the evening and night.
const QString Day = "0:1837,5:2711,20:3593,45:5417,30:3571,10:1823,0:911,-15:3607,-35:1789,-8:7219,0:1801";
constexpr int DayModules = 4;

} // namespace

class TestEnergy : public QObject
{
    Q_OBJECT
private slots:
    void straightLinesAreExact_data();
    void straightLinesAreExact();
    void aGapLongerThanThreeIntervalsIsNotCounted();
    void aPollWithoutPowerStartsANewStretch();
    void totalsGoOnFromWhatWasKept();
    void aSteppedProfileIsWithinOnePercent_data();
    void aSteppedProfileIsWithinOnePercent();
    void theFileKeepsTheTotalsWholeOrNotAtAll();
};

void TestEnergy::straightLinesAreExact_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("charged");    // Wh over 60 s
    QTest::addColumn<double>("discharged"); // Wh over 60 s
    QTest::newRow("steady charge") << 600.0 << 600.0 << 10.0 << 0.0;
    QTest::newRow("steady discharge") << -1200.0 << -1200.0 << 0.0 << 20.0;
    QTest::newRow("rising") << 0.0 << 1200.0 << 10.0 << 0.0;
    // Crossing zero at a third: 600 W falling to 0 over 20 s, then to -1200 W over 40 s.
    QTest::newRow("charge to discharge")
        << 600.0 << -1200.0 << 600.0 * 20 / 2 / 3600 << 1200.0 * 40 / 2 / 3600;
    QTest::newRow("discharge to charge")
        << -1200.0 << 600.0 << 600.0 * 20 / 2 / 3600 << 1200.0 * 40 / 2 / 3600;
    QTest::newRow("idle") << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestEnergy::straightLinesAreExact()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, charged);
    QFETCH(double, discharged);
    EnergyMeter meter(30);
    // In four polls along the line, as a poll every 15 s would see it: the
    // line crosses zero between two of them.
    for (int i = 0; i <= 4; ++i)
        meter.add(at(i * 15), from + (to - from) * i / 4);
    QVERIFY(qAbs(meter.totals().chargedWh - charged) < 1e-9);
    QVERIFY(qAbs(meter.totals().dischargedWh - discharged) < 1e-9);
}

void TestEnergy::aGapLongerThanThreeIntervalsIsNotCounted()
{
    EnergyMeter meter(10);
    meter.add(at(0), 3600);
    meter.add(at(30), 3600); // three intervals: counted
    QCOMPARE(meter.totals().chargedWh, 30.0);
    meter.add(at(60.001), 3600); // a little more: not
    QCOMPARE(meter.totals().chargedWh, 30.0);
    meter.add(at(70), 3600); // and on from there
    QVERIFY(qAbs(meter.totals().chargedWh - 40.0) < 1e-3);
    // A clock set back counts nothing.
    meter.add(at(50), -3600);
    QVERIFY(qAbs(meter.totals().chargedWh - 40.0) < 1e-3);
    QCOMPARE(meter.totals().dischargedWh, 0.0);
}

void TestEnergy::aPollWithoutPowerStartsANewStretch()
{
    EnergyMeter meter(10);
    meter.add(at(0), 3600);
    meter.breakChain();
    meter.add(at(10), 3600);
    QCOMPARE(meter.totals().chargedWh, 0.0);
    meter.add(at(20), 3600);
    QCOMPARE(meter.totals().chargedWh, 10.0);
}

void TestEnergy::totalsGoOnFromWhatWasKept()
{
    EnergyMeter meter(10);
    meter.setTotals({1000, 2000});
    meter.add(at(0), -3600);
    meter.add(at(10), -3600);
    QCOMPARE(meter.totals(), (EnergyMeter::Totals{1000, 2010}));
}

void TestEnergy::aSteppedProfileIsWithinOnePercent_data()
{
    QTest::addColumn<int>("interval");
    for (int interval : {1, 2, 5, 10, 30, 60})
        QTest::newRow(qPrintable(QString("every %1 s").arg(interval))) << interval;
}

void TestEnergy::aSteppedProfileIsWithinOnePercent()
{
    QFETCH(int, interval);
    const CurrentProfile profile = CurrentProfile::parse(Day);
    std::mt19937 random(36);
    // A reply comes 0-300 ms after its poll starts; now and then a poll is not answered.
    std::uniform_real_distribution<double> latency(0.0, 0.3);
    std::uniform_int_distribution<int> missed(0, 49);
    EnergyMeter meter(interval);
    for (double start = 0; start <= profile.seconds() + 3 * interval; start += interval) {
        if (missed(random) == 0)
            continue;
        const double second = start + latency(random);
        meter.add(at(second), DayModules * CurrentProfile::ModuleVolts * profile.amperesAt(second));
    }
    const double charged = profile.exactWh(DayModules, true);
    const double discharged = profile.exactWh(DayModules, false);
    const double chargedError = 100.0 * (meter.totals().chargedWh - charged) / charged;
    const double dischargedError = 100.0 * (meter.totals().dischargedWh - discharged) / discharged;
    qInfo("every %2d s: charged %.3f kWh (%+.4f %%), discharged %.3f kWh (%+.4f %%)", interval,
          meter.totals().chargedWh / 1000, chargedError, meter.totals().dischargedWh / 1000, dischargedError);
    QVERIFY2(std::abs(chargedError) < 1.0, qPrintable(QString::number(chargedError)));
    QVERIFY2(std::abs(dischargedError) < 1.0, qPrintable(QString::number(dischargedError)));
}

void TestEnergy::theFileKeepsTheTotalsWholeOrNotAtAll()
{
    QTemporaryDir state;
    const EnergyFile file(state.path());
    QVERIFY(!file.read());
    file.write({1234.5678901234, 0.1});
    QCOMPARE(*file.read(), (EnergyMeter::Totals{1234.5678901234, 0.1}));
    {
        // A full disk: the old totals stay.
        FileSizeLimit full(4);
        QVERIFY(full.active());
        QVERIFY_THROWS_EXCEPTION(AppError, file.write({9999, 9999}));
    }
    QCOMPARE(*file.read(), (EnergyMeter::Totals{1234.5678901234, 0.1}));
    for (const QByteArray& damaged :
         {QByteArray("{}"), QByteArray("{\"charged_wh\":-1,\"discharged_wh\":0}"), QByteArray("garbage")}) {
        QFile raw(file.path());
        QVERIFY(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write(damaged);
        raw.close();
        QVERIFY_THROWS_EXCEPTION(AppError, file.read());
    }
}

QTEST_GUILESS_MAIN(TestEnergy)
#include "tst_energy.moc"
