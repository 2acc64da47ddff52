/*
 * Tests the handling of cell readings apart from any window: keeping the latest table of each
 * module, summarising voltages and temperatures, planning which listing to ask for next, wording
 * values and writing them as CSV. Tables built by cellTable() go into a LastCellSweep, and the
 * summary and the export read from that sweep. Times are passed in as arguments, so the planning
 * tests step through minutes without waiting. Where a test has a _data() function, Qt runs it once
 * for each row given there.
 */
#include "TestFiles.h"
#include "core/cells/CellModuleList.h"
#include "core/cells/CellSummary.h"
#include "core/cells/CellText.h"
#include "core/cells/LastCellSweep.h"
#include "core/console/ConsoleCommands.h"
#include "core/console/CellSweepPlan.h"
#include "core/export/CellCsvExporter.h"
#include "core/export/CsvExporter.h"
#include "core/records/CellTable.h"
#include "core/replies/UnitTableParser.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed moment for readings, so that results do not depend on the clock.
const QDateTime T0(QDate(2026, 12, 16), QTime(12, 0));

// A table of `module` whose cells have these voltages, numbered from 0.
CellTable cellTable(int module, const QList<int>& millivolts, const QList<int>& milliCelsius = {})
{
    CellTable table;
    table.module = module;
    table.hasHeader = true;
    for (qsizetype i = 0; i < millivolts.size(); ++i) {
        CellReading r;
        r.module = module;
        r.cell = int(i);
        r.voltageMv = millivolts[i];
        r.voltageState = QStringLiteral("Normal");
        r.temperatureState = QStringLiteral("Normal");
        // A list shorter than the voltages leaves the remaining cells without a temperature, which
        // is different from a temperature of 0.
        if (i < milliCelsius.size())
            r.temperatureMilliC = milliCelsius[i];
        table.readings.append(r);
    }
    return table;
}

QList<int> filled(int count, int millivolts)
{
    return QList<int>(count, millivolts);
}

// "module:cells" of what the sweep holds, in order.
QStringList contents(const LastCellSweep& sweep)
{
    QStringList held;
    // The order is the sweep's own, so comparing the result also checks how modules() sorts.
    for (const int module : sweep.modules())
        held << QStringLiteral("%1:%2").arg(module).arg(sweep.cells(module).size());
    return held;
}

} // namespace

class TestCells : public QObject
{
    Q_OBJECT
private slots:
    void sweepKeepsTheLastTableOfEachModule_data();
    void sweepKeepsTheLastTableOfEachModule();
    void sweepStaysBounded();
    void moduleSummary_data();
    void moduleSummary();
    void stackSummaryFindsLowestAndHighestCell();
    void planAsksOneListingAPoll_data();
    void planAsksOneListingAPoll();
    void planStopsForAConsoleWithoutCells();
    void presentModulesSkipAbsentRows();
    void valuesReadAsOwnersReadThem();
    void exportWritesHeaderOnceAndQuotes();
};

void TestCells::sweepKeepsTheLastTableOfEachModule_data()
{
    QTest::addColumn<QList<CellTable>>("tables");
    QTest::addColumn<QStringList>("held");
    // How many times changed() is expected, which may be fewer than the tables taken.
    QTest::addColumn<int>("changes");
    const int S = CellReading::WholeString;
    // Module 2 is taken first, yet module 1 is listed first: the order follows the module number,
    // not the arrival.
    QTest::newRow("modules one by one") << QList<CellTable>{cellTable(2, filled(16, 3300)), cellTable(1, filled(15, 3300))}
                                        << QStringList{"1:15", "2:16"} << 2;
    QTest::newRow("a module read again is replaced, not added to")
        << QList<CellTable>{cellTable(1, filled(16, 3300)), cellTable(2, filled(16, 3300)), cellTable(1, filled(4, 3300))}
        << QStringList{"1:4", "2:16"} << 3;
    // Whole-string readings are kept under module 0. They and numbered modules exclude each other,
    // as the next row shows from the other side.
    QTest::newRow("a string replaces every module")
        << QList<CellTable>{cellTable(1, filled(16, 3300)), cellTable(S, filled(60, 3300))} << QStringList{"0:60"} << 2;
    QTest::newRow("a module after a string replaces it")
        << QList<CellTable>{cellTable(S, filled(120, 3300)), cellTable(3, filled(16, 3300))} << QStringList{"3:16"} << 2;
    // The empty table neither removes the 16 cells nor raises changed(), hence one change for two
    // tables.
    QTest::newRow("a table without readings keeps what was read")
        << QList<CellTable>{cellTable(1, filled(16, 3300)), cellTable(1, {})} << QStringList{"1:16"} << 1;
}

void TestCells::sweepKeepsTheLastTableOfEachModule()
{
    QFETCH(QList<CellTable>, tables);
    QFETCH(QStringList, held);
    QFETCH(int, changes);
    LastCellSweep sweep;
    // Must be attached before the first take(), or the early signals would be missed.
    QSignalSpy changed(&sweep, &LastCellSweep::changed);
    for (qsizetype i = 0; i < tables.size(); ++i)
        sweep.take(tables[i], T0.addSecs(i));
    QCOMPARE(contents(sweep), held);
    QCOMPARE(changed.size(), changes);
    int total = 0;
    for (const int module : sweep.modules()) {
        total += int(sweep.cells(module).size());
        for (const CellReading& r : sweep.cells(module))
            QCOMPARE(r.module, module);
    }
    // The count has to agree with what the modules hold, also after a replacement by a shorter
    // table.
    QCOMPARE(sweep.cellCount(), total);
    QCOMPARE(sweep.allCells().size(), total);
}

void TestCells::sweepStaysBounded()
{
    LastCellSweep sweep;
    // A garbled stack naming every module number with long tables.
    for (int module = 1; module <= 99; ++module)
        sweep.take(cellTable(module, filled(100, 3300)), T0);
    QCOMPARE(sweep.cellCount(), LastCellSweep::MaxCells);
    QCOMPARE(sweep.allCells().size(), LastCellSweep::MaxCells);
    QCOMPARE(sweep.droppedCells(), 100);
    // Reading a kept module again frees its own room first.
    sweep.take(cellTable(1, filled(100, 3200)), T0.addSecs(5));
    QCOMPARE(sweep.cellCount(), LastCellSweep::MaxCells);
    // Back to 0 after a table that fits, so the number is not a running total of everything
    // dropped.
    QCOMPARE(sweep.droppedCells(), 0);
    QCOMPARE(sweep.cells(1).first().voltageMv, 3200);
    // The time is kept per module and follows its latest table.
    QCOMPARE(sweep.readAt(1), T0.addSecs(5));
    sweep.clear();
    QVERIFY(sweep.isEmpty());
    QCOMPARE(sweep.cellCount(), 0);
}

void TestCells::moduleSummary_data()
{
    QTest::addColumn<QList<int>>("millivolts");
    QTest::addColumn<QList<int>>("milliCelsius");
    // Four results in one list: lowest, highest and spread in mV, then the number of the weakest
    // cell.
    QTest::addColumn<QList<int>>("lowHighSpreadWeakest");
    QTest::addColumn<double>("mean");
    QTest::addColumn<QList<int>>("temperatures"); // lowest, highest, spread; empty: none
    // A single cell is its own lowest and highest, and here it does count as the weakest, with a
    // spread of 0.
    QTest::newRow("one cell") << QList<int>{3300} << QList<int>{21000} << QList<int>{3300, 3300, 0, 0} << 3300.0
                              << QList<int>{21000, 21000, 0};
    // The sum 13180 over four cells gives 3295. The coldest and the warmest cell are others than
    // the lowest and highest in voltage.
    QTest::newRow("weakest in the middle") << QList<int>{3310, 3290, 3250, 3330} << QList<int>{20000, 22500, 19000, 21000}
                                           << QList<int>{3250, 3330, 80, 2} << 3295.0 << QList<int>{19000, 22500, 3500};
    // Cells 1 and 2 both have 3200 mV; the result is 1. The mean is 9700 / 3.
    QTest::newRow("a tie: the first listed is the weakest")
        << QList<int>{3300, 3200, 3200} << QList<int>{} << QList<int>{3200, 3300, 100, 1} << 3233.333 << QList<int>{};
    // Only cell 0 has a temperature. Counting the missing one as 0 would give a highest of 0 and a
    // spread of 5000 instead.
    QTest::newRow("some temperatures missing") << QList<int>{3300, 3310} << QList<int>{-5000}
                                               << QList<int>{3300, 3310, 10, 0} << 3305.0 << QList<int>{-5000, -5000, 0};
}

void TestCells::moduleSummary()
{
    QFETCH(QList<int>, millivolts);
    QFETCH(QList<int>, milliCelsius);
    QFETCH(QList<int>, lowHighSpreadWeakest);
    QFETCH(double, mean);
    QFETCH(QList<int>, temperatures);
    const auto s = CellSummary::ofModule(4, cellTable(4, millivolts, milliCelsius).readings);
    QVERIFY(s);
    QCOMPARE(s->module, 4);
    QCOMPARE(s->cells, int(millivolts.size()));
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((QList<int>{s->lowestMv, s->highestMv, s->spreadMv, s->weakestCell}), lowHighSpreadWeakest);
    // The tolerance covers means that do not end, such as 3233.333 written for 9700 / 3.
    QVERIFY(qAbs(s->meanMv - mean) < 0.01);
    // Without a temperature all four values are absent, not zero.
    if (temperatures.isEmpty()) {
        QVERIFY(!s->lowestMilliC && !s->highestMilliC && !s->temperatureSpreadMilliC && !s->meanMilliC);
    } else {
        QCOMPARE((QList<int>{*s->lowestMilliC, *s->highestMilliC, *s->temperatureSpreadMilliC}), temperatures);
    }
    // No readings give no summary, so callers have to test the result before using it.
    QVERIFY(!CellSummary::ofModule(4, {}));
}

void TestCells::stackSummaryFindsLowestAndHighestCell()
{
    LastCellSweep sweep;
    // An empty sweep has no lowest cell to point at.
    QVERIFY(!CellSummary::ofSweep(sweep).lowest);
    sweep.take(cellTable(1, {3300, 3310, 3290}), T0);
    sweep.take(cellTable(2, {3320, 3250, 3400, 3400}), T0);
    sweep.take(cellTable(3, {3301}), T0);
    const StackCellSummary stack = CellSummary::ofSweep(sweep);
    QCOMPARE(stack.modules.size(), 3);
    // Index 1 in the list is module 2, whose lowest cell, 3250 mV, happens to be number 1 as well.
    QCOMPARE(stack.modules[1].weakestCell, 1);
    QCOMPARE(stack.lowest, (CellPlace{2, 1, 3250}));
    // Cells 2 and 3 of module 2 share 3400 mV, and the first of them is named.
    QCOMPARE(stack.highest, (CellPlace{2, 2, 3400}));
}

void TestCells::planAsksOneListingAPoll_data()
{
    // Each poll: "time ms" and the listing it asks ("-" for none).
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<int>>("modules");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QList<qint64>>("polls");
    QTest::addColumn<QStringList>("asked");
    const qint64 min = 60 * 1000;
    // An interval of 0 minutes switches the asking off, even when five minutes have passed.
    QTest::newRow("off") << "unit" << QList<int>{} << 0 << QList<qint64>{0, 5 * min} << QStringList{"-", "-"};
    // The interval counts from the last asking: after the one at 5 minutes, the poll at 6 gets
    // nothing and the one at 10 does. The empty module list does not matter for a string.
    QTest::newRow("a string: bat with the first poll, then every interval")
        << "unit" << QList<int>{} << 5 << QList<qint64>{0, 1 * min, 4 * min, 5 * min, 6 * min, 10 * min}
        << QStringList{"bat", "-", "-", "bat", "-", "bat"};
    // Modules given as 3, 1, 2 are asked in rising order. The next sweep is due 5 minutes after
    // the first began, not after its last listing at 2 seconds.
    QTest::newRow("low-voltage modules one a poll, then wait")
        << "pwr" << QList<int>{3, 1, 2} << 5 << QList<qint64>{0, 1000, 2000, 3000, 5 * min, 5 * min + 1000}
        << QStringList{"bat 1", "bat 2", "bat 3", "-", "bat 1", "bat 2"};
    // At 2 minutes the interval of 1 is long over, but module 2 is still owed. Starting again
    // there would leave the higher modules unread whenever polls come slowly.
    QTest::newRow("a sweep longer than the interval goes on to its end")
        << "pwr" << QList<int>{1, 2} << 1 << QList<qint64>{0, 2 * min, 3 * min}
        << QStringList{"bat 1", "bat 2", "bat 1"};
    QTest::newRow("no module listed yet: nothing to ask")
        << "pwr" << QList<int>{} << 5 << QList<qint64>{0} << QStringList{"-"};
}

void TestCells::planAsksOneListingAPoll()
{
    QFETCH(QString, table);
    QFETCH(QList<int>, modules);
    QFETCH(int, minutes);
    QFETCH(QList<qint64>, polls);
    QFETCH(QStringList, asked);
    CellSweepPlan plan;
    plan.setInterval(minutes);
    plan.setModules(modules);
    QStringList got;
    for (const qint64 at : polls) {
        // next() only looks ahead. If it moved the plan on, take() at the same moment would return
        // something else and the comparison below would fail.
        const QString next = plan.next(table, at);
        const QString taken = plan.take(table, at);
        QCOMPARE(taken, next);
        got << (taken.isEmpty() ? QStringLiteral("-") : taken);
    }
    QCOMPARE(got, asked);
}

void TestCells::planStopsForAConsoleWithoutCells()
{
    CellSweepPlan plan;
    plan.setInterval(1);
    plan.setModules({1, 2, 3});
    QCOMPARE(plan.take("pwr", 0), QString("bat 1"));
    // The stack lost module 2 mid-sweep: the next one above the last asked follows.
    plan.setModules({1, 3});
    // The plan goes by the last module number asked, 1, and not by a position in the list, so a
    // shortened list does not make it skip module 3.
    QCOMPARE(plan.take("pwr", 1000), QString("bat 3"));
    plan.giveUp();
    // Ten minutes are well past the interval of 1, so only giveUp() can account for the silence,
    // here and for the other table.
    QCOMPARE(plan.take("pwr", 10 * 60 * 1000), QString());
    QCOMPARE(plan.take("unit", 10 * 60 * 1000), QString());
    QVERIFY(ConsoleCommands::isCellCommand("bat") && ConsoleCommands::isCellCommand("bat 12"));
    // "battery" begins with the same letters, so a plain prefix test would not do.
    QVERIFY(!ConsoleCommands::isCellCommand("battery") && !ConsoleCommands::isCellCommand("unit"));
}

void TestCells::presentModulesSkipAbsentRows()
{
    // Neighbouring literals without a comma join into one line, so this is a header and three
    // rows, listed as modules 2, 1 and 3.
    const QStringList lines{
        "Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  Temp.St  Coulomb  Time    "
        "             B.V.St   B.T.St  MosTempr M.T.St",
        "2     49889  2221   22623  22023  23023  3321   3330   Charge   Normal   Normal   Normal   63%      "
        "2026-12-17 00:10:12  Normal   Normal  23823    Normal",
        "1     49887  -889   25935  25335  26335  3321   3330   Dischg   Normal   Normal   Normal   98%      "
        "2026-12-17 00:10:12  Normal   Normal  27135    Normal",
        "3     -      -      -      -      -      -      -      Absent   -        -        -        -        -        "
        "-        -        -        -        -        "};
    const UnitTable table = UnitTableParser::parse(lines, TableKind::Power);
    // Module 3 reads Absent and is left out; the other two come back in rising order although the
    // rows are not.
    QCOMPARE(CellModuleList::present(table.readings), (QList<int>{1, 2}));
}

void TestCells::valuesReadAsOwnersReadThem()
{
    QCOMPARE(CellText::volts(3264), QString("3.264"));
    // A mean may carry a fraction of a millivolt, and 3295.5 rounds up to 3.296.
    QCOMPARE(CellText::volts(3295.5), QString("3.296"));
    QCOMPARE(CellText::celsius(std::optional<int>(20933)), QString("20.9"));
    // -0.02 degrees rounds to zero and must lose its minus sign.
    QCOMPARE(CellText::celsius(std::optional<int>(-20)), QString("0.0"));
    // A missing value becomes empty text, so it cannot be mistaken for 0.0.
    QCOMPARE(CellText::celsius(std::optional<int>()), QString());
    QCOMPARE(CellText::amperes(std::optional<int>(-1731)), QString("-1.731"));
    QCOMPARE(CellText::fromMean(-12.4), QString("-12 mV"));
    // A plus sign is written for cells above the mean, but not where the rounded value is zero, as
    // with 0.3 below.
    QCOMPARE(CellText::fromMean(7.6), QString("+8 mV"));
    QCOMPARE(CellText::fromMean(0.3), QString("0 mV"));
    QCOMPARE(CellText::module(CellReading::WholeString), QString("String"));
    QCOMPARE(CellText::balancing(true), QString("Yes"));
    QCOMPARE(CellText::balancing(std::nullopt), QString());
}

void TestCells::exportWritesHeaderOnceAndQuotes()
{
    QCOMPARE(CsvExporter::cellsFileName(QDate(2025, 3, 16)), QString("20250316_QVLVavAvurirSC0500A_export_cells.csv"));
    QTemporaryDir dir;
    const QString path = dir.filePath(CsvExporter::cellsFileName(QDate(2025, 3, 16)));
    LastCellSweep sweep;
    CellTable table = cellTable(2, {3310, 3290}, {20000, 21000});
    // Set for cell 1 only, whose rows are the ones compared in full further down.
    table.readings[1].chargePercent = 84;
    table.readings[1].balancing = true;
    sweep.take(table, T0);
    const CsvExporter::Result first = CellCsvExporter::exportTo(path, sweep, "'");
    QVERIFY(first.created);
    // The second export to the same path adds its rows after the first, here with another quote
    // character.
    CellCsvExporter::exportTo(path, sweep, "\"");
    // Line ends are brought to one form, so the checks hold whichever the exporter writes.
    const QStringList lines = QString::fromUtf8(readFile(path)).replace("\r\n", "\n").split("\n");
    // One header and two rows from each export. A line break at the end of the file would add an
    // empty sixth entry.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QString("Time;Module;Cell;Voltage (V);Current (A);Temperature (C);Voltage state;"
                               "Temperature state;Charge;Balancing"));
    QVERIFY2(lines[2].endsWith("';'2';'1';'3.290';'';'21.0';'Normal';'Normal';'84 %';'Yes'"), qPrintable(lines[2]));
    // The same cell from the second export, so only the quotes differ.
    QVERIFY2(lines[4].endsWith("\";\"2\";\"1\";\"3.290\";\"\";\"21.0\";\"Normal\";\"Normal\";\"84 %\";\"Yes\""),
             qPrintable(lines[4]));
    QCOMPARE(lines.filter("Time;Module").size(), 1);
}

// Nothing here needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCells)
#include "tst_cells.moc"
