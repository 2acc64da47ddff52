/*
 * Feeds sample console replies to ReplyReader and checks the readings that come out. One helper
 * wraps a command and its lines in a ConsoleReply with a fixed stack name and read time, and
 * another reduces the reading to the kind of content it holds, so that a table of replies can be
 * compared by one value. Further tests pin the number rule of ChargePercent::parse, the figures
 * taken from a single module row, and that equal replies give equal readings.
 */
#include "core/console/ConsoleReply.h"
#include "core/records/ChargePercent.h"
#include "core/replies/ReplyReader.h"

#include <QTest>

namespace {
// Here Curr.St stands before Volt.St; the pwr table further down has them the other way round and
// no WH.Coulomb.
const QString Header = "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
                       "Temp.St  Coulomb  Time                 WH.Coulomb";
// The Time value holds a blank itself, so splitting the row at single blanks would push 85% out of
// its WH.Coulomb column.
const QString Row = "3      49871  -1200  23050  22400  23400  3320   3330   Dischg   Normal   Normal   Normal   "
                    "97.5%    2025-03-16 14:05:33  85%";
// Differs from the time inside Row, so a check against it shows which of the two a module took.
const QDateTime ReadAt(QDate(2026, 5, 1), QTime(12, 0));

ReplyReading read(const QString& command, const QStringList& lines)
{
    return ReplyReader::read(ConsoleReply{command, lines, true}, "STACK-A", ReadAt);
}

// NotRead is the fall-through: a reading that holds none of the other five kinds.
enum class Content { NotRead, Unknown, Modules, Cells, Stat, Info };

// The first kind found wins, so a reading that held two kinds would be reported by the earlier
// check alone.
Content contentOf(const ReplyReading& reading)
{
    if (reading.get<CommandUnknown>())
        return Content::Unknown;
    if (reading.get<ModuleTableReading>())
        return Content::Modules;
    if (reading.get<CellTable>())
        return Content::Cells;
    if (reading.get<StatValues>())
        return Content::Stat;
    if (reading.get<DeviceInfo>())
        return Content::Info;
    return Content::NotRead;
}
} // namespace

// Lets a test table carry Content in a column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace and before the first use of the column.
Q_DECLARE_METATYPE(Content)

class TestReplyReader : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first and then runs its namesake once for each row.
    void chargeIsReadByOneRule_data();
    void chargeIsReadByOneRule();
    void eachCommandReadsItsContent_data();
    void eachCommandReadsItsContent();
    void moduleReadingCarriesItsFiguresTimeAndStack();
    void theSameReplyReadsTheSame();
};

// The rows describe one rule: an optional minus, at least one digit, then at most one point or
// comma as the decimal mark, with a percent sign and outer blanks allowed. The 0.0 in the refused
// rows is filler and is not compared.
void TestReplyReader::chargeIsReadByOneRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "87" << true << 87.0;
    QTest::newRow("decimal point") << "97.5" << true << 97.5;
    QTest::newRow("decimal comma") << "97,5" << true << 97.5;
    QTest::newRow("with its sign") << "96%" << true << 96.0;
    QTest::newRow("blanks around") << "  42 " << true << 42.0;
    QTest::newRow("mark without decimals") << "97." << true << 97.0;
    QTest::newRow("negative") << "-3" << true << -3.0;
    // No range check takes place here: 104 and -3 come back as they are, so a caller that needs 0
    // to 100 has to test for it.
    QTest::newRow("above 100 is a number") << "104" << true << 104.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("sign alone") << "%" << false << 0.0;
    QTest::newRow("dash of an absent module") << "-" << false << 0.0;
    QTest::newRow("exponent") << "1e2" << false << 0.0;
    // A comma counts as a decimal mark, which makes this a text with two marks.
    QTest::newRow("group mark") << "1,000.5" << false << 0.0;
    QTest::newRow("word") << "full" << false << 0.0;
    QTest::newRow("blank inside") << "9 7" << false << 0.0;
    QTest::newRow("leading mark") << ".5" << false << 0.0;
    // U+0661 is the Arabic-Indic digit one. QChar::isDigit accepts it, so a check built on that
    // would let the row through.
    QTest::newRow("non-Latin digit") << QString(QChar(0x0661)) << false << 0.0;
}

void TestReplyReader::chargeIsReadByOneRule()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    const std::optional<double> charge = ChargePercent::parse(text);
    QCOMPARE(charge.has_value(), number);
    // An empty optional must not be dereferenced; the comparison above has already ended the test
    // if the two disagree.
    if (number)
        QCOMPARE(*charge, value);
}

void TestReplyReader::eachCommandReadsItsContent_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Content>("content");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("warnings");
    // The echoed command, the "@" line and the closing "$$" surround the table and cause no
    // warning.
    QTest::newRow("unit") << "unit" << QStringList{"unit", "@", Header, Row, "$$"} << Content::Modules << true << 0;
    QTest::newRow("unit unknown") << "unit" << QStringList{"unit", "@", "Unknown command 'unit' - try 'help'", "$$"}
                                  << Content::Unknown << false << 1;
    QTest::newRow("pwr table")
        << "pwr"
        << QStringList{"Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  Temp.St  "
                       "Coulomb  Time",
                       "1     49726  -3037  29300  26000  26600  3315   3316   Dischg   Normal   Normal   Normal   "
                       "96%      2026-07-17 01:20:56"}
        << Content::Modules << true << 0;
    // Text without a table still counts as an answer to pwr, but with a warning; the
    // unknown-command reply in the next row does not count as one.
    QTest::newRow("pwr without a table keeps the readings")
        << "pwr" << QStringList{"System is idle"} << Content::NotRead << true << 1;
    QTest::newRow("pwr unknown") << "pwr" << QStringList{"Unknown command 'pwr' - try 'help'"} << Content::Unknown
                                 << false << 1;
    QTest::newRow("stat") << "stat" << QStringList{"CYCLE Times     :     12", "Reset Times     :     3"}
                          << Content::Stat << true << 0;
    // Device info is read, yet answered stays false, so answered does not simply mean that content
    // was found.
    QTest::newRow("info") << "info" << QStringList{"Device address      : 1"} << Content::Info << false << 0;
    // Unlike unit and pwr, an unknown bat gives no warning.
    QTest::newRow("bat unknown") << "bat" << QStringList{"Unknown command 'bat' - try 'help'"} << Content::Unknown
                                 << false << 0;
    QTest::newRow("other command") << "help" << QStringList{"help text"} << Content::NotRead << false << 0;
    // The same two lines sent as "unit" give a module table, so the capital letter alone makes the
    // difference.
    QTest::newRow("case counts") << "Unit" << QStringList{Header, Row} << Content::NotRead << false << 0;
}

void TestReplyReader::eachCommandReadsItsContent()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    QFETCH(Content, content);
    QFETCH(bool, answered);
    QFETCH(int, warnings);
    const ReplyReading reading = read(command, lines);
    QCOMPARE(contentOf(reading), content);
    QCOMPARE(reading.answered, answered);
    // Only the number of warnings is pinned; their wording may change without breaking this test.
    QCOMPARE(reading.warnings.size(), warnings);
    QCOMPARE(reading.command, command);
}

void TestReplyReader::moduleReadingCarriesItsFiguresTimeAndStack()
{
    const ReplyReading reading = read("unit", {Header, Row});
    const auto* table = reading.get<ModuleTableReading>();
    // QVERIFY leaves the test on a null pointer, so the lines below may dereference table; the
    // size check does the same for first().
    QVERIFY(table);
    QCOMPARE(table->modules.size(), 1);
    const ModuleReading& module = table->modules.first();
    // The texts the stores keep, as written.
    QCOMPARE(module.moduleText, QString("3"));
    QCOMPARE(module.volt, QString("49871"));
    // The row says 97.5%, so the kept text has lost its percent sign.
    QCOMPARE(module.chargeText, QString("97.5"));
    // The figures, read once.
    QCOMPARE(module.number, std::optional<int>(3));
    // The console gives thousandths: 49871 becomes 49.871, -1200 becomes -1.2 and 23050 becomes
    // 23.05.
    QCOMPARE(*module.voltage, 49.871);
    QCOMPARE(*module.current, -1.2);
    QCOMPARE(*module.temperature, 23.05);
    QCOMPARE(*module.charge, 97.5);
    QCOMPARE(*module.chargeWh, 85.0);
    // The time passed to the reader, not the 2025 time in the row.
    QCOMPARE(module.created, ReadAt);
    QCOMPARE(module.stack, QString("STACK-A"));
    QCOMPARE(module.column("Base.St"), QString("Dischg"));
    // One for each of the row's four .St columns.
    QCOMPARE(module.states().size(), 4);
}

void TestReplyReader::theSameReplyReadsTheSame()
{
    const ReplyReading first = read("unit", {Header, Row});
    // Command, lines and read time are the same as above, so a difference could only come from
    // something kept between calls or taken from outside, such as the clock.
    const ReplyReading second = read("unit", {Header, Row});
    QCOMPARE(first.get<ModuleTableReading>()->modules, second.get<ModuleTableReading>()->modules);
    QCOMPARE(first.warnings, second.warnings);
}

// No widgets are used, so a QCoreApplication is enough. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestReplyReader)
#include "tst_replyreader.moc"
