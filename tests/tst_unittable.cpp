/*
 * Feeds console replies, as lists of lines, to UnitTableParser::parse and compares the readings,
 * warnings and notices it hands back. The inputs pair a header text with matching row texts, so a
 * value taken from a wrong column shows up as a wrong string. A warning stands for a row that was
 * skipped; a notice stands for values or modules that are lacking while the other rows are kept.
 * The tokenizer, the unit number rule and the removal of blank and prompt lines are tested on
 * their own, and the last test runs that removal and the parser together on a fixture file.
 */
#include "TestFiles.h"
#include "core/console/ConsoleText.h"
#include "core/replies/UnitTableParser.h"

#include <QTest>

// Test columns carry their values by meta type, so TableKind is declared to it before addColumn
// and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TableKind)

namespace {
// These are fifteen names, but a full row has sixteen tokens, because the value under Time is a
// date and a time with a blank between them. Counted from 0, the Coulomb value is token 12 and the
// WH.Coulomb value is token 15.
const QString Header = "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
                       "Temp.St  Coulomb  Time                 WH.Coulomb";
// V3 and T3 stand at tokens 10 and 11 and occur nowhere else in the row, so a state read from a
// neighbouring column fails the comparison.
QString row(const QString& unit, const QString& coulomb = "87%", const QString& wh = "85%")
{
    return unit +
           "      49871  -1200  23000  22400  23400  3320   3330   Dischg   Normal   V3       T3       " +
           coulomb + "      2025-03-16 14:05:33  " + wh;
}
} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name without that ending, which then runs once for each row
// of it. Because the class with Q_OBJECT is declared in a .cpp file, the generated .moc file has
// to be included at the end.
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
    void headerShapes_data();
    void headerShapes();
    void removeEmptyLines_data();
    void removeEmptyLines();
    void everyColumnIsKeptByName_data();
    void everyColumnIsKeptByName();
    void capturedMixedStackReadsEveryValue();
};

void TestUnitTable::tokenize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("runs of blanks") << "3   49871" << QStringList{"3", "49871"};
    QTest::newRow("leading and trailing blanks") << "   3 49871   " << QStringList{"3", "49871"};
    // Tokens are parted by blanks, not by tabs, so this text stays in one piece.
    QTest::newRow("tab is a token character") << "3\t49871" << QStringList{"3\t49871"};
    // The blank gives two pieces, a 3 with a tab on either side and a 4; the tabs at the ends are
    // then dropped.
    QTest::newRow("tabs at token ends are trimmed") << "\t3\t 4" << QStringList{"3", "4"};
    QTest::newRow("a column of only a tab is no token") << "3 \t 4 \t" << QStringList{"3", "4"};
    QTest::newRow("single quotes keep blanks") << "a 'b c' d" << QStringList{"a", "'b c'", "d"};
    // The closing quote does not end the token: the d right behind it still belongs to it. The
    // quotes themselves stay in the text.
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
    // U+0661 is a digit to Unicode, so a check with QChar::isDigit would let it through. The rule
    // accepts ASCII digits alone.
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
    // This checks the data rows too: a wrong isUnit flag fails here even if the parser agrees with
    // it. "01" is not in the list, for example, because QString::number(1) gives "1".
    QCOMPARE(list.contains(token), isUnit);
}

void TestUnitTable::readsTheSixValuesOfARow()
{
    // The echoed command, the @ line and the two closing lines must yield neither a reading nor a
    // warning.
    const UnitTable table =
        UnitTableParser::parse({"unit", "@", Header, row("3"), "Command completed successfully", "$$"});
    QCOMPARE(table.readings.size(), 1);
    const ModuleReading& r = table.readings.first();
    QCOMPARE(r.moduleText, QString("3"));
    QCOMPARE(r.volt, QString("49871"));
    QCOMPARE(r.voltState, QString("V3"));
    QCOMPARE(r.tempState, QString("T3"));
    QCOMPARE(r.chargeText, QString("87"));
    QCOMPARE(r.chargeWhText, QString("85"));
    QVERIFY(table.warnings.isEmpty());
}

void TestUnitTable::chargeSuffixes_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("notice"); // part of the one notice; empty: none
    QTest::newRow("percent") << "87%"
                             << "87"
                             << "";
    // Cutting the sign leaves an empty text, and that passes without a notice, unlike the dash
    // further down.
    QTest::newRow("suffix alone") << "%"
                                  << ""
                                  << "";
    // Only the sign is cut: a charge without it keeps every digit, and the notice says so.
    QTest::newRow("no suffix keeps every digit") << "87"
                                                 << "87"
                                                 << "the % sign of module 1's charge 87";
    QTest::newRow("full charge without a suffix") << "100"
                                                  << "100"
                                                  << "the % sign of module 1's charge 100";
    // The token is put under both charge columns, so the notice names both.
    QTest::newRow("a dash is no value") << "-"
                                        << ""
                                        << "values of module 1 under Coulomb, WH.Coulomb";
}

void TestUnitTable::chargeSuffixes()
{
    QFETCH(QString, token);
    QFETCH(QString, stored);
    QFETCH(QString, notice);
    // The same token serves as both charges, so one expected text fits both fields.
    const UnitTable table = UnitTableParser::parse({Header, row("1", token, token)});
    QCOMPARE(table.readings.size(), 1);
    QCOMPARE(table.readings[0].chargeText, stored);
    QCOMPARE(table.readings[0].chargeWhText, stored);
    QVERIFY(table.warnings.isEmpty());
    if (notice.isEmpty()) {
        QCOMPARE(table.notices, QStringList());
    } else {
        // Two charges are affected, yet there is one notice: the remarks on a table are gathered
        // into a single text.
        QCOMPARE(table.notices.size(), 1);
        QVERIFY2(table.notices[0].contains(notice), qPrintable(table.notices[0]));
    }
}

void TestUnitTable::rowsCountOnlyAfterAHeader()
{
    // Row 1 comes before the header and is dropped. Neither the completion line nor the line with
    // Index inside a word stops the reading, so 3 and 4 follow 2. "00" and "100" are no unit
    // numbers and go without further ado, while the blanks in front of 5 do not matter.
    const UnitTable table =
        UnitTableParser::parse({row("1"), Header, row("2"), "Command completed successfully", row("3"),
                                "xIndexx second header", row("4"), row("00"), row("100"), "  " + row("5")});
    QStringList units;
    for (const auto& r : table.readings)
        units << r.moduleText;
    QCOMPARE(units, QStringList({"2", "3", "4", "5"}));
}

void TestUnitTable::shortRowIsSkippedAndReportedTheRestIsKept()
{
    // A row that ends before its charge is no reading; one that lacks only
    // the last columns is (mixedFirmwareRows).
    const QString shortRow = "2 49871 1 2 3 4 5 6 7 8 V T"; // 12 tokens
    // The short row fills tokens 0 to 11, which ends at Temp.St; Coulomb would be token 12. The
    // warning quotes the whole row and names that column, and the rows on both sides are still
    // read.
    const UnitTable table = UnitTableParser::parse({Header, row("1"), shortRow, row("3")});
    QCOMPARE(table.readings.size(), 2);
    QCOMPARE(table.readings[1].moduleText, QString("3"));
    QCOMPARE(table.warnings.size(), 1);
    QVERIFY(table.warnings[0].contains(shortRow));
    QVERIFY2(table.warnings[0].contains("no value under Coulomb"), qPrintable(table.warnings[0]));
}

void TestUnitTable::exactlySixteenTokensIsARow()
{
    // The tokens 13 and 14 fall under Time, which need not look like a date for the row to count.
    // 60% is token 15, the last one, and is stored as 60.
    const UnitTable table = UnitTableParser::parse({Header, "7 1 2 3 4 5 6 7 8 9 V T 50% 13 14 60%"});
    QCOMPARE(table.readings.size(), 1);
    QCOMPARE(table.readings[0].chargeWhText, QString("60"));
}

namespace {
// Shapes of real consoles; the states differ so that a shifted column shows.
const QString Described =
    "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  "
    "Temp.St  CoulombAH                CoulombWH               Time";
// Fifteen columns take twenty tokens here: each charge is three of them, such as 20%, 10000 and
// mAH, and the time is two. Splitting at blanks is therefore not enough to match values to names.
const QString DescribedRow =
    "1      48996  0      27000  20000  20000  3230   3288    Idle     Normal   High     "
    "Low       20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38";
// Without Curr.St the two states move one place to the left, to tokens 9 and 10, and the first
// charge starts at token 11 instead of 12.
const QString HvLater = "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Volt.St  Temp.St  "
                        "CoulombAH                CoulombWH               Time";
const QString HvLaterRow =
    "1      48996  0      27000  20000  20000  3230   3288    Idle     High     Low       "
    "20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38";
// This header has no second charge column at all, so a reading under it has an empty chargeWhText.
const QString HvEarly = "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Volt.St  Temp.St  "
                        "CoulombAH               Time";
const QString HvEarlyRow =
    "1      49545  -144   25000  17000  18800  3300   3305    Dischg   High     Low      "
    "68%           33811 mAH 2025-12-04 06:13:53";
// The first column is called Power instead of Index, and Volt.St comes before Curr.St. Token 10,
// the voltage state in the classic layout, is the current state here.
const QString Power =
    "Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  Temp.St  "
    "Coulomb  Time                 B.V.St   B.T.St   MosTempr M.T.St";
const QString PowerRow =
    "1     49726  -3037  29300  26000  26600  3315   3316   Dischg   High     Normal   Low      "
    "96%      2026-07-17 01:20:56  Normal   Normal  27100    Normal";
// The four Id columns push Volt.St to token 13 and Coulomb to token 16. Reading the row below by
// the classic positions would give 3275, its token 10, as the voltage state.
const QString PowerNew =
    "Power Volt   Curr   Tempr  Tlow   Tlow.Id  Thigh  Thigh.Id Vlow   Vlow.Id  Vhigh  Vhigh.Id "
    "Base.St  Volt.St  Curr.St  Temp.St  Coulomb  Time                 B.V.St   B.T.St  "
    "MosTempr M.T.St   SysAlarm.St";
const QString PowerNewRow =
    "1     49124  -1550  26000  23800  8        24600  0        3274   9        3275   0        "
    "Dischg   High     Normal   Low      57%      2026-09-11 06:21:27  Normal   Normal  "
    "26200    Normal   Normal";
// One dash stands for a whole value, also under Time, so this row has eighteen tokens for the
// eighteen columns of Power, where a fitted module's row has nineteen.
const QString AbsentRow =
    "2     -      -      -      -      -      -      -      Absent   -        -        -        "
    "-        -                    -        -       -        -";
// A slave whose older firmware ends its rows before the master's last columns.
const QString MixedSlaveRow =
    "2      48996  0      27000  20000  20000  3230   3288    Idle     Normal   High     "
    "Low       30%          15000 mAH";
// The dash under CoulombAH replaces three tokens. A parser that skipped a fixed three would take
// 51% and 1234 for part of the first charge.
const QString DashedRow =
    "3      48996  -      27000  20000  20000  3230   3288    Idle     -        High     "
    "Low       -            51%            1234 WH 2025-12-05 05:10:38";
// The row ends after B.T.St, which leaves the last three columns of PowerNew without a value.
const QString PowerNewSlaveRow =
    "2     49120  -1540  26100  23900  3        24700  1        3273   2        3276   5        "
    "Dischg   Normal   Normal   Normal   58%      2026-09-11 06:21:27  Normal   Normal";
} // namespace

void TestUnitTable::headerShapes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("power");
    QTest::addColumn<QStringList>("readings"); // unit|volt|volt state|temp state|AH %|WH %
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("notice"); // part of the one notice; empty: none

    const QStringList reply{"unit", "@", "AverageTempr: 18650"};
    const QStringList tail{"Command completed successfully", "$$"};
    QTest::newRow("described layout") << reply + QStringList{Described, DescribedRow} + tail << false
                                      << QStringList{"1|48996|High|Low|20|51"} << 0 << "";
    // Replacing the first character changes the unit number and nothing else, so the second row
    // must give the same values under module 2.
    QTest::newRow("high voltage without Curr.St")
        << reply + QStringList{HvLater, HvLaterRow, QString(HvLaterRow).replace(0, 1, "2")} + tail << false
        << QStringList{"1|48996|High|Low|20|51", "2|48996|High|Low|20|51"} << 0 << "";
    // A column that the header itself lacks leaves its field empty without a notice. The slave
    // rows below differ: there the header has the column and the row lacks it.
    QTest::newRow("high voltage without WH column")
        << reply + QStringList{HvEarly, HvEarlyRow} + tail << false << QStringList{"1|49545|High|Low|68|"}
        << 0 << "";
    QTest::newRow("power table") << QStringList{"pwr", "@", Power, PowerRow, AbsentRow} + tail << true
                                 << QStringList{"1|49726|High|Low|96|"} << 0 << "";
    // The absent rows are in the narrower layout: their word Absent is token 8, which is Vlow
    // under this header, not Base.St. They must still count as absent modules, with no reading,
    // warning or notice, as no fitted module follows them.
    QTest::newRow("power table with id columns")
        << QStringList{"pwr", "@", PowerNew, PowerNewRow, AbsentRow, QString(AbsentRow).replace(0, 1, "3")} +
               tail
        << true << QStringList{"1|49124|High|Low|57|"} << 0 << "";
    // Absent modules alone give no reading, and here that is worth a notice, though not a warning.
    QTest::newRow("power table, all modules absent") << QStringList{Power, AbsentRow} << true << QStringList{}
                                                     << 0 << "pwr table has a header but no readable row";
    // A header that names nothing but Index falls back to the classic positions without a notice:
    // V3 is token 10, T3 is 11, 87% is 12 and 85% is 15.
    QTest::newRow("bare Index header keeps the positions")
        << QStringList{"Index", "3 49871 u u u u u u u u V3 T3 87% u u 85%"} << false
        << QStringList{"3|49871|V3|T3|87|85"} << 0 << "";
    // The extra name and the extra value go in at the same place, so what lies to the right moves
    // by one token and must still be found by name.
    QTest::newRow("unknown column in the middle")
        << QStringList{QString(Described).replace("Tempr", "Extra  Tempr"),
                       QString(DescribedRow).replace("27000", "x  27000")}
        << false << QStringList{"1|48996|High|Low|20|51"} << 0 << "";
    // With no Temp.St in the header, the rows are read by the classic positions: token 10 is Low,
    // 11 is 20%, 12 is 10000 and 15 is 1234, which explains the odd expected values. The second
    // header lacks Volt.St instead, and the one notice names the missing columns of both.
    QTest::newRow("needed column missing: positions and one notice")
        << QStringList{QString(HvLater).replace("Temp.St", "T.State"), HvLaterRow, HvLaterRow,
                       QString(HvLater).replace("Volt.St", "V.State")}
        << false << QStringList{"1|48996|Low|20%|10000|1234", "1|48996|Low|20%|10000|1234"} << 0
        << "unit table's header has no column Temp.St, Volt.St; its rows were read by position";
    // Both reports appear: the row of four tokens is skipped with a warning, and since no other
    // row is left, the table gets its notice as well.
    QTest::newRow("header without a readable row")
        << QStringList{Described, "1 48996 0 27000", "Command completed successfully"} << false
        << QStringList{} << 1 << "unit table has a header but no readable row";
    // The tab is no token, so the first row has fifteen of them and lacks token 15. Under a bare
    // Index header that is enough to skip it with a warning; the second row has all sixteen and is
    // kept.
    QTest::newRow("a column of only a tab shortens the row")
        << QStringList{"Index", "3 49871 u u u u u u u u V3 T3 87% u u \t",
                       "4 1 u u u u u u u u V T 1% u u 2%"}
        << false << QStringList{"4|1|V|T|1|2"} << 1 << "";
    QTest::newRow("no header, no notice") << QStringList{DescribedRow} << false << QStringList{} << 0 << "";

    // Stacks of mixed firmware: each value under its own header, nothing shifted.
    QTest::newRow("slave row without the last columns")
        << QStringList{Described, DescribedRow, MixedSlaveRow} << false
        << QStringList{"1|48996|High|Low|20|51", "2|48996|High|Low|30|"} << 0
        << "unit table lacks values of module 2 under CoulombWH, Time";
    // Two dashes replace five tokens, one for the whole charge and one for date and time.
    QTest::newRow("dashes in trailing columns")
        << QStringList{Described, QString(DescribedRow).replace("51%            1234 WH 2025-12-05 05:10:38", "-  -")}
        << false << QStringList{"1|48996|High|Low|20|"} << 0 << "values of module 1 under CoulombWH, Time";
    // Empty fields do not move their neighbours: the states and the second charge stay in place
    // although three columns before or between them hold a dash.
    QTest::newRow("dashes in the middle")
        << QStringList{Described, DashedRow} << false << QStringList{"3|48996|High|Low||51"} << 0
        << "values of module 3 under Curr, Curr.St, CoulombAH";
    // Here Time is one token instead of two, so WH.Coulomb is token 14. It must still be read as
    // 85.
    QTest::newRow("dash in the classic layout's time")
        << QStringList{Header, QString(row("4")).replace("2025-03-16 14:05:33", "-")} << false
        << QStringList{"4|49871|V3|T3|87|85"} << 0 << "values of module 4 under Time";
    // A named header makes the difference to the tab case above: the row is one token short as
    // well, but it is kept, with a notice naming the column.
    QTest::newRow("classic layout without its last column")
        << QStringList{Header, QString(row("5")).replace("  85%", "")} << false
        << QStringList{"5|49871|V3|T3|87|"} << 0 << "values of module 5 under WH.Coulomb";
    QTest::newRow("power slave without the newer columns")
        << QStringList{PowerNew, PowerNewRow, PowerNewSlaveRow} << true
        << QStringList{"1|49124|High|Low|57|", "2|49120|Normal|Normal|58|"} << 0
        << "pwr table lacks values of module 2 under MosTempr, M.T.St, SysAlarm.St";
    // Module 2 is reported because a fitted module comes after it, which makes it a gap in the
    // stack.
    QTest::newRow("absent module between fitted ones")
        << QStringList{Power, PowerRow, AbsentRow, QString(PowerRow).replace(0, 1, "3"),
                       QString(AbsentRow).replace(0, 1, "4")}
        << true << QStringList{"1|49726|High|Low|96|", "3|49726|High|Low|96|"} << 0
        << "pwr table lacks module 2 (absent)";
}

void TestUnitTable::headerShapes()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, power);
    QFETCH(QStringList, readings);
    QFETCH(int, warnings);
    QFETCH(QString, notice);
    // The kind also decides what the notices call the table: "unit table" or "pwr table".
    const UnitTable table = UnitTableParser::parse(lines, power ? TableKind::Power : TableKind::Unit);
    QStringList read;
    for (const ModuleReading& r : table.readings)
        read << QStringList{r.moduleText, r.volt, r.voltState, r.tempState, r.chargeText, r.chargeWhText}.join('|');
    QCOMPARE(read, readings);
    QCOMPARE(table.warnings.size(), warnings);
    // An empty expectation is a check too: it demands that there be no notice at all.
    if (notice.isEmpty()) {
        QCOMPARE(table.notices, QStringList());
    } else {
        QCOMPARE(table.notices.size(), 1);
        QVERIFY2(table.notices[0].contains(notice), qPrintable(table.notices[0]));
    }
}

void TestUnitTable::removeEmptyLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("blank and prompt lines go")
        << QStringList{"", "  ", "\t", "pylon>", "pylon_debug>", " pylon> ", "a", " b "}
        << QStringList{"a", " b "};
    // Blanks before a prompt go with it, while those behind it stay, as in "  $$". Prompts in a
    // row are all cut, so the last line ends up as x.
    QTest::newRow("text glued to a prompt stays without it")
        << QStringList{"  pylon>unit", "pylon>Index  Volt", "pylon_debug>  $$", "pylon>pylon>x"}
        << QStringList{"unit", "Index  Volt", "  $$", "x"};
    // A prompt is recognized in lower case and at the start of the line; anything else is text and
    // stays whole.
    QTest::newRow("prompt in other case stays")
        << QStringList{"Pylon>", "x pylon>"} << QStringList{"Pylon>", "x pylon>"};
    QTest::newRow("control characters count as blank") << QStringList{"\x01\x02", "\r"} << QStringList{};
    QTest::newRow("adjacent blank lines") << QStringList{"", "", "a", "", ""} << QStringList{"a"};
    // QChar::isSpace counts U+00A0 as a space, so a blank test built on it or on trimmed() would
    // drop this line.
    QTest::newRow("non-breaking space is text")
        << QStringList{QString(QChar(0xA0))} << QStringList{QString(QChar(0xA0))};
}

void TestUnitTable::removeEmptyLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, kept);
    // The leading :: is needed because the test slot has the same name and hides the free function
    // inside the class.
    QCOMPARE(::removeEmptyLines(lines), kept);
}


void TestUnitTable::everyColumnIsKeptByName_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TableKind>("kind");
    QTest::addColumn<QStringList>("expected"); // name=text pairs that must be among the columns
    // Tokens of one column are joined by a single blank, however wide the gap was: "20%
    // 10000 mAH" becomes "20% 10000 mAH". The percent sign stays here, whereas chargeText loses
    // it.
    QTest::newRow("described unit table")
        << QStringList{"Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  "
                       "CoulombAH                CoulombWH               Time",
                       "1      48996  0      27000  20000  20000  3230   3288    Idle     Normal   Low      Normal    "
                       "20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38"}
        << TableKind::Unit
        << QStringList{"Index=1", "Curr=0", "Tempr=27000", "Base.St=Idle", "Curr.St=Normal", "Volt.St=Low",
                       "CoulombAH=20% 10000 mAH", "CoulombWH=51% 1234 WH", "Time=2025-12-05 05:10:38"};
    QTest::newRow("newer power table")
        << QStringList{"Power Volt   Curr   Tempr  Tlow   Tlow.Id  Thigh  Thigh.Id Vlow   Vlow.Id  Vhigh  Vhigh.Id "
                       "Base.St  Volt.St  Curr.St  Temp.St  Coulomb  Time                 B.V.St   B.T.St  MosTempr "
                       "M.T.St   SysAlarm.St",
                       "1     49124  -1550  26000  23800  8        24600  0        3274   9        3275   0        "
                       "Dischg   Normal   Normal   Normal   57%      2026-09-11 06:21:27  Normal   Normal  26200    "
                       "Normal   Alarm"}
        << TableKind::Power
        << QStringList{"Curr=-1550", "Tlow.Id=8", "Base.St=Dischg", "Coulomb=57%", "Time=2026-09-11 06:21:27",
                       "B.V.St=Normal", "MosTempr=26200", "SysAlarm.St=Alarm"};
    // A column without a value is still in the list, with an empty text, so the expected pair is
    // its name and an equals sign with nothing behind.
    QTest::newRow("dashes leave their columns empty, the rest in place")
        << QStringList{Described, DashedRow} << TableKind::Unit
        << QStringList{"Curr=", "Tempr=27000", "Curr.St=", "Volt.St=High", "CoulombAH=", "CoulombWH=51% 1234 WH",
                       "Time=2025-12-05 05:10:38"};
    QTest::newRow("a short row's missing columns are empty")
        << QStringList{Described, MixedSlaveRow} << TableKind::Unit
        << QStringList{"Temp.St=Low", "CoulombAH=30% 15000 mAH", "CoulombWH=", "Time="};
}

void TestUnitTable::everyColumnIsKeptByName()
{
    QFETCH(QStringList, lines);
    QFETCH(TableKind, kind);
    QFETCH(QStringList, expected);
    const UnitTable table = UnitTableParser::parse(lines, kind);
    QCOMPARE(table.readings.size(), 1);
    QStringList columns;
    for (const ColumnValue& column : table.readings.first().columns)
        columns << column.name + "=" + column.text;
    // This looks for the listed pairs and does not compare the whole list, so columns left out of
    // the expectation go unchecked.
    for (const QString& pair : expected)
        QVERIFY2(columns.contains(pair), qPrintable(pair + " not in " + columns.join(" | ")));
}

void TestUnitTable::capturedMixedStackReadsEveryValue()
{
    QStringList lines;
    // Lines starting with # are dropped before the text reaches the parser, so the fixture can
    // carry remarks.
    for (const QString& line : QString::fromLatin1(readFile(QVL_FIXTURES "/pwr-mixed.txt")).split('\n')) {
        if (!line.startsWith('#'))
            lines.append(line);
    }
    const UnitTable table = UnitTableParser::parse(::removeEmptyLines(lines), TableKind::Power);
    QStringList read;
    for (const ModuleReading& r : table.readings)
        read << QStringList{r.moduleText, r.volt, r.column("Tempr"), r.column("Time"), r.column("MosTempr"),
                            r.chargeText}
                    .join('|');
    // Module 5 is absent and has no entry. Modules 3 and 4 keep their places with empty texts
    // where the row has no value, so an empty field between two bars is expected there.
    QCOMPARE(read, QStringList({"1|49210|25100|2026-03-02 10:14:07|25400|61",
                                "2|49198|25300|2026-03-02 10:14:07|25600|60",
                                "3|49187|25600|2026-03-02 10:14:06||59", "4|49190||2026-03-02 10:14:06||59",
                                "6|49201|25200|2026-03-02 10:14:07|25500|60",
                                "7|49205|25200|2026-03-02 10:14:07|25500|100"}));
    // Index 5 is module 7, because module 5 was left out. Its charge lacks the percent sign, yet
    // the number must be 100 and not lose its last digit.
    QCOMPARE(table.readings[5].charge, std::optional<double>(100));
    QVERIFY(table.warnings.isEmpty());
    QCOMPARE(table.notices.size(), 1);
    // Lacking values, the absent module and the missing sign must all be in the same notice.
    for (const char* part : {"values of module 3 under MosTempr, M.T.St, SysAlarm.St",
                             "values of module 4 under Tempr, Curr.St, MosTempr", "module 5 (absent)",
                             "the % sign of module 7's charge 100"})
        QVERIFY2(table.notices[0].contains(part), qPrintable(table.notices[0]));
    // Absent slots after the last fitted module are no news.
    QVERIFY(!table.notices[0].contains("module 8"));
}

// No application object is created; nothing tested here needs an event loop or a GUI.
QTEST_APPLESS_MAIN(TestUnitTable)
#include "tst_unittable.moc"
