/*
 * Checks how console replies become health values, from single lines up to the choice of the
 * reply's kind. KeyValueLines splits lines into names and texts, HealthParser turns listings into
 * module, cell and system figures, and ReplyReader picks a kind from the command and its lines.
 * Captured replies from fixture files give the real shapes, and short handwritten lists give the
 * edge cases. The tests share no changing state and need no device or database.
 */
#include "TestFiles.h"
#include "core/console/ConsoleReply.h"
#include "core/console/ConsoleText.h"
#include "core/replies/HealthParser.h"
#include "core/replies/KeyValueLines.h"
#include "core/replies/ReplyReader.h"

#include <QTest>

namespace {

// Hands the lines to ReplyReader as the reply to command. The time is an invalid QDateTime, as the
// tests look at the kind of reading and not at when it was taken.
ReplyReading read(const QString& command, const QStringList& lines)
{
    return ReplyReader::read(ConsoleReply{command, lines, true}, QString(), QDateTime());
}

// The message quotes the bare word 'stat', without the module number that was typed after it.
const QStringList Unknown{"stat 1", "@", "Unknown command 'stat' - try 'help'", "$$"};
} // namespace

class TestHealthParser : public QObject
{
    Q_OBJECT
private slots:
    void keyValueLines_data();
    void keyValueLines();
    void moduleStatsFromTheCapturedShape();
    void cellHealthFromTheCapturedShape();
    void cellHealthRowsWithAStatus();
    void systemHealth();
    void readerPicksTheHealthListings_data();
    void readerPicksTheHealthListings();
};

// Each row gives the lines of a reply and the "name=text" pairs expected from them, in order. An
// empty list means that no line counts as a value.
void TestHealthParser::keyValueLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("values"); // name=text
    // Padding and the dots that trail a name are dropped, but spaces inside it stay: "CYCLE Times
    // ...... : 12" becomes "CYCLE Times=12".
    QTest::newRow("padded names") << QStringList{"Charge Cnt.     :      118", "CYCLE Times ...... : 12"}
                                  << QStringList{"Charge Cnt=118", "CYCLE Times=12"};
    // Without a colon, the number at the end of the line is the value and the text before it is
    // the name.
    QTest::newRow("a number without a colon") << QStringList{"Device address           1"}
                                              << QStringList{"Device address=1"};
    // The echo "stat 1" has the same shape as a name with a number after it, so read() is also
    // given the command and must leave its echo out.
    QTest::newRow("the echo, the marks and the closing line are none")
        << QStringList{"stat 1", "@", "Command completed successfully", "$$"} << QStringList{};
    // The split is at the first colon, and the later ones stay in the value.
    QTest::newRow("a value with a colon of its own") << QStringList{"Time : 2026-03-02 10:14:07"}
                                                     << QStringList{"Time=2026-03-02 10:14:07"};
    // A colon alone does not make a pair: splitting here would give a value named "10".
    QTest::newRow("a line that begins with a time") << QStringList{"10:14 restart"} << QStringList{};
    // A name with nothing after the colon is kept with an empty text, not dropped.
    QTest::newRow("empty value") << QStringList{"Barcode :"} << QStringList{"Barcode="};
}

void TestHealthParser::keyValueLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, values);
    QStringList read;
    for (const ColumnValue& value : KeyValueLines::read(lines, "stat 1"))
        read << value.name + "=" + value.text;
    QCOMPARE(read, values);
}

// The module number is passed in by the caller, 1 here. Figures that have a field of their own are
// checked as numbers, the rest as text looked up by name.
void TestHealthParser::moduleStatsFromTheCapturedShape()
{
    const ModuleStats stats = HealthParser::moduleStats(consoleFixture("stat-module.txt"), 1);
    QCOMPARE(stats.module, 1);
    // The cycles are a value of their own in the listing: neither the charge count, 118, nor the
    // discharge count, 377, nor their sum.
    QCOMPARE(stats.cycles, std::optional<int>(231));
    QCOMPARE(stats.healthPercent, std::optional<double>(97));
    // The values keep the order of the listing, so the first and last names below also show that
    // nothing was lost at either end.
    QCOMPARE(stats.values.size(), 40);
    QCOMPARE(stats.values.first().name, QString("Device address"));
    QCOMPARE(stats.value("Charge Cnt"), QString("118"));
    QCOMPARE(stats.value("Discharge Cnt"), QString("377"));
    QCOMPARE(stats.value("SC Times"), QString("1"));
    QCOMPARE(stats.value("Pwr Coulomb"), QString("184220311"));
    QCOMPARE(stats.values.last().name, QString("Dsg Cap"));
}

void TestHealthParser::cellHealthFromTheCapturedShape()
{
    const CellHealthTable table = HealthParser::cellHealth(consoleFixture("soh-module.txt"), 2);
    QCOMPARE(table.module, 2);
    QCOMPARE(table.cells.size(), 16);
    // The count is kept as text with its leading zeros, and the status is empty because this shape
    // has none. Cells are numbered from 0, so sixteen of them end at 15.
    QCOMPARE(table.cells.first(), (CellHealth{0, 3352, "00000000", ""}));
    QCOMPARE(table.cells.last(), (CellHealth{15, 3288, "00000003", ""}));
}

// Covers a table with a status column and incomplete rows. Lines up to the header are passed over,
// and a line that does not begin with a number is skipped without ending the table, so three cells
// come from the six lines.
void TestHealthParser::cellHealthRowsWithAStatus()
{
    const CellHealthTable table = HealthParser::cellHealth(
        {"Power   3", "Battery    Voltage    SOHCount   SOHStatus", "0          3361       0          Normal",
         "1          -          2          Alarm", "x not a row", "2"},
        3);
    QCOMPARE(table.cells.size(), 3);
    QCOMPARE(table.cells[0], (CellHealth{0, 3361, "0", "Normal"}));
    // A "-" means that no voltage was given, which must not turn into 0 mV.
    QCOMPARE(table.cells[1], (CellHealth{1, std::nullopt, "2", "Alarm"}));
    // A row with nothing but its cell number still counts as a cell, with its other fields empty.
    QCOMPARE(table.cells[2], (CellHealth{2, std::nullopt, "", ""}));
    // Rows before the header are none.
    QCOMPARE(HealthParser::cellHealth({"0 3361 0 Normal"}, 3).cells.size(), 0);
}

// The state is a sentence of the listing, while charge and health are numbers. The full list keeps
// each text as printed, with its unit, such as "-13472 mA".
void TestHealthParser::systemHealth()
{
    const SystemHealth health = HealthParser::systemHealth(consoleFixture("pwrsys.txt"));
    QCOMPARE(health.state, QString("System is discharging"));
    QCOMPARE(health.chargePercent, std::optional<double>(57));
    QCOMPARE(health.healthPercent, std::optional<double>(98));
    QCOMPARE(health.values.size(), 12);
    QCOMPARE(health.values[4].name, QString("System Curr"));
    QCOMPARE(health.values[4].text, QString("-13472 mA"));
    // "n/a" is no number, so the charge stays unset instead of becoming 0, and a listing without a
    // health line leaves the health unset.
    const SystemHealth none = HealthParser::systemHealth({"pwrsys", "@", "System SOC : n/a", "$$"});
    QVERIFY(none.state.isEmpty());
    QCOMPARE(none.chargePercent, std::nullopt);
    QCOMPARE(none.healthPercent, std::nullopt);
}

void TestHealthParser::readerPicksTheHealthListings_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("answered");
    QTest::newRow("stat N") << "stat 1" << consoleFixture("stat-module.txt") << "stats" << true;
    QTest::newRow("soh N") << "soh 2" << consoleFixture("soh-module.txt") << "cells" << true;
    QTest::newRow("pwrsys") << "pwrsys" << consoleFixture("pwrsys.txt") << "system" << true;
    // The same lines as for "stat 1" give another kind here: the module number in the command
    // decides, not the content.
    QTest::newRow("stat of the stack stays as it was") << "stat" << consoleFixture("stat-module.txt") << "stack" << true;
    // A refused command has a kind of its own and does not count as answered.
    QTest::newRow("stat N unknown") << "stat 1" << Unknown << "unknown" << false;
    QTest::newRow("soh N unknown") << "soh 1"
                                   << QStringList{"soh 1", "@", "Unknown command 'soh' - try 'help'", "$$"}
                                   << "unknown" << false;
    QTest::newRow("pwrsys unknown") << "pwrsys"
                                    << QStringList{"pwrsys", "@", "Unknown command 'pwrsys' - try 'help'", "$$"}
                                    << "unknown" << false;
    // The number must be in range before the reply is read as a listing, however well its lines
    // would parse.
    QTest::newRow("a module number out of range is no listing") << "stat 100" << consoleFixture("stat-module.txt")
                                                                << "none" << false;
}

void TestHealthParser::readerPicksTheHealthListings()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    QFETCH(QString, kind);
    QFETCH(bool, answered);
    const ReplyReading reading = read(command, lines);
    // get() gives null for a kind the reading does not hold, so the chain ends at the name of the
    // kind found, or at "none".
    const QString got = reading.get<ModuleStats>()       ? "stats"
                        : reading.get<CellHealthTable>() ? "cells"
                        : reading.get<SystemHealth>()    ? "system"
                        : reading.get<StatValues>()      ? "stack"
                        : reading.get<CommandUnknown>()  ? "unknown"
                                                         : "none";
    QCOMPARE(got, kind);
    QCOMPARE(reading.answered, answered);
    // The module comes from the command: section(' ', 1) of "stat 1" is "1".
    if (const auto* stats = reading.get<ModuleStats>())
        QCOMPARE(stats->module, command.section(' ', 1).toInt());
}

// Parsing needs no event loop, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestHealthParser)
#include "tst_healthparser.moc"
