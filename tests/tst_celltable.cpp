/*
 * Checks how the text a battery console sends for "bat" and "bat N" becomes a CellTable. The
 * earlier tests parse replies written out by hand from the header and row constants, either
 * wrapped by reply() or passed bare to CellTableParser::parse(). The last two start a simulator,
 * send the command through a ConsoleSession and parse the reply it hands back. The rows name only
 * cells, so the module number is given to the parser from outside; moduleOf() derives it from the
 * command. cellsOf() and describe() turn a result into something to compare or print.
 */
#include "SimulatorProcess.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/replies/CellTableParser.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Its length counts too: the blanks that wipe it out are made just as wide.
const QString Pager = "Press [Enter] to be continued,other key to exit";

// High-voltage "bat": Key: value lines, then the table; AH and WH a
// percentage and a figure, Bal N or Y.
const QStringList HvProperties = {"Time: 2025-12-05 05:11:10", "A.Tempr: 20933", "C.Curr : 25000   mA",
                                  "D.Curr : -25000  mA",       "B.State: Idle",  "BalVolt: 3360"};
// Nine names stand over eleven values, since AH and WH each cover a percentage and a figure. Their
// units, mAH and mWH, are found only here, in the parentheses.
const QString HvHeader = "Bat  Volt Curr    Tempr   V.State T.State AH(mAH)       WH(mWH)            Bal";
const QString HvRow0 = "0    3264 0       20000   Normal  Normal   59%    29465  58%        92932   N";
const QString HvRow6 = "6    3236 0       20000   Normal  Normal   21%    10500  17%        27200   N";

// The earlier high-voltage firmware: no WH column.
const QString EarlyHeader = "Bat  Volt Curr    Tempr   V.State T.State AH(mAH)       Bal";

// Low-voltage "bat N": two-word column names, Coulomb with its unit, rows
// ending in CR CR LF (a CR may be left when the caller did not clean them).
const QString LvHeader = "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  "
                         "Coulomb";
// Coulomb covers three values here, and the unit stands in the row instead of the header.
const QString LvRow0 = "0        3379     4076     14000    Charge       Normal       Normal       Normal        "
                       "89%      42586 mAH";
const QString LvRow10 = "10       3380     4076     13000    Charge       Normal       Normal       Normal        "
                        "89%      42586 mAH";

// A newer low-voltage firmware: SOC and BAL columns.
const QString LvNewHeader = "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  "
                            "Temp. State  SOC      Coulomb      BAL";
// The percentage and the figure that share Coulomb in the table above stand in two columns here,
// yet must land in the same two fields of CellReading.
const QString LvNewRow = "3        3391     -1473    22000    Dischg       Normal       Normal       Normal       "
                         "80%      79881 mAH    Y";

QString hvRow(int cell, int volt = 3264)
{
    // The width -4 pads the cell number on the right, so hvRow(0) equals HvRow0. The literal
    // percent signs are followed by a blank, so arg() does not take them for markers.
    return QString("%1 %2 0       20000   Normal  Normal   59%    29465  58%        92932   N")
        .arg(cell, -4)
        .arg(volt);
}

QString earlyRow(int cell, int volt = 3264)
{
    return QString("%1 %2 -144    19000   Normal  Normal   68%    33811  N").arg(cell, -4).arg(volt);
}

// The reply as the session hands it on: echo to terminator.
QStringList reply(const QString& command, const QStringList& body)
{
    return QStringList{command, "@"} + body + QStringList{"Command completed successfully", "$$"};
}

QString describe(const CellReading& r)
{
    // Takes an optional of any number type. A missing value prints "-", so it cannot be mistaken
    // for 0.
    const auto opt = [](const auto& v) { return v ? QString::number(*v) : QString("-"); };
    QStringList extras;
    for (const auto& [name, text] : r.extras)
        extras << name + "=" + text;
    // Markers are filled in rising order: %1 to %3 one at a time, %4 to %11 in one call, %12 to
    // %17 in the last. A new field needs its marker and its argument at the same place in that
    // order.
    return QString("module %1 cell %2: %3 mV %4 mA %5 m°C V:%6 T:%7 C:%8 B:%9 charge %10% %11 %12 energy %13% "
                   "%14 %15 bal %16 extras {%17}")
        .arg(r.module)
        .arg(r.cell)
        .arg(r.voltageMv)
        .arg(opt(r.currentMa), opt(r.temperatureMilliC), r.voltageState, r.temperatureState, r.currentState,
             r.baseState, opt(r.chargePercent), opt(r.chargeFigure))
        .arg(r.chargeUnit, opt(r.energyPercent), opt(r.energyFigure), r.energyUnit,
             r.balancing ? QString(*r.balancing ? "Y" : "N") : QString("?"), extras.join(", "));
}

CellReading hvReading0()
{
    CellReading r;
    // What HvRow0 must give. The module keeps its default, and baseState and currentState stay
    // empty because the high-voltage table has no such columns.
    r.cell = 0;
    r.voltageMv = 3264;
    r.currentMa = 0;
    r.temperatureMilliC = 20000;
    r.voltageState = "Normal";
    r.temperatureState = "Normal";
    r.chargePercent = 59;
    r.chargeFigure = 29465;
    r.chargeUnit = "mAH";
    r.energyPercent = 58;
    r.energyFigure = 92932;
    r.energyUnit = "mWH";
    // False means the table said N. Without a Bal column the value stays unset, as in
    // lvReading0().
    r.balancing = false;
    return r;
}

CellReading lvReading0(int module)
{
    CellReading r;
    r.module = module;
    r.cell = 0;
    r.voltageMv = 3379;
    r.currentMa = 4076;
    r.temperatureMilliC = 14000;
    r.baseState = "Charge";
    r.voltageState = "Normal";
    r.currentState = "Normal";
    r.temperatureState = "Normal";
    r.chargePercent = 89;
    r.chargeFigure = 42586;
    r.chargeUnit = "mAH";
    return r;
}

QList<int> cellsOf(const CellTable& table)
{
    QList<int> cells;
    for (const CellReading& r : table.readings)
        cells << r.cell;
    return cells;
}

// A session over the serial line of a running simulator.
struct OnSimulator
{
    // The order of these members matters: the session is built on the port and the spy on the
    // session, and they are destroyed in reverse.
    ComPort port;
    ConsoleSession session{port};
    QSignalSpy replies{&session, &ConsoleSession::replyReceived};

    explicit OnSimulator(const SimulatorProcess& sim)
    {
        ComPortSettings settings = port.settings();
        settings.port = sim.devicePath();
        port.setSettings(settings);
        port.open();
    }

    CellTable ask(const QString& command)
    {
        // Counted before sending, so that a reply arriving during send() is still seen as new.
        const qsizetype before = replies.count();
        session.send(command);
        // Events are still handled while waiting. After 10 s an empty table comes back, and the
        // caller's check of the cells fails.
        if (!QTest::qWaitFor([&] { return replies.count() > before; }, 10000))
            return {};
        const ConsoleReply answer = replies.last().at(0).value<ConsoleReply>();
        // The module comes from the command named in the reply, not from the one asked; -1 stands
        // for a reply to something that is no cell command.
        return CellTableParser::parse(answer.lines, CellTableParser::moduleOf(answer.command).value_or(-1));
    }
};

} // namespace

// Lets a test column carry a CellReading. It has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CellReading)

class TestCellTable : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryShape_data();
    void readsEveryShape();
    void propertiesAboveTheHeaderAreKept();
    void twoWordColumnNamesAreOneColumn();
    void laterAndUnknownColumnsAreReadByName();
    void garbledRowsAreSkippedAndSaidOnce();
    void valuesOutOfRangeAreNoReadings_data();
    void valuesOutOfRangeAreNoReadings();
    void pagedListingIsOneTable_data();
    void pagedListingIsOneTable();
    void rowsCountOnlyAfterTheHeader();
    void emptyTableListsNoCells();
    void unknownCommandIsNoTableAndNoWarning();
    void replyWithoutTableSaysWhatCame();
    void moduleOfCommand_data();
    void moduleOfCommand();
    void simulatorCellTablesParse_data();
    void simulatorCellTablesParse();
    void simulatorCellFaultsShow();
};

void TestCellTable::readsEveryShape_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("module");
    QTest::addColumn<QList<int>>("cells");
    QTest::addColumn<CellReading>("first");

    QTest::newRow("high voltage") << reply("bat", HvProperties + QStringList{HvHeader, HvRow0, HvRow6}) << 0
                                  << QList<int>{0, 6} << hvReading0();

    // Row 0 of the other high-voltage table with the values of earlyRow(). The energy fields are
    // reset, not set to 0: no column means no value.
    CellReading early = hvReading0();
    early.currentMa = -144;
    early.temperatureMilliC = 19000;
    early.chargePercent = 68;
    early.chargeFigure = 33811;
    early.energyPercent.reset();
    early.energyFigure.reset();
    early.energyUnit.clear();
    QTest::newRow("earlier high voltage, no WH")
        << reply("bat", {"Time: 2025-12-05 05:11:10", EarlyHeader, earlyRow(0), earlyRow(1)}) << 0
        << QList<int>{0, 1} << early;

    // The row ends in the unit, so a CR left in place would make it "mAH\r", which is not the
    // expected unit.
    QTest::newRow("low voltage, rows ending in CR")
        << reply("bat 2", {LvHeader, LvRow0 + "\r", LvRow10 + "\r\r"}) << 2 << QList<int>{0, 10} << lvReading0(2);

    CellReading later = lvReading0(5);
    later.cell = 3;
    later.voltageMv = 3391;
    later.currentMa = -1473;
    later.temperatureMilliC = 22000;
    later.baseState = "Dischg";
    later.chargePercent = 80;
    later.chargeFigure = 79881;
    later.balancing = true;
    QTest::newRow("low voltage with SOC and BAL")
        << reply("bat 5", {LvNewHeader, LvNewRow}) << 5 << QList<int>{3} << later;

    CellReading glued = hvReading0();
    // No echo and no "@" here: the header has to be found behind the prompt. Putting a tab for
    // every four blanks leaves mixed gaps, such as one tab and 3 blanks where there were 7.
    QTest::newRow("prompt glued to the header, tabs between values")
        << QStringList{"pylon>" + HvHeader, QString(HvRow0).replace("    ", "\t"), "$$"} << 0 << QList<int>{0}
        << glued;
}

void TestCellTable::readsEveryShape()
{
    QFETCH(QStringList, lines);
    QFETCH(int, module);
    QFETCH(QList<int>, cells);
    QFETCH(CellReading, first);
    const CellTable table = CellTableParser::parse(lines, module);
    QVERIFY2(table.warnings.isEmpty(), qPrintable(table.warnings.join('\n')));
    QVERIFY(table.hasHeader);
    QCOMPARE(table.module, module);
    QCOMPARE(cellsOf(table), cells);
    // Reached only when the cells matched, so there is a first reading. describe() prints both
    // sides, where a bare comparison would say only that they differ.
    QVERIFY2(table.readings.first() == first,
             qPrintable(describe(table.readings.first()) + "\nexpected\n" + describe(first)));
    for (const CellReading& r : table.readings)
        QCOMPARE(r.module, module);
}

void TestCellTable::propertiesAboveTheHeaderAreKept()
{
    const CellTable table = CellTableParser::parse(reply("bat", HvProperties + QStringList{HvHeader, HvRow0}));
    // Only the first colon parts name from value, or the time would be cut at the hour. Blanks
    // around the name go, and runs inside the value shrink to one: "25000   mA" becomes "25000
    // mA".
    const QList<QPair<QString, QString>> expected = {{"Time", "2025-12-05 05:11:10"},
                                                     {"A.Tempr", "20933"},
                                                     {"C.Curr", "25000 mA"},
                                                     {"D.Curr", "-25000 mA"},
                                                     {"B.State", "Idle"},
                                                     {"BalVolt", "3360"}};
    QCOMPARE(table.properties, expected);
    QCOMPARE(table.readings.size(), 1);
}

void TestCellTable::twoWordColumnNamesAreOneColumn()
{
    const CellTable lv = CellTableParser::parse({LvHeader, LvRow0}, 1);
    // The width of a gap cannot decide alone: a single blank stands inside "Base State" here, but
    // in HvHeader a single blank separates Volt from Curr.
    QCOMPARE(lv.columns, QStringList({"Battery", "Volt", "Curr", "Tempr", "Base State", "Volt. State",
                                      "Curr. State", "Temp. State", "Coulomb"}));
    const CellTable hv = CellTableParser::parse({HvHeader, HvRow0});
    QCOMPARE(hv.columns,
             QStringList({"Bat", "Volt", "Curr", "Tempr", "V.State", "T.State", "AH(mAH)", "WH(mWH)", "Bal"}));
}

void TestCellTable::laterAndUnknownColumnsAreReadByName()
{
    // Columns moved about and two the reader does not know, one of them a
    // percentage with its figure: kept by name, the known ones still read.
    const QString header = "Battery  Tempr  Volt  Cap            Volt. State  MosTempr  BAL  Temp. State  SOC  Curr";
    // Ten columns, twelve words: Cap takes three of them, so pairing words with columns one by one
    // would shift everything to its right.
    const QString row = "4        21000  3333  97%  48000 mAH  Normal       27100     N    Low          96%  -12";
    const CellTable table = CellTableParser::parse({header, row}, 1);
    QVERIFY2(table.warnings.isEmpty(), qPrintable(table.warnings.join('\n')));
    QCOMPARE(table.readings.size(), 1);
    const CellReading& r = table.readings.first();
    QCOMPARE(r.cell, 4);
    QCOMPARE(r.voltageMv, 3333);
    QCOMPARE(r.temperatureMilliC, std::optional<int>(21000));
    QCOMPARE(r.currentMa, std::optional<int>(-12));
    QCOMPARE(r.voltageState, QString("Normal"));
    QCOMPARE(r.temperatureState, QString("Low"));
    QCOMPARE(r.chargePercent, std::optional<int>(96));
    QCOMPARE(r.balancing, std::optional<bool>(false));
    const QList<QPair<QString, QString>> extras = {{"Cap", "97% 48000 mAH"}, {"MosTempr", "27100"}};
    QCOMPARE(r.extras, extras);
    // The 48000 belongs to Cap and must not pass for the charge figure; SOC gives a percentage and
    // nothing more.
    QVERIFY(!r.chargeFigure);
    QVERIFY(!r.energyPercent);
}

void TestCellTable::garbledRowsAreSkippedAndSaidOnce()
{
    // As the capture of the earlier firmware: bytes dropped and interleaved
    // from one row on; later rows come through whole again.
    QStringList body{EarlyHeader};
    for (int cell = 0; cell < 40; ++cell)
        body << earlyRow(cell);
    // Five rows to be refused. The one numbered 5 has whole values within range, and only its
    // number, read long before, gives it away.
    body << "40   3265 -144    19 41   3266 -144  19000   Normal  Normal   68%    33811  N"
         << "42   32Normal  Normal   68%    33811  N"
         << "   -144    19000   Normal  Normal   68%    33811  N"
         << "43   3266 -144    19000   NorNormal   68%    33811  N 44 3266"
         << "5    3266 -144    19000   Normal  Normal   68%    33811  N" // a number that belongs to another row
         << earlyRow(45) << earlyRow(46);
    const CellTable table = CellTableParser::parse(reply("bat", body));
    QList<int> expected;
    for (int cell = 0; cell < 40; ++cell)
        expected << cell;
    // The missing 40 to 44 do not end the table; reading goes on with the next whole row.
    expected << 45 << 46;
    QCOMPARE(cellsOf(table), expected);
    QCOMPARE(table.unreadableRows, 5);
    QCOMPARE(table.outOfRangeRows, 0);
    QCOMPARE(table.warnings.size(), 1);
    QVERIFY2(table.warnings[0].contains("5 rows that could not be read"), qPrintable(table.warnings[0]));
    // The first refused row is quoted as the sample, its runs of blanks shrunk to one.
    QVERIFY2(table.warnings[0].contains("\"40 3265 -144 19 41"), qPrintable(table.warnings[0]));
}

void TestCellTable::valuesOutOfRangeAreNoReadings_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("kept");
    // Both limits belong to the range: 1000 and 5000 are kept, 999 and 5001 are not.
    QTest::newRow("1000 mV") << hvRow(1, 1000) << true;
    QTest::newRow("5000 mV") << hvRow(1, 5000) << true;
    QTest::newRow("999 mV") << hvRow(1, 999) << false;
    QTest::newRow("5001 mV") << hvRow(1, 5001) << false;
    QTest::newRow("0 mV") << hvRow(1, 0) << false;
    // -3264 reads as a number, so the row counts as out of range and not as unreadable.
    QTest::newRow("negative voltage") << hvRow(1, -3264) << false;
    QTest::newRow("200 degrees") << QString(hvRow(1)).replace("20000", "200000") << false;
    QTest::newRow("charge over 100 %") << QString(hvRow(1)).replace("59%", "159%") << false;
}

void TestCellTable::valuesOutOfRangeAreNoReadings()
{
    QFETCH(QString, row);
    QFETCH(bool, kept);
    // The row under test sits between two good ones, which must come through whatever happens to
    // it.
    const CellTable table = CellTableParser::parse({HvHeader, hvRow(0), row, hvRow(2)});
    QCOMPARE(cellsOf(table), kept ? QList<int>({0, 1, 2}) : QList<int>({0, 2}));
    QCOMPARE(table.outOfRangeRows, kept ? 0 : 1);
    QCOMPARE(table.warnings.size(), kept ? 0 : 1);
    if (!kept) {
        QVERIFY2(table.warnings[0].contains("1 row with values out of range for a cell"),
                 qPrintable(table.warnings[0]));
    }
}

void TestCellTable::pagedListingIsOneTable_data()
{
    QTest::addColumn<QStringList>("lines");
    QStringList page1{HvHeader};
    QStringList page2;
    for (int cell = 0; cell < 3; ++cell)
        page1 << hvRow(cell);
    for (int cell = 3; cell < 6; ++cell)
        page2 << hvRow(cell);
    const QString blanks(Pager.size(), ' ');
    QTest::newRow("joined by the session") << reply("bat", page1 + page2);
    QTest::newRow("pager line and its wipe-out")
        << reply("bat", page1 + QStringList{Pager, blanks, ""} + page2);
    // Cell 3 follows the pager text and its blanks within one line. mid(1) then leaves it out of
    // the second page, or it would be listed twice.
    QTest::newRow("pager line glued to the next row")
        << reply("bat", page1 + QStringList{Pager + "\r" + blanks + "\r" + page2.first()} + page2.mid(1));
    // The second header must be neither a row nor a fresh start that loses cells 0 to 2.
    QTest::newRow("header on every page") << reply("bat", page1 + QStringList{Pager, HvHeader} + page2);
}

void TestCellTable::pagedListingIsOneTable()
{
    QFETCH(QStringList, lines);
    const CellTable table = CellTableParser::parse(lines);
    QVERIFY2(table.warnings.isEmpty(), qPrintable(table.warnings.join('\n')));
    QCOMPARE(cellsOf(table), QList<int>({0, 1, 2, 3, 4, 5}));
}

void TestCellTable::rowsCountOnlyAfterTheHeader()
{
    // The echo, a stray row above the header and a line naming "Bat" without
    // columns are no cells.
    const CellTable table = CellTableParser::parse({"bat", "@", hvRow(9), "Bat", HvHeader, hvRow(1)});
    // hvRow(9) is a whole, valid row, so only its place above the header keeps it out.
    QCOMPARE(cellsOf(table), QList<int>({1}));
    QVERIFY(table.warnings.isEmpty());
}

void TestCellTable::emptyTableListsNoCells()
{
    const CellTable table = CellTableParser::parse(reply("bat 4", {LvHeader}), 4);
    // A header without rows is still a table, and its warning differs from the one for a reply
    // with no header at all.
    QVERIFY(table.hasHeader);
    QVERIFY(table.readings.isEmpty());
    QCOMPARE(table.warnings, QStringList({"Cell table of module 4 lists no cells"}));
}

void TestCellTable::unknownCommandIsNoTableAndNoWarning()
{
    const CellTable table =
        CellTableParser::parse({"bat", "@", "Unknown command 'bat' - try 'help'", "$$"}, CellReading::WholeString);
    // The flag carries the news by itself: unlike other replies without a table, this one adds no
    // warning.
    QVERIFY(table.commandUnknown);
    QVERIFY(!table.hasHeader);
    QVERIFY(table.readings.isEmpty());
    QVERIFY(table.warnings.isEmpty());
}

void TestCellTable::replyWithoutTableSaysWhatCame()
{
    const CellTable table = CellTableParser::parse({"bat 17", "@", "Invalid battery number 17", "$$"}, 17);
    QVERIFY(!table.commandUnknown);
    // Only the line that says something is quoted; the echo, the "@" and the "$$" are left out.
    QCOMPARE(table.warnings, QStringList({"The reply holds no cell table: \"Invalid battery number 17\""}));
    QCOMPARE(CellTableParser::parse({}).warnings, QStringList({"The reply holds no cell table"}));
}

void TestCellTable::moduleOfCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("module"); // -1: not a cell command
    QTest::newRow("bat") << "bat" << CellReading::WholeString;
    QTest::newRow("bat 1") << "bat 1" << 1;
    QTest::newRow("bat 16, blanks") << " bat  16 " << 16;
    QTest::newRow("bat 99") << "bat 99" << 99;
    // 0 is the number of WholeString, so accepting "bat 0" would make it pass for the listing of
    // the whole string.
    QTest::newRow("bat 0") << "bat 0" << -1;
    QTest::newRow("bat 100") << "bat 100" << -1;
    QTest::newRow("bat 01") << "bat 01" << -1;
    QTest::newRow("bat x") << "bat x" << -1;
    QTest::newRow("bat 1 2") << "bat 1 2" << -1;
    QTest::newRow("Bat") << "Bat" << -1;
    QTest::newRow("batt") << "batt" << -1;
    QTest::newRow("unit") << "unit" << -1;
}

void TestCellTable::moduleOfCommand()
{
    QFETCH(QString, command);
    QFETCH(int, module);
    QCOMPARE(CellTableParser::moduleOf(command).value_or(-1), module);
}

void TestCellTable::simulatorCellTablesParse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("energy");
    QTest::newRow("high voltage, paged, a balancing cell on page two")
        << QStringList{"--cell-fault", "balance:0:40"} << "bat" << 60 << true;
    QTest::newRow("high voltage, 120 cells") << QStringList{"--cells", "120"} << "bat" << 120 << true;
    QTest::newRow("earlier high voltage") << QStringList{"--firmware", "hv-early"} << "bat" << 60 << false;
    QTest::newRow("low voltage") << QStringList{"--firmware", "lv"} << "bat 1" << 15 << false;
    QTest::newRow("later low voltage, 16 cells, mixed line ends")
        << QStringList{"--firmware", "lv-ids", "--cells", "16", "--line-ends", "mixed"} << "bat 2" << 16 << false;
}

void TestCellTable::simulatorCellTablesParse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(int, cells);
    QFETCH(bool, energy);
    // Declared before the connection and so destroyed after it: the simulator outlives the port
    // opened on it.
    SimulatorProcess sim(arguments);
    OnSimulator on(sim);
    const CellTable table = on.ask(command);
    QVERIFY2(table.warnings.isEmpty(), qPrintable(table.warnings.join('\n')));
    QList<int> expected;
    for (int cell = 0; cell < cells; ++cell)
        expected << cell;
    QCOMPARE(cellsOf(table), expected);
    // Holds because each command in the rows is a cell command; any other would give an empty
    // optional here.
    const int module = *CellTableParser::moduleOf(command);
    const bool string = module == CellReading::WholeString;
    // Only the listing of the whole string has property lines above its header, just as only the
    // module tables have the Base State column checked below.
    QCOMPARE(table.properties.isEmpty(), !string);
    for (const CellReading& r : table.readings) {
        QCOMPARE(r.module, module);
        QCOMPARE(r.voltageState, QString("Normal"));
        QVERIFY(r.chargePercent && r.chargeFigure && r.currentMa && r.temperatureMilliC);
        QCOMPARE(r.energyPercent.has_value(), energy);
        QCOMPARE(r.baseState.isEmpty(), string);
        QVERIFY(r.extras.isEmpty());
    }
    if (arguments.contains("balance:0:40")) {
        // Index and cell number agree because cellsOf() was matched with 0, 1, 2 and so on above.
        // The neighbour shows that the mark stays on one cell.
        QCOMPARE(table.readings[40].balancing, std::optional<bool>(true));
        QCOMPARE(table.readings[39].balancing, std::optional<bool>(false));
    }
}

void TestCellTable::simulatorCellFaultsShow()
{
    SimulatorProcess sim({"--firmware", "lv-ids", "--units", "2", "--cell-fault", "sink:1:3:40", "--cell-fault",
                          "balance:1:5", "--cell-fault", "state:1:7"});
    OnSimulator on(sim);
    // Asked twice because the sinking cell shows only between two replies: cell 3 must have fallen
    // by more than 30 mV.
    const CellTable first = on.ask("bat 1");
    const CellTable second = on.ask("bat 1");
    QCOMPARE(first.readings.size(), 15);
    QCOMPARE(second.readings.size(), 15);
    QVERIFY2(second.readings[3].voltageMv < first.readings[3].voltageMv - 30,
             qPrintable(QString("%1 then %2 mV").arg(first.readings[3].voltageMv).arg(second.readings[3].voltageMv)));
    // Goes over the whole module, so the faults on cells 5 and 7 must leave the others as they
    // were.
    for (const CellReading& r : second.readings) {
        QCOMPARE(r.balancing, std::optional<bool>(r.cell == 5));
        QCOMPARE(r.voltageState, QString(r.cell == 7 ? "Low" : "Normal"));
    }
    // Module 2 has none of them; module 3 is not there.
    const CellTable other = on.ask("bat 2");
    QCOMPARE(other.readings.size(), 15);
    QCOMPARE(other.readings[5].balancing, std::optional<bool>(false));
    const CellTable absent = on.ask("bat 3");
    QVERIFY(absent.readings.isEmpty());
    QCOMPARE(absent.warnings, QStringList({"The reply holds no cell table: \"Invalid battery number 3\""}));
}

// Creates the application object that the waiting in ask() relies on.
QTEST_MAIN(TestCellTable)
#include "tst_celltable.moc"
