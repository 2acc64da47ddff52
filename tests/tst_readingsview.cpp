/*
 * Drives a whole main window with console replies and checks what reaches the grid, the chart, the
 * counters, the info page and the status line. Replies come from a SimulatorProcess, which answers
 * the window's own first poll, or from the test itself, which writes them through a PtyPair or
 * hands them over directly. The Fixture stops the first poll, so a test decides which command is
 * answered and in what order. Spies are set up before the connection, click or reply whose signals
 * they count. Within one test later checks build on earlier replies, because the window keeps its
 * readings.
 */
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/monitor/StackMonitor.h"
#include "ui/console/ConsoleView.h"
#include "ui/replies/CapacityChart.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/widgets/ValueLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

// Qt Test runs the slots in the order declared here. A slot ending in _data is no test of its own:
// it fills the table of rows over which its namesake is then run, once for each row.
class TestReadingsView : public QObject
{
    Q_OBJECT
private slots:
    void connectFillsGridChartAndCounters();
    void everyUnitTableShapeFillsGridAndChart_data();
    void everyUnitTableShapeFillsGridAndChart();
    void lowVoltageStackFillsGridAfterConnect_data();
    void lowVoltageStackFillsGridAfterConnect();
    void pwrReplyReplacesReadingsOnlyWithAPowerTable();
    void unitReplyReplacesTheMemoryStore();
    void badRowsAndChargesAreReportedNotFatal();
    void chartDrawsPercentagesOnly();
    void headerWithoutReadableRowIsSaid();
    void infoReplyIsShownCleaned();
    void otherCommandTextsAreNotInterpreted_data();
    void otherCommandTextsAreNotInterpreted();
    void deviceMarkupIsShownAsText_data();
    void deviceMarkupIsShownAsText();
};

namespace {
// Connected to a device the test plays.
struct Fixture : TestWindow
{
    // As a member of the derived struct it is built after the window of TestWindow and destroyed
    // before it.
    PtyPair device;

    // Connects at once, then stops the delay before the first poll. Without that the window would
    // send commands of its own in between the replies a test plays.
    Fixture()
    {
        usePort(device.slavePath());
        window.connectPort();
        window.firstPollDelay().stop();
    }
    // Connects to another device; the first poll runs.
    void connectTo(const QString& port)
    {
        // Unlike the constructor this leaves the delay of the first poll running, so unit and stat
        // go out without the test sending them. Spies set up between the constructor and this call
        // see only the second connection.
        usePort(port);
        window.connectPort();
    }
    // The body is only what stands between the start and the end of a reply. The echoed command,
    // the @ and the closing $$ are not to be passed: infoReplyIsShownCleaned() gives none of them
    // and still finds them among the lines shown.
    void reply(const QString& command, const QByteArray& body)
    {
        answerCommand(window, device, command, body);
    }
};

// Fifteen titles, which row() must match in number and order. Time is one title but two
// blank-separated words in a row, so a complete row has sixteen words.
const QByteArray Header =
    "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
    "Temp.St  Coulomb  Time                 WH.Coulomb\r\n";
// The charge figures are passed with their percent sign, so that a test can also put in what is no
// percentage, such as "n/a%" or "3381%". All other values are the same for each unit.
QByteArray row(int unit, const QByteArray& ah, const QByteArray& wh = "80%")
{
    return QByteArray::number(unit) +
           "  49871  -1200  23000  22400  23400  3320  3330  Dischg  Normal  Normal  "
           "Normal  " +
           ah + "  2025-03-16 14:05:33  " + wh + "\r\n";
}

// The text a tooltip shows for `tip`, which Qt takes for rich text when it looks like it.
QString shownText(const QString& tip)
{
    // Plain text is returned as it is. Rich text is rendered first, so a raw "<b>666</b>" would
    // come back as "666" and fail a comparison with the device's text, while the same text with
    // its brackets escaped comes back whole.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The tooltip a grid shows over a cell, as the text it shows.
QString cellToolTip(QAbstractItemView* view, const QModelIndex& index)
{
    // The cell must be on a visible page and scrolled into view, as the event is aimed at the
    // middle of its rectangle in the viewport. sendEvent() delivers at once, so the tooltip's text
    // can be read right after it.
    const QPoint at = view->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    return shownText(QToolTip::text());
}
} // namespace

void TestReadingsView::connectFillsGridChartAndCounters()
{
    // Twelve units reach two digits, so an order by text (1, 10, 11, 12, 2) would show up in the
    // comparison of the units below.
    SimulatorProcess sim({"--units", "12"});
    TestWindow f;
    MainWindow& window = f.window;
    f.usePort(sim.devicePath());
    window.ui().connectButton->click();
    // The poll asks for stat after unit. Once stat is in, the unit table has been dealt with too,
    // and the grid and the chart can be checked without more waiting.
    QTRY_VERIFY_WITH_TIMEOUT(window.statReceived(), 6000);
    const MainWindowUi& ui = window.ui();
    QCOMPARE(ui.batteryGrid->model()->rowCount(), 12);
    QStringList units;
    for (int row = 0; row < 12; ++row)
        units << ui.batteryGrid->model()->index(row, 2).data().toString();
    QCOMPARE(units, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    QCOMPARE(ui.capacityChart->labels(), units);
    QCOMPARE(ui.capacityChart->ahValues().size(), 12);
    QCOMPARE(ui.capacityChart->whValues().size(), 12);
    // The chart's numbers are held against the store's texts row by row, so a bar drawn for the
    // wrong unit is noticed as well as a wrong figure.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(ui.capacityChart->ahValues().at(i),
                 window.memoryStore().valueText(i, ReadingColumn::Coulomb).toDouble());
    QVERIFY(ui.cycleCountLabel->text().toInt() > 0);
    QCOMPARE(ui.resetCountLabel->text(), QString("17"));
    QCOMPARE(ui.readingPages->currentWidget(), ui.unitsPage);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestReadingsView::everyUnitTableShapeFillsGridAndChart_data()
{
    // The second column says whether the firmware's table has a WH charge. Where it has none, the
    // store's WH texts must be empty and the chart must hold no WH values at all, rather than
    // zeros.
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("wh");
    QTest::newRow("described") << "described" << true;
    QTest::newRow("high voltage") << "hv" << true;
    QTest::newRow("early high voltage") << "hv-early" << false;
}

void TestReadingsView::everyUnitTableShapeFillsGridAndChart()
{
    QFETCH(QString, firmware);
    QFETCH(bool, wh);
    SimulatorProcess sim({"--units", "3", "--firmware", firmware});
    Fixture f;
    // Both spies come before connectTo(), or the first command sent could be missed and the exact
    // count of two below would not hold.
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    QSignalSpy sent(&f.window.session(), &ConsoleSession::sending);
    f.connectTo(sim.devicePath());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 6000);
    // A console that knows "unit" is polled as ever.
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent[0][0].toString(), QString("unit"));
    QCOMPARE(sent[1][0].toString(), QString("stat"));
    const ReadingStore& store = f.window.memoryStore();
    QCOMPARE(store.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(store.valueText(row, ReadingColumn::Unit), QString::number(row + 1));
        QCOMPARE(store.valueText(row, ReadingColumn::VoltState), QString("Normal"));
        QCOMPARE(store.valueText(row, ReadingColumn::TempState), QString("Normal"));
        const int ah = store.valueText(row, ReadingColumn::Coulomb).toInt();
        QVERIFY2(ah >= 60 && ah <= 100, qPrintable(store.valueText(row, ReadingColumn::Coulomb)));
        // Reads as "empty exactly when the firmware has no WH column": for "hv-early" wh is false,
        // so the text must be empty; for the other two it must not be.
        QCOMPARE(store.valueText(row, ReadingColumn::CoulombWh).isEmpty(), !wh);
        QCOMPARE(f.ui().capacityChart->ahValues().at(row), double(ah));
    }
    QCOMPARE(f.ui().capacityChart->whValues().size(), wh ? 3 : 0);
    QCOMPARE(problems.count(), 0);
}

void TestReadingsView::lowVoltageStackFillsGridAfterConnect_data()
{
    QTest::addColumn<QString>("firmware");
    // Filled only for the mixed stack, where modules 2 and 3 leave three columns without a value.
    // The notice is compared word for word, so its wording and the order of modules and columns
    // are fixed here.
    QTest::addColumn<QString>("lacking"); // the notice of what the table lacked; empty: none
    QTest::newRow("power table") << "lv" << "";
    QTest::newRow("power table with id columns") << "lv-ids" << "";
    QTest::newRow("slaves of an older firmware")
        << "lv-mixed"
        << "The pwr table lacks values of module 2 under MosTempr, M.T.St, SysAlarm.St; values of module 3 under "
           "MosTempr, M.T.St, SysAlarm.St";
}

// This console refuses "unit", so the window falls back to "pwr" by itself and goes on to "stat".
// The test checks the fallback during the first poll, then that the window remembers which table
// to ask for.
void TestReadingsView::lowVoltageStackFillsGridAfterConnect()
{
    QFETCH(QString, firmware);
    QFETCH(QString, lacking);
    SimulatorProcess sim({"--units", "3", "--firmware", firmware});
    Fixture f;
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    QSignalSpy sent(&f.window.session(), &ConsoleSession::sending);
    f.connectTo(sim.devicePath());
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    QStringList commands;
    for (const auto& signal : sent)
        commands << signal[0].toString();
    QCOMPARE(commands, QStringList({"unit", "pwr", "stat"}));
    // Three modules present; the absent slots of the table are left out without a word.
    const ReadingStore& store = f.window.memoryStore();
    QCOMPARE(store.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(store.valueText(row, ReadingColumn::Unit), QString::number(row + 1));
        QVERIFY(store.valueText(row, ReadingColumn::Volt).toInt() > 40000);
        QCOMPARE(store.valueText(row, ReadingColumn::VoltState), QString("Normal"));
        const int ah = store.valueText(row, ReadingColumn::Coulomb).toInt();
        QVERIFY2(ah >= 60 && ah <= 100, qPrintable(store.valueText(row, ReadingColumn::Coulomb)));
        QCOMPARE(store.valueText(row, ReadingColumn::CoulombWh), QString());
        QCOMPARE(f.ui().capacityChart->ahValues().at(row), double(ah));
    }
    QCOMPARE(f.ui().batteryGrid->model()->rowCount(), 3);
    QCOMPARE(f.ui().capacityChart->whValues().size(), 0);
    // The refused "unit" is always the first problem. The mixed stack adds the notice of missing
    // values as a second, so the counts are 1 or 2 here and, after one more table, 1 or 3 at the
    // end.
    QCOMPARE(problems.count(), lacking.isEmpty() ? 1 : 2);
    QVERIFY(problems[0][0].toString().contains("does not know \"unit\""));
    if (!lacking.isEmpty())
        QCOMPARE(problems[1][0].toString(), lacking);
    QCOMPARE(f.ui().resetCountLabel->text(), QString("17"));
    // From now on "Battery Details" asks the table this console knows.
    sent.clear();
    QSignalSpy replies(&f.window.session(), &ConsoleSession::replyReceived);
    QSignalSpy updates(&f.window.monitor(), &StackMonitor::updated);
    // Counts the updates that carried a module table. Updates with other content are passed over,
    // so the check says that the one reply was read as a table exactly once.
    const auto tablesRead = [&updates] {
        int tables = 0;
        for (const QList<QVariant>& update : std::as_const(updates))
            tables += update[0].value<StackUpdate>().content<ModuleTableReading>() ? 1 : 0;
        return tables;
    };
    f.ui().batteryDetailsButton->click();
    // Checked without waiting: the click itself has to send the command. Only the reply, which
    // comes from another process, is waited for.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent[0][0].toString(), QString("pwr"));
    QTRY_COMPARE(replies.count(), 1);
    QCOMPARE(tablesRead(), 1);
    QCOMPARE(store.rowCount(), 3);
    // What a table lacks is said with each table.
    QCOMPARE(problems.count(), lacking.isEmpty() ? 1 : 3);
}

void TestReadingsView::pwrReplyReplacesReadingsOnlyWithAPowerTable()
{
    Fixture f;
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    // Two good readings first, so that the two useless pwr replies after them have something they
    // could wrongly wipe out.
    f.reply("unit", Header + row(1, "90%") + row(2, "91%"));
    f.reply("pwr", "Unknown command 'pwr' - try 'help'\r\n");
    f.reply("pwr", "System is idle\r\n");
    QCOMPARE(f.window.memoryStore().rowCount(), 2);
    QCOMPARE(problems.count(), 2);
    QVERIFY(problems[0][0].toString().contains("neither"));
    QVERIFY(problems[1][0].toString().contains("no power table"));
    // A pwr reply without a table must not change which table the window asks for, or the next
    // poll would use a command this console does not know.
    QCOMPARE(f.window.poller().moduleTable(), QString("unit"));
    // Volt.St and Curr.St stand here in the opposite order to Header. The row says High, Normal,
    // Low, so values taken by Header's positions would give Normal as the voltage state; High
    // below shows that the titles decide.
    f.reply("pwr",
            "Power Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Volt.St  Curr.St  Temp.St  "
            "Coulomb  Time                 B.V.St   B.T.St   MosTempr M.T.St\r\n"
            "4     49726  -3037  29300  26000  26600  3315   3316   Dischg   High     Normal   Low      "
            "96%      2026-07-17 01:20:56  Normal   Normal  27100    Normal\r\n");
    QCOMPARE(f.window.memoryStore().rowCount(), 1);
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::Unit), QString("4"));
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::VoltState), QString("High"));
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::TempState), QString("Low"));
    QCOMPARE(f.ui().capacityChart->labels(), QStringList({"4"}));
    QCOMPARE(problems.count(), 2);
}

void TestReadingsView::unitReplyReplacesTheMemoryStore()
{
    Fixture f;
    f.reply("unit", Header + row(1, "90%") + row(2, "91%") + row(3, "92%"));
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    // One row after three: the old units 1 to 3 must go, not merely be joined or overwritten by
    // unit 5.
    f.reply("unit", Header + row(5, "50%"));
    QCOMPARE(f.window.memoryStore().rowCount(), 1);
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::Unit), QString("5"));
    QCOMPARE(f.ui().capacityChart->labels(), QStringList({"5"}));
    // A unit reply without a header empties the store and still counts as received.
    f.reply("unit", row(6, "60%"));
    QCOMPARE(f.window.memoryStore().rowCount(), 0);
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 0);
    QVERIFY(f.window.unitReceived());
}

void TestReadingsView::badRowsAndChargesAreReportedNotFatal()
{
    Fixture f;
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    // Four rows go in and three are kept. Unit 2 has too few words and is dropped; unit 3 can be
    // read but for its charge, so it keeps its row and its place in the chart. That makes index 1
    // unit 3 and index 2 unit 4.
    f.reply("unit",
            Header + row(1, "90%") + "2 49871 only a few tokens\r\n" + row(3, "n/a%") + row(4, "40%"));
    QVERIFY(f.window.unitReceived());
    QCOMPARE(f.window.memoryStore().rowCount(), 3);
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 3);
    QCOMPARE(f.ui().capacityChart->ahValues().at(1), 0.0); // unit 3 drawn empty
    QCOMPARE(f.ui().capacityChart->ahValues().at(2), 40.0);
    QCOMPARE(problems.count(), 2);
    QVERIFY(problems[0][0].toString().contains("2 49871 only a few tokens"));
    QVERIFY(problems[1][0].toString().contains("unit 3"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestReadingsView::chartDrawsPercentagesOnly()
{
    Fixture f;
    QSignalSpy problems(&f.window, &MainWindow::deviceProblem);
    // A firmware without WH column: its readings get no WH bar, and that is no fault.
    const QByteArray early =
        "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Volt.St  Temp.St  "
        "CoulombAH               Time\r\n";
    // Begins after the index, which is put in front when the reply is built. Under CoulombAH stand
    // both "68%" and "33811 mAH"; the percentage is what must reach the store, as "68" without its
    // sign.
    const QByteArray earlyRow =
        "  49545  -144   25000  17000  18800  3300   3305    Dischg   Normal   Normal   "
        "68%           33811 mAH 2025-12-04 06:13:53\r\n";
    f.reply("unit", early + "1" + earlyRow + "2" + earlyRow);
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::Coulomb), QString("68"));
    QCOMPARE(f.window.memoryStore().valueText(0, ReadingColumn::CoulombWh), QString());
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 2);
    QCOMPARE(f.ui().capacityChart->ahValues().at(1), 68.0);
    QCOMPARE(f.ui().capacityChart->whValues().size(), 0);
    QCOMPARE(f.ui().capacityChart->legend(), QStringList({"AH %"}));
    QCOMPARE(problems.count(), 0);
    // A figure that is no percentage gets no bar and is said; the WH set is back.
    f.reply("unit", Header + row(1, "3381%") + row(2, "50%"));
    QCOMPARE(f.ui().capacityChart->whValues().size(), 2);
    QCOMPARE(f.ui().capacityChart->ahValues().at(0), 0.0);
    QCOMPARE(f.ui().capacityChart->ahValues().at(1), 50.0);
    QCOMPARE(f.ui().capacityChart->legend(), QStringList({"AH %", "WH %"}));
    QCOMPARE(problems.count(), 1);
    // The semicolon keeps the match from also fitting a unit such as 10 or 12.
    QVERIFY(problems[0][0].toString().contains("unit 1;"));
}

void TestReadingsView::headerWithoutReadableRowIsSaid()
{
    Fixture f;
    // The row stops after three words and the last line is no row either. The reply counts as
    // received, and the user is told on the status line instead of in a dialog.
    f.reply("unit", Header + "1  49871  -1200\r\nCommand completed successfully\r\n");
    QVERIFY(f.window.unitReceived());
    QVERIFY(f.ui().statusLabel->text().contains("header but no readable row"));
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestReadingsView::infoReplyIsShownCleaned()
{
    Fixture f;
    f.reply("info", "Device name         : SC0500A\r\n\r\n   Board version : H48050\r\n\t\r\npylon>\r\n");
    QCOMPARE(f.ui().readingPages->currentWidget(), f.ui().infoPage);
    // Lines that are blank or hold only the prompt are gone, but the indent before "Board version"
    // is kept: cleaning drops lines, it does not trim them.
    QCOMPARE(f.ui().infoView->lines(),
             QStringList({"info", "@", "Device name         : SC0500A", "   Board version : H48050", "$$"}));
    // A prompt glued to the terminator goes; the terminator stays.
    f.ui().readingPages->setCurrentWidget(f.ui().unitsPage);
    f.ui().commandEdit->setText("info");
    f.ui().sendButton->click();
    // Takes the command off the device's end before the reply is written. The reply carries no
    // echo, which is why " $$" is the only line left: the blank lines are dropped and "pylon>" is
    // cut from the front of the last one.
    f.device.read(200);
    f.device.write("\r\n  \r\npylon> $$\r\n");
    // The constructor had stopped this delay. Seeing it run again is the sign that the reply has
    // been taken in, so the page can be checked.
    QTRY_VERIFY(f.window.firstPollDelay().isActive());
    QCOMPARE(f.ui().infoView->lines(), QStringList({" $$"}));
    QCOMPARE(f.ui().readingPages->currentWidget(), f.ui().infoPage);
    // A reply of blank and prompt lines only empties the page and still shows it.
    f.ui().readingPages->setCurrentWidget(f.ui().unitsPage);
    // Handed to the link directly, without the device, since a reply that comes over the port ends
    // with a $$ line and so would never leave the page empty.
    f.window.link().readReply({"info", {"", "  ", "pylon>", "\t"}, true});
    QVERIFY(f.ui().infoView->lines().isEmpty());
    QCOMPARE(f.ui().readingPages->currentWidget(), f.ui().infoPage);
}

void TestReadingsView::otherCommandTextsAreNotInterpreted_data()
{
    // Each text comes close to a command the window interprets, and differs by case, by one blank
    // or by an argument. The command has to match exactly.
    QTest::addColumn<QString>("command");
    QTest::newRow("capital") << "Unit";
    QTest::newRow("trailing blank") << "stat ";
    QTest::newRow("argument") << "info 1";
}

void TestReadingsView::otherCommandTextsAreNotInterpreted()
{
    QFETCH(QString, command);
    Fixture f;
    // The body holds a readable unit table, a cycle counter and a prompt at once, so reading it as
    // unit, stat or info would each leave a trace that the checks below find.
    f.reply(command, Header + row(1, "90%") + "CYCLE Times : 9\r\n\r\npylon>\r\n");
    QCOMPARE(f.window.memoryStore().rowCount(), 0);
    QCOMPARE(f.ui().cycleCountLabel->text(), QString("0"));
    QVERIFY(f.ui().infoView->lines().isEmpty());
    QVERIFY(!f.window.unitReceived() && !f.window.statReceived());
    // The console was cleaned all the same.
    for (const QString& line : f.ui().replyConsole->lines())
        QVERIFY(!line.trimmed().isEmpty() && !line.trimmed().startsWith("pylon>"));
}

void TestReadingsView::deviceMarkupIsShownAsText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a picture bigger than the screen") << QByteArray("<img width=3000 height=2000 src=x>");
    QTest::newRow("a counter in bold") << QByteArray("<b>666</b>");
}

void TestReadingsView::deviceMarkupIsShownAsText()
{
    QFETCH(QByteArray, value);
    const QString text = QString::fromLatin1(value);
    // Guards the test data: a value that Qt took for plain text would be shown unchanged by any
    // label and prove nothing.
    QVERIFY(Qt::mightBeRichText(text)); // what a label left to guess would take for markup
    Fixture f;
    f.window.resize(1000, 700);
    // The window has to be on screen, as the sizes compared below are only settled once it is laid
    // out and shown.
    QVERIFY(f.showOnScreen());
    const QSize before = f.window.size();

    f.reply("stat", "CYCLE Times : " + value + "\r\nReset Times : " + value + "\r\n");
    f.reply("info", "Device name : " + value + "\r\n");
    // A row that cannot be read is said on the status line, with its text.
    f.reply("unit", Header + "7  " + value +
                        "\r\n1  49871  -1200  23000  22400  23400  3320  3330  Dischg  Normal  <b>666</b>  "
                        "Normal  90%  2025-03-16 14:05:33  80%\r\n");
    QTest::qWait(50); // layouts settle on posted events
    QCOMPARE(f.window.size(), before);

    // Three checks for one rule: the text is the device's own, the format is fixed as plain, and
    // the label stays under three text lines high, which a rendered picture of 2000 pixels would
    // not.
    for (ValueLabel* counter : {f.ui().cycleCountLabel, f.ui().resetCountLabel}) {
        QCOMPARE(counter->text(), text);
        QCOMPARE(counter->textFormat(), Qt::PlainText);
        QVERIFY2(counter->height() < 3 * counter->fontMetrics().height(), qPrintable(counter->objectName()));
    }
    // The accessible name is built from the label's text too, so the markup must turn up there as
    // characters.
    QCOMPARE(QAccessible::queryAccessibleInterface(f.ui().cycleCountLabel)->text(QAccessible::Name),
             "Cycle Times: " + text.simplified());
    QVERIFY(f.ui().infoView->lines().contains("Device name : " + text));

    ValueLabel* status = f.ui().statusLabel;
    QVERIFY2(status->text().contains("\"7  " + text + "\""), qPrintable(status->text()));
    QCOMPARE(status->textFormat(), Qt::PlainText);
    // The tooltip may hold escaped markup, so it is compared by what it shows and not by its raw
    // string.
    QCOMPARE(shownText(status->toolTip()), status->text());
    for (ValueLabel* label : {f.ui().hintLabel, f.ui().exportFileLabel})
        QCOMPARE(label->textFormat(), Qt::PlainText);

    // A state in markup, in the grid and its tooltip.
    QCOMPARE(f.window.memoryStore().rowCount(), 1);
    QAbstractItemView* grid = f.ui().batteryGrid;
    QModelIndex marked;
    // Looks the column up by its text instead of a fixed number, and stops at the first match. The
    // marked value stands under Volt.St in the row above.
    for (int column = 0; column < grid->model()->columnCount() && !marked.isValid(); ++column) {
        if (grid->model()->index(0, column).data().toString() == "<b>666</b>")
            marked = grid->model()->index(0, column);
    }
    QVERIFY(marked.isValid());
    f.ui().readingPages->setCurrentWidget(f.ui().unitsPage);
    // cellToolTip() needs the cell in view, so the page is brought to the front first and the cell
    // scrolled to.
    grid->scrollTo(marked);
    QCOMPARE(cellToolTip(grid, marked), QString("<b>666</b>"));
}

// Makes a QApplication, which widgets need. The moc output is included below because the class
// with Q_OBJECT is defined in a source and not in a header.
QTEST_MAIN(TestReadingsView)
#include "tst_readingsview.moc"
