/*
 * Checks how a stack gets its identifier and how a module table turns into typed figures. The
 * identifier comes from the lines of "info", else from the one kept in a state folder, else from
 * the port name. For the figures, table rows go through readFigures() and then ModuleStateReader,
 * which leaves a value unset when its text gives no number.
 */
#include "core/mqtt/ModuleStateReader.h"
#include "logger/StackIdentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What names the stack at the broker, and what a module table gives it.
class TestStackIdentity : public QObject
{
    Q_OBJECT
private slots:
    void idFromInfo_data();
    void idFromInfo();
    void keptIdOutlivesAnInfoWithoutOne();
    void moduleFiguresAreReadNotGuessed();
};

void TestStackIdentity::idFromInfo_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("id");
    QTest::newRow("barcode") << QStringList{"Device address      : 1", "Barcode             : QVLBH02012345"}
                             << "QVLBH02012345";
    // The barcode wins even when the serial number comes first in the text.
    QTest::newRow("barcode before serial") << QStringList{"Serial Number : S-1", "Barcode : B-2"} << "B-2";
    QTest::newRow("serial only") << QStringList{"Serial Number : S-1"} << "S-1";
    // A blank value and a lone dash both count as no barcode.
    QTest::newRow("empty barcode") << QStringList{"Barcode : ", "Barcode : -"} << "";
    QTest::newRow("no info") << QStringList{} << "";
}

void TestStackIdentity::idFromInfo()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, id);
    QCOMPARE(StackIdentity::fromInfo(lines), id);
}

void TestStackIdentity::keptIdOutlivesAnInfoWithoutOne()
{
    // Starts out empty, so the first calls find no kept identifier.
    QTemporaryDir state;
    const StackIdentity identity(state.path());
    // Nothing known: made from the port, the same each time.
    QCOMPARE(identity.choose("", "/dev/ttyUSB0"), QString("port-ttyUSB0"));
    // The colon, slashes and dots each become an underscore; of a device path only the last part
    // is used.
    QCOMPARE(identity.choose("", "tcp://10.0.0.5:4001"), QString("port-tcp___10_0_0_5_4001"));
    // Once "info" named it, a later run without an answer keeps it.
    QString problem;
    // The blank and the slash are replaced, and it is this cleaned form that is kept.
    QCOMPARE(identity.choose("QVL BH/0201", "/dev/ttyUSB0", &problem), QString("QVL_BH_0201"));
    QVERIFY(problem.isEmpty());
    // The port differs from the one before, yet the kept identifier goes before one made from the
    // port.
    QCOMPARE(identity.choose("", "/dev/ttyUSB1"), QString("QVL_BH_0201"));
    // Another console on the same state folder is another stack.
    QCOMPARE(identity.choose("OTHER", "/dev/ttyUSB0"), QString("OTHER"));
    // The later name has replaced the first one in the folder.
    QCOMPARE(identity.choose("", "/dev/ttyUSB0"), QString("OTHER"));
}

void TestStackIdentity::moduleFiguresAreReadNotGuessed()
{
    ModuleReading row;
    row.moduleText = "2";
    row.volt = "49871";
    row.chargeText = "87";
    row.chargeWhText = "";
    // Headings become state keys: "Base.St" is read back as "base", "Volt.St" as "voltage" and
    // "B.V.St" as "b.v".
    row.columns = {{"Curr", "-1200"}, {"Tempr", "23050"}, {"Base.St", "Dischg"}, {"Volt.St", "Normal"},
                   {"B.V.St", "Normal"}};
    ModuleReading absent;
    absent.moduleText = "3";
    absent.volt = "-";
    absent.columns = {{"Base.St", "Absent"}};
    // As the table reader does once per row.
    row.readFigures();
    // Has to run before read(), which gets these rows next.
    absent.readFigures();
    const QDateTime time = QDateTime::fromString("2026-03-01T10:00:00", Qt::ISODate);
    const QList<ModuleState> states = ModuleStateReader::read({row, absent}, time);
    QCOMPARE(states.size(), 1); // a slot without a module is no sensor
    const ModuleState& s = states.first();
    QCOMPARE(s.number, 2);
    QCOMPARE(*s.voltageMillivolts, 49871);
    QCOMPARE(*s.currentMilliamperes, -1200);
    QCOMPARE(*s.temperatureMillidegrees, 23050);
    QCOMPARE(*s.chargePercent, 87);
    // The empty text stays unset and does not become 0 %.
    QVERIFY(!s.energyPercent);
    QCOMPARE(s.states.value("base"), "Dischg");
    QCOMPARE(s.states.value("voltage"), "Normal");
    QCOMPARE(s.states.value("b.v"), "Normal");
    QCOMPARE(s.time, time);

    StatValues stat;
    stat.cycleTimes = "345";
    stat.resetTimes = "many";
    const StackFigures figures = ModuleStateReader::figures(stat, 1, time);
    QCOMPARE(*figures.cycles, 345);
    // "many" is no number, so the count is left unset.
    QVERIFY(!figures.resets);
}

QTEST_GUILESS_MAIN(TestStackIdentity)
#include "tst_stackidentity.moc"
