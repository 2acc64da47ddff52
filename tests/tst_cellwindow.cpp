/*
 * Checks the Cells page from cell readings to what the screen shows. Some tests build models or
 * pages directly over a LastCellSweep and feed it tables through take(). The others open a
 * Fixture, whose window talks to a simulator process, and work the window's real controls. There a
 * command goes out when a button is clicked or the poller asks, and the reply comes back through
 * the event loop, so results are awaited with the QTRY macros. These tests connect first, and then
 * either type a command or let the poll interval bring the cells in.
 */
#include "SimulatorProcess.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "ui/alarms/AlarmLog.h"
#include "core/cells/LastCellSweep.h"
#include "core/export/CsvExporter.h"
#include "core/records/CellTable.h"
#include "ui/alarms/AlarmPage.h"
#include "ui/cells/CellPage.h"
#include "ui/cells/CellSummaryModel.h"
#include "ui/cells/CellTableModel.h"
#include "ui/replies/HistoryPage.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// The Cells page in the real window over the simulator.
namespace {
// A window with a simulator of its own. The base class is built first, then the simulator starts,
// and only then does the constructor body hand the simulator's device path to the window. On the
// way out the simulator goes before the window.
struct Fixture : TestWindow
{
    SimulatorProcess sim;
    QStringList sent;

    explicit Fixture(const QStringList& simulator, const QByteArray& settings = QByteArray())
        : TestWindow(settings), sim(simulator)
    {
        // Listens from construction on, before a test can click Connect, so sent holds the
        // commands in order from the first one. QObject::connect is spelt out because a bare
        // connect would find the member function below.
        QObject::connect(&window.session(), &ConsoleSession::sending,
                         [this](const QString& c) { sent << c; });
        usePort(sim.devicePath());
    }
    // Connects and waits for the first poll's replies.
    void connect()
    {
        ui().connectButton->click();
        // The replies need the event loop, which this macro keeps running while it asks again and
        // again, for ten seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(window.statReceived(), 10000);
    }
    // Goes through the edit line and the send button and returns without waiting for the reply, so
    // callers wait for the effect themselves.
    void type(const QString& command)
    {
        ui().commandEdit->setText(command);
        ui().sendButton->click();
    }
    // The text as the table shows it: data() without a role asks for Qt::DisplayRole.
    QString cellText(int row, int column) const
    {
        return window.cellPage()->cellTable()->model()->index(row, column).data().toString();
    }
};

// Builds one module's table with cells numbered from 0 in list order: cellTable(1, {3300, 3310})
// holds cell 0 at 3300 mV and cell 1 at 3310 mV. Fields not set here keep CellReading's defaults.
CellTable cellTable(int module, const QList<int>& millivolts)
{
    CellTable table;
    table.module = module;
    for (qsizetype i = 0; i < millivolts.size(); ++i) {
        CellReading r;
        r.module = module;
        r.cell = int(i);
        r.voltageMv = millivolts[i];
        table.readings.append(r);
    }
    return table;
}
} // namespace

class TestCellWindow : public QObject
{
    Q_OBJECT
private slots:
    void modelsFollowTheSweep();
    void modelsUpdatedInPlaceShowWhatRebuiltOnesShow_data();
    void modelsUpdatedInPlaceShowWhatRebuiltOnesShow();
    void pagesOpenedTheFirstTimeShowTheirControlsAtOnce();
    void batTypedFillsTheCellsPage();
    void sweepSettingAsksBatAfterUnit();
    void lowVoltageSweepAsksEachModule();
    void faultyCellsRaiseAlarms();
    void exportWritesTheDaysCellFile();
};

void TestCellWindow::modelsFollowTheSweep()
{
    // Declared before the models and so destroyed after them, since both are built on this sweep
    // and follow it.
    LastCellSweep sweep;
    CellTableModel cells(sweep);
    CellSummaryModel summary(sweep);
    // The testers listen to the models' signals and fail the test when a change breaks the item
    // model rules, for instance when rows appear that were not announced.
    QAbstractItemModelTester cellsTester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester summaryTester(&summary, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&cells, &QAbstractItemModel::rowsInserted);
    QSignalSpy summaryResets(&summary, &QAbstractItemModel::modelReset);
    QSignalSpy summaryInserts(&summary, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&cells, &QAbstractItemModel::dataChanged);
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    sweep.take(cellTable(1, {3300, 3310}), now);
    sweep.take(cellTable(2, {3300, 3250, 3320}), now);
    QCOMPARE(cells.rowCount(), 5);
    QCOMPARE(summary.rowCount(), 2);
    // Each module new to the sweep adds its rows; nothing is rebuilt.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserts.size(), 2);
    // rowsInserted carries parent, first row and last row. Module 1 holds rows 0 and 1, so the
    // three cells of module 2 come in as rows 2 to 4.
    QCOMPARE(inserts.last().at(1).toInt(), 2);
    QCOMPARE(inserts.last().at(2).toInt(), 4);
    QCOMPARE(summaryResets.size(), 0);
    QCOMPARE(summaryInserts.size(), 2);
    // Module 2 read again with the same cells: only its rows change.
    sweep.take(cellTable(2, {3300, 3350, 3320}), now.addSecs(60));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(changes.size(), 1);
    // One signal covers the whole module: its two corners lie in rows 2 and 4.
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 2);
    QCOMPARE(changes.first().at(1).value<QModelIndex>().row(), 4);
    // Row 3 is cell 1 of module 2, after the two rows of module 1. The mean is now (3300 + 3350 +
    // 3320) / 3 = 3323.3 mV, so this cell lies 26.7 mV above it, shown as +27, and the spread is
    // 3350 - 3300 = 50.
    QCOMPARE(cells.index(3, CellTableModel::Voltage).data().toString(), QString("3.350"));
    QCOMPARE(cells.index(2, CellTableModel::Cell).data().toString(), QString("0 (weakest)"));
    QCOMPARE(cells.index(3, CellTableModel::FromMean).data().toString(), QString("+27 mV"));
    QCOMPARE(summary.index(1, CellSummaryModel::Spread).data().toString(), QString("50"));
    // A module with another number of cells rebuilds the table.
    sweep.take(cellTable(1, {3300}), now.addSecs(120));
    QCOMPARE(resets.size(), 1);
    // One row for module 1 and still three for module 2.
    QCOMPARE(cells.rowCount(), 4);
    // Far below the mean is warm, far above cool, the mean itself white.
    QCOMPARE(CellTableModel::distanceColour(0), QColor(Qt::white));
    const QColor below = CellTableModel::distanceColour(-80);
    const QColor above = CellTableModel::distanceColour(80);
    // Warm and cool are judged by which of red and blue is stronger, so the exact shades may
    // change without touching this check.
    QVERIFY(below.red() > below.blue() && above.blue() > above.red());
    QCOMPARE(CellTableModel::distanceColour(-200), below); // full colour from FullColourMv on
}

namespace {
// Every value a model gives, role by role, row by row.
QStringList everything(const QAbstractItemModel& model)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(row, column);
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole),
                                   int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::FontRole),
                                   int(Qt::TextAlignmentRole)}) {
                const QVariant value = index.data(role);
                // Row, column and role are part of each string, so the first entry in which two
                // lists differ also tells where the models differ. Fonts and colours are written
                // out by their own toString() and name().
                values << QString("%1,%2,%3: %4").arg(row).arg(column).arg(role).arg(
                    value.metaType() == QMetaType::fromType<QFont>() ? value.value<QFont>().toString()
                    : value.metaType() == QMetaType::fromType<QColor>() ? value.value<QColor>().name()
                                                                        : value.toString());
            }
        }
    }
    return values;
}
} // namespace

void TestCellWindow::modelsUpdatedInPlaceShowWhatRebuiltOnesShow_data()
{
    // Tables in the order they come: "module:cells:lowest mV", -1 for a high-voltage string.
    QTest::addColumn<QStringList>("tables");
    QTest::newRow("ascending") << QStringList{"1:16:3300", "2:16:3280", "3:16:3350"};
    // Modules 1, 2 and 4 arrive after a higher number. Wherever a fresh model puts their rows, the
    // updated one has to put them too.
    QTest::newRow("out of order") << QStringList{"3:16:3300", "1:16:3310", "2:16:3250", "5:4:3200", "4:16:3400"};
    QTest::newRow("read again") << QStringList{"1:16:3300", "2:16:3280", "1:16:3200", "2:16:3350"};
    // Module 2 shrinks from 16 cells to 12, while module 1 comes back with the same 8 cells and
    // new voltages.
    QTest::newRow("other cell counts") << QStringList{"2:16:3300", "1:8:3310", "2:12:3290", "1:8:3250"};
    QTest::newRow("a string, then modules") << QStringList{"-1:30:3300", "1:16:3280", "2:16:3310", "-1:30:3250"};
}

// A model kept up to date module by module shows, in every role, what one
// made afresh from the same sweep shows.
void TestCellWindow::modelsUpdatedInPlaceShowWhatRebuiltOnesShow()
{
    QFETCH(QStringList, tables);
    LastCellSweep sweep;
    CellTableModel cells(sweep);
    CellSummaryModel summary(sweep);
    QAbstractItemModelTester cellsTester(&cells, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester summaryTester(&summary, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QDateTime at(QDate(2026, 12, 16), QTime(12, 0));
    for (const QString& table : tables) {
        const QStringList parts = table.split(':');
        const int module = parts[0].toInt() < 0 ? CellReading::WholeString : parts[0].toInt();
        QList<int> millivolts;
        // The steps jumble the voltages, so the weakest cell is not simply the first. For
        // "1:16:3300" cell 0 gets 3300 + 11 = 3311, cell 1 gets 3348, and cell 3 is the lowest:
        // (111 + 11) % 60 = 2 gives 3302.
        for (int cell = 0; cell < parts[1].toInt(); ++cell)
            millivolts << parts[2].toInt() + (cell * 37 + module * 11) % 60; // spread over 60 mV
        CellTable read = cellTable(module, millivolts);
        for (qsizetype i = 0; i < read.readings.size(); ++i) {
            // Temperature and balancing vary as well, so that the comparison covers more than
            // voltages. Cell 2 of module 1 gets 20000 + 200 + 10 = 20210, and cells 0, 5, 10 and
            // so on are balancing.
            read.readings[i].temperatureMilliC = 20000 + int(i) * 100 + module * 10;
            read.readings[i].balancing = i % 5 == 0;
        }
        // The clock moves on inside the call: each table is taken a minute after the one before.
        sweep.take(read, at = at.addSecs(60));
        // Made after take(), so these two build their rows from the sweep as it stands, while the
        // other two have followed it since it was empty. Comparing after each table also catches a
        // slip that a later table would cover up.
        const CellTableModel freshCells(sweep);
        const CellSummaryModel freshSummary(sweep);
        QCOMPARE(cells.rowCount(), sweep.cellCount());
        QCOMPARE(everything(cells), everything(freshCells));
        QCOMPARE(everything(summary), everything(freshSummary));
        QCOMPARE(CellPage::stackText(summary), CellPage::stackText(freshSummary));
    }
}

void TestCellWindow::batTypedFillsTheCellsPage()
{
    // The fault makes cell 5 sink; the checks below expect it in row 5, as cells count from 0.
    Fixture f({"--cells", "8", "--cell-fault", "sink:0:5:40"});
    QTabWidget* pages = f.ui().readingPages;
    CellPage* page = f.window.cellPage();
    // Right after History.
    QCOMPARE(pages->indexOf(page), pages->indexOf(f.window.historyPage()) + 1);
    QCOMPARE(pages->tabText(pages->indexOf(page)), QString("Cells"));
    QVERIFY(!page->showsCells());
    QCOMPARE(page->nothingReadLabel()->text(), CellPage::NothingReadText);
    QVERIFY(!page->exportButton()->isEnabled());

    f.connect();
    f.type("bat");
    QTRY_VERIFY_WITH_TIMEOUT(page->showsCells(), 5000);
    QCOMPARE(page->cellTable()->model()->rowCount(), 8);
    QCOMPARE(page->summaryTable()->model()->rowCount(), 1);
    QVERIFY(page->exportButton()->isEnabled());
    // The sinking cell is the weakest, says so in words, and is coloured below the mean.
    QCOMPARE(f.cellText(5, CellTableModel::Cell), QString("5 (weakest)"));
    QCOMPARE(f.cellText(0, CellTableModel::Module), QString("String"));
    QVERIFY(f.cellText(5, CellTableModel::FromMean).startsWith("-"));
    const QColor colour = page->cellTable()
                              ->model()
                              ->index(5, CellTableModel::Voltage)
                              .data(Qt::BackgroundRole)
                              .value<QColor>();
    QVERIFY(colour.red() > colour.blue());
    // Kept for the stack label below, which has to name the same voltage as the table.
    const QString volts = f.cellText(5, CellTableModel::Voltage);
    QCOMPARE(volts.size(), 5); // "3.xxx"
    QCOMPARE(volts.indexOf('.'), 1);
    QCOMPARE(f.cellText(5, CellTableModel::Temperature).split('.').last().size(), 1);
    QVERIFY(page->stackLabel()->text().contains("lowest cell 5, " + volts + " V"));
    // Assistive technology reads the values as text.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(page->cellTable());
    QCOMPARE(table->text(QAccessible::Name), QString("Cells"));
    QCOMPARE(page->stackLabel()->spokenText(), "Stack: " + page->stackLabel()->text());
}

void TestCellWindow::sweepSettingAsksBatAfterUnit()
{
    Fixture f({"--cells", "60"});
    // Set before connecting; the poller takes the value from the box at once.
    f.ui().cellIntervalBox->setValue(5);
    QCOMPARE(f.window.poller().cellInterval(), 5);
    f.ui().pollIntervalBox->setValue(1);
    f.connect();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.cellPage()->showsCells(), 10000);
    // The sequence begins unit, stat, unit, bat, stat. If bat is at index 3, mid(2, 3) picks unit,
    // bat, stat. The last stat may not have gone out yet when the cells appear, hence the retry.
    const qsizetype bat = f.sent.indexOf("bat");
    QVERIFY2(bat >= 3, qPrintable(f.sent.join(", "))); // the first poll's unit and stat, then a poll
    QTRY_COMPARE(f.sent.mid(bat - 1, 3), QStringList({"unit", "bat", "stat"}));
    QCOMPARE(f.window.cellSweep().cellCount(), 60);
    // Saved as set, and read back by the next start.
    f.window.saveSettings();
    QVERIFY(readFile(f.settingsPath()).contains("cellInterval=5"));
    // Moved off 5 first, so that the 5 found afterwards must come from the loaded settings.
    f.ui().cellIntervalBox->setValue(0);
    f.window.loadSettings();
    QCOMPARE(f.ui().cellIntervalBox->value(), 5);
}

void TestCellWindow::lowVoltageSweepAsksEachModule()
{
    Fixture f({"--firmware", "lv", "--units", "2", "--cells", "16"});
    f.ui().cellIntervalBox->setValue(5);
    f.ui().pollIntervalBox->setValue(1);
    f.connect();
    // Waits for both modules, not just the first; two units of 16 cells make the 32 below.
    QTRY_VERIFY_WITH_TIMEOUT(f.window.cellSweep().modules() == QList<int>({1, 2}), 10000);
    QCOMPARE(f.window.cellSweep().cellCount(), 32);
    // filter() keeps each command containing "bat", so the comparison also shows that neither a
    // plain bat nor a repeat has gone out.
    QCOMPARE(f.sent.filter("bat"), QStringList({"bat 1", "bat 2"}));
    // The page, made only now, shows the cells read before.
    QVERIFY(f.window.cellPage()->showsCells());
    QCOMPARE(f.window.cellPage()->summaryTable()->model()->rowCount(), 2);
}

void TestCellWindow::faultyCellsRaiseAlarms()
{
    Fixture f({"--cells", "10", "--cell-fault", "sink:0:3:150", "--cell-fault", "state:0:7"});
    f.connect();
    f.type("bat");
    // Run anew on each retry below. It leaves out alarms of other kinds and appends the cell to
    // the kind's name. A spread alarm names no single cell, which leaves the trailing space in
    // "Cell spread ".
    const auto cellAlarms = [&f] {
        QStringList kinds;
        for (const Alarm& alarm : f.window.alarms().active()) {
            if (alarm.kind == AlarmKind::CellState || alarm.kind == AlarmKind::CellSpread)
                kinds << Alarm::kindName(alarm.kind) + " " + alarm.cell;
        }
        return kinds;
    };
    QTRY_COMPARE_WITH_TIMEOUT(cellAlarms().size(), 2, 5000);
    QStringList kinds = cellAlarms();
    // Sorted so that the order in which the alarms were raised does not matter.
    kinds.sort();
    QCOMPARE(kinds, QStringList({"Cell spread ", "Cell state 7"}));
}

void TestCellWindow::exportWritesTheDaysCellFile()
{
    Fixture f({"--cells", "4", "--page", "0"});
    f.connect();
    f.type("bat");
    QTRY_VERIFY_WITH_TIMEOUT(f.window.cellPage()->showsCells(), 5000);
    // The count of "String" in quotes further down depends on this quote character.
    f.ui().quoteEdit->setText("\"");
    f.window.cellPage()->exportButton()->click();
    // The second export adds to the same day's file: the heading stays single, while the rows
    // double to 4 cells times 2 = 8.
    f.window.cellPage()->exportButton()->click();
    const QString path = f.environment.documentsDir() + "/QVLVavAvurir/" +
                         CsvExporter::cellsFileName(f.environment.now().date());
    QCOMPARE(f.ui().exportFileLabel->text(), path);
    const QString text = QString::fromUtf8(readFile(path));
    QCOMPARE(text.count("Time;Module;Cell"), 1);
    QCOMPARE(text.count("\"String\";"), 8);
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages.last().text, QString("Export to file \"%1\" completed!").arg(path));
    // The readings' own day file is another one.
    QVERIFY(!QFile::exists(f.environment.documentsDir() + "/QVLVavAvurir/" +
                           CsvExporter::fileName(f.environment.now().date())));
}

void TestCellWindow::pagesOpenedTheFirstTimeShowTheirControlsAtOnce()
{
    // The controls are made as the tab changes, in time for its first frame
    // and for the focus, which a tab change hands to the page's first control.
    LastCellSweep sweep;
    AlarmLog log;
    QTabWidget tabs;
    auto* first = new QLineEdit(&tabs);
    auto* cells = new CellPage(sweep);
    auto* alarms = new AlarmPage(log);
    tabs.addTab(first, "First");
    tabs.addTab(cells, "Cells");
    tabs.addTab(alarms, "Alarms");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // A null pointer from findChild() means that the control has not been made yet.
    QVERIFY(!cells->findChild<QLabel*>("NoCellsLabel") && !alarms->findChild<QSpinBox*>());
    tabs.setCurrentWidget(cells);
    // No event loop runs between the tab change and this lookup, so a control made later by a
    // timer or a queued call would not be found.
    const auto* advice = cells->findChild<QLabel*>("NoCellsLabel");
    QVERIFY(advice && advice->isVisible());
    tabs.setCurrentWidget(alarms);
    const auto* spread = alarms->findChild<QSpinBox*>("CellSpreadBox");
    QVERIFY(spread && spread->isVisible());
}

QTEST_MAIN(TestCellWindow)
#include "tst_cellwindow.moc"
