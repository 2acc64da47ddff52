#include "core/replies/StatParser.h"

#include <QTest>

class TestStatInfo : public QObject
{
    Q_OBJECT
private slots:
    void counters_data();
    void counters();
};

void TestStatInfo::counters_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("cycle"); // "<none>" when untouched
    QTest::addColumn<QString>("reset");
    const QString none = "<none>";
    QTest::newRow("both") << QStringList{"stat", "CYCLE Times         : 245", "Reset Times    :   17  "}
                          << "245"
                          << "17";
    QTest::newRow("neither") << QStringList{"CHG Times : 3", "Command completed successfully"} << none
                             << none;
    // The label must stand at the very start of the line and in exactly this letter case, as this
    // row and the next show.
    QTest::newRow("leading blank ignored") << QStringList{" CYCLE Times : 1"} << none << none;
    QTest::newRow("other letter case ignored")
        << QStringList{"Cycle Times : 1", "RESET Times : 2"} << none << none;
    QTest::newRow("last line wins") << QStringList{"CYCLE Times : 1", "CYCLE Times : 2"} << "2" << none;
    QTest::newRow("inner blanks kept") << QStringList{"Reset Times : 1 2  3"} << none << "1 2  3";
    // A counter that is there but empty is set to "", which is not the same as one that is
    // missing.
    QTest::newRow("empty after separator") << QStringList{"CYCLE Times : "} << "" << none;
    QTest::newRow("second separator kept") << QStringList{"CYCLE Times : a : b"} << "a : b" << none;
    // Without " : " the value is the line less its first character, so only the "C" is lost.
    QTest::newRow("no separator takes from the second character")
        << QStringList{"CYCLE Times=5"} << "YCLE Times=5" << none;
}

void TestStatInfo::counters()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, cycle);
    QFETCH(QString, reset);
    const StatValues values = StatParser::parse(lines);
    // The fallback text keeps a missing value apart from an empty one, which would otherwise
    // compare equal.
    QCOMPARE(values.cycleTimes.value_or("<none>"), cycle);
    QCOMPARE(values.resetTimes.value_or("<none>"), reset);
}

QTEST_APPLESS_MAIN(TestStatInfo)
#include "tst_statinfo.moc"
