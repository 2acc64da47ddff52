#include "replies/ConsoleText.h"
#include "replies/UnitTableParser.h"

#include <QTest>

namespace {
const QString Header = "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
                       "Temp.St  Coulomb  Time                 WH.Coulomb";
QString row(const QString& unit, const QString& coulomb = "87%", const QString& wh = "85%")
{
    return unit +
           "      49871  -1200  23000  22400  23400  3320   3330   Dischg   Normal   V3       T3       " +
           coulomb + "      2025-03-16 14:05:33  " + wh;
}
} // namespace

class TestUnitTable : public QObject
{
    Q_OBJECT
private slots:
    void tokenize_data();
    void tokenize();
    void unitNumbers_data();
    void unitNumbers();
    void readsTheSixValuesOfARow();
    void chargeSuffixes_data();
    void chargeSuffixes();
    void rowsCountOnlyAfterAHeader();
    void shortRowIsSkippedAndReportedTheRestIsKept();
    void exactlySixteenTokensIsARow();
    void removeEmptyLines_data();
    void removeEmptyLines();
};

void TestUnitTable::tokenize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("runs of blanks") << "3   49871" << QStringList{"3", "49871"};
    QTest::newRow("leading and trailing blanks") << "   3 49871   " << QStringList{"3", "49871"};
    QTest::newRow("tab is a token character") << "3\t49871" << QStringList{"3\t49871"};
    QTest::newRow("tabs at token ends are trimmed") << "\t3\t 4" << QStringList{"3", "4"};
    QTest::newRow("single quotes keep blanks") << "a 'b c' d" << QStringList{"a", "'b c'", "d"};
    QTest::newRow("double quotes keep blanks") << "a \"b  c\"d e" << QStringList{"a", "\"b  c\"d", "e"};
    QTest::newRow("other quote inside a stretch") << "'a \" b' c" << QStringList{"'a \" b'", "c"};
    QTest::newRow("unclosed quote runs to the end") << "a 'b c" << QStringList{"a", "'b c"};
    QTest::newRow("blank line") << "    " << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUnitTable::tokenize()
{
    QFETCH(QString, line);
    QFETCH(QStringList, tokens);
    QCOMPARE(UnitTableParser::tokenize(line), tokens);
}

void TestUnitTable::unitNumbers_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("isUnit");
    QTest::newRow("0") << "0" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("99") << "99" << true;
    QTest::newRow("00") << "00" << false;
    QTest::newRow("01") << "01" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("+1") << "+1" << false;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("1.") << "1." << false;
    QTest::newRow("Arabic-Indic digit") << QString(QChar(0x0661)) << false;
    QTest::newRow("empty") << "" << false;
}

void TestUnitTable::unitNumbers()
{
    QFETCH(QString, token);
    QFETCH(bool, isUnit);
    QCOMPARE(UnitTableParser::isUnitNumber(token), isUnit);
    // The same rule as the list of the 100 texts "0" to "99".
    QStringList list;
    for (int i = 0; i < 100; ++i)
        list << QString::number(i);
    QCOMPARE(list.contains(token), isUnit);
}

void TestUnitTable::readsTheSixValuesOfARow()
{
    const UnitTable table =
        UnitTableParser::parse({"unit", "@", Header, row("3"), "Command completed successfully", "$$"});
    QCOMPARE(table.readings.size(), 1);
    const UnitReading& r = table.readings.first();
    QCOMPARE(r.unit, QString("3"));
    QCOMPARE(r.volt, QString("49871"));
    QCOMPARE(r.voltState, QString("V3"));
    QCOMPARE(r.tempState, QString("T3"));
    QCOMPARE(r.coulomb, QString("87"));
    QCOMPARE(r.coulombWh, QString("85"));
    QVERIFY(table.warnings.isEmpty());
}

void TestUnitTable::chargeSuffixes_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("stored");
    QTest::newRow("percent") << "87%"
                             << "87";
    QTest::newRow("suffix alone") << "%"
                                  << "";
    QTest::newRow("no suffix loses a digit") << "87"
                                             << "8";
}

void TestUnitTable::chargeSuffixes()
{
    QFETCH(QString, token);
    QFETCH(QString, stored);
    const UnitTable table = UnitTableParser::parse({Header, row("1", token, token)});
    QCOMPARE(table.readings.size(), 1);
    QCOMPARE(table.readings[0].coulomb, stored);
    QCOMPARE(table.readings[0].coulombWh, stored);
}

void TestUnitTable::rowsCountOnlyAfterAHeader()
{
    const UnitTable table =
        UnitTableParser::parse({row("1"), Header, row("2"), "Command completed successfully", row("3"),
                                "xIndexx second header", row("4"), row("00"), row("100"), "  " + row("5")});
    QStringList units;
    for (const auto& r : table.readings)
        units << r.unit;
    QCOMPARE(units, QStringList({"2", "3", "4", "5"}));
}

void TestUnitTable::shortRowIsSkippedAndReportedTheRestIsKept()
{
    const QString shortRow = "2 49871 1 2 3 4 5 6 7 8 V T 87% x y"; // 15 tokens
    const UnitTable table = UnitTableParser::parse({Header, row("1"), shortRow, row("3")});
    QCOMPARE(table.readings.size(), 2);
    QCOMPARE(table.readings[1].unit, QString("3"));
    QCOMPARE(table.warnings.size(), 1);
    QVERIFY(table.warnings[0].contains(shortRow));
    QVERIFY(table.warnings[0].contains("15 of 16"));
}

void TestUnitTable::exactlySixteenTokensIsARow()
{
    const UnitTable table = UnitTableParser::parse({Header, "7 1 2 3 4 5 6 7 8 9 V T 50% 13 14 60%"});
    QCOMPARE(table.readings.size(), 1);
    QCOMPARE(table.readings[0].coulombWh, QString("60"));
}

void TestUnitTable::removeEmptyLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("blank and prompt lines go")
        << QStringList{"", "  ", "\t", "pylon>", "  pylon>unit", "a", " b "} << QStringList{"a", " b "};
    QTest::newRow("prompt in other case stays")
        << QStringList{"Pylon>", "x pylon>"} << QStringList{"Pylon>", "x pylon>"};
    QTest::newRow("control characters count as blank") << QStringList{"\x01\x02", "\r"} << QStringList{};
    QTest::newRow("adjacent blank lines") << QStringList{"", "", "a", "", ""} << QStringList{"a"};
    QTest::newRow("non-breaking space is text")
        << QStringList{QString(QChar(0xA0))} << QStringList{QString(QChar(0xA0))};
}

void TestUnitTable::removeEmptyLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    QCOMPARE(::removeEmptyLines(lines), kept);
}

QTEST_APPLESS_MAIN(TestUnitTable)
#include "tst_unittable.moc"
