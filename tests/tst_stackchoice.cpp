/*
 * Seeds an SQLite database with the readings, cells and alarms of one or two battery stacks, opens
 * the main window over it, and checks what grid, chart, history, cell sweep and alarm log show for
 * the stack picked in the box. The fixture works in a fixed order: settings files, stored rows
 * through a short-lived session, then the window with a session of its own. Each test logs on
 * first and reads the widgets after that. The switching test also plays the device on a pty, so
 * that a live reply arrives while the other stack is on show.
 */
#include "PtyPair.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "TestWindow.h"
#include "core/records/CellTable.h"
#include "core/storage/CipherPassPhrase.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/DatabaseModule.h"
#include "core/storage/ReadingArchive.h"
#include "ui/alarms/AlarmLog.h"
#include "ui/replies/CapacityChart.h"
#include "ui/replies/HistoryPage.h"
#include "ui/storage/BatteryGrid.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <memory>

// The box "Stack" over a database that two stacks with the same unit numbers
// write into; the viewer is connected to the first.
namespace {
// Seed data of one stack. All its units share one charge text, so a single number in an assertion
// tells whose rows are shown.
struct Stack
{
    QString name;
    QStringList units;
    QString chargeText;
    // Stored for module 1 only, numbered from 0.
    int cells;
    bool alarm;
};
// Units 1 and 2 exist in both stacks, so only the stack name keeps their rows apart. Charge (40 or
// 90), cell count (2 or 3) and alarm (none or one) differ, so that each view reveals a mix-up.
const Stack TowerA{"tower-a", {"1", "2"}, "40", 2, false};
const Stack TowerB{"tower-b", {"1", "2", "3"}, "90", 3, true};

// Member order matters: the window is built on the environment, the dialogs and the session, and
// members are destroyed in reverse, so the window goes before what it refers to.
struct Fixture
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    PtyPair device;
    std::unique_ptr<DatabaseModule> session;
    std::unique_ptr<MainWindow> window;

    explicit Fixture(const QList<Stack>& stacks)
    {
        // Set ahead of load(). The variable outlives the fixture, but each fixture sets the same
        // value.
        qputenv("QVL_CIPHER_PASSPHRASE", "test pass phrase");
        const CredentialCipher cipher(CipherPassPhrase::load(environment));
        CredentialFile(environment.programDir() + "/VERADIVIVOVEDU.INI", cipher)
            .write({"sqlite:readings.db", "operator", "ABCD", "pw"});
        QFile ini(environment.programDir() + "/QVLVAVAvurir.INI");
        ini.open(QIODevice::WriteOnly);
        // The port is the slave end of the pty pair, which lets the test answer as the device. The
        // stack entry makes tower-a the connected one.
        ini.write("[ComPort]\nPort=" + device.slavePath().toLatin1() +
                  "\n[ORACLE]\nuseOracleDatabase=1\n[Monitor]\nstack=tower-a\n");
        // Closing writes out the buffered text before the window is built.
        ini.close();
        store(stacks);
        session = std::make_unique<DatabaseModule>(environment.programDir());
        window = std::make_unique<MainWindow>(environment, dialogs, *session);
    }

    // What loggers of the stacks stored: a reply, a cell table and maybe an alarm each.
    void store(const QList<Stack>& stacks)
    {
        // Local to this function, so this session is gone before the fixture creates the one the
        // window uses.
        DatabaseSession db(environment.programDir());
        db.LogonDatabase = "sqlite:readings.db";
        db.connect();
        ReadingArchive archive(db);
        archive.open();
        // Two minutes back, so a reply that arrives during the test is newer than the stored rows.
        const QDateTime at = environment.now().addSecs(-120); // the window's clock
        for (const Stack& stack : stacks) {
            QList<ModuleReading> reply;
            for (const QString& unit : stack.units) {
                ModuleReading reading{unit, "49871", "Normal", "Normal", stack.chargeText, "85", at};
                reading.stack = stack.name;
                reply << reading;
            }
            archive.appendReadings(reply);
            CellTable table;
            // Module 1 is in both stacks, so the size of cells(1) tells which stack's cells were
            // loaded.
            table.module = 1;
            table.stack = stack.name;
            for (int i = 0; i < stack.cells; ++i) {
                CellReading cell;
                cell.module = 1;
                cell.cell = i;
                cell.voltageMv = 3300 + i;
                table.readings << cell;
            }
            archive.appendCells(table, at);
            if (stack.alarm) {
                Alarm alarm;
                alarm.stack = stack.name;
                // Unit 3 exists in TowerB only.
                alarm.module = "3";
                alarm.subject = "Volt.St";
                alarm.what = "Volt.St is Low";
                alarm.value = "Low";
                alarm.raised = at;
                archive.alarmRaised(alarm);
            }
        }
    }

    const MainWindowUi& ui() const { return window->ui(); }
    // Reads the model from the top row down, so comparisons check the row order as well as the
    // values.
    QStringList gridColumn(int column) const
    {
        QStringList values;
        for (int r = 0; r < ui().batteryGrid->model()->rowCount(); ++r)
            values << ui().batteryGrid->model()->index(r, column).data().toString();
        return values;
    }
    QStringList boxItems() const
    {
        QStringList items;
        for (int i = 0; i < ui().stackBox->count(); ++i)
            items << ui().stackBox->itemText(i);
        return items;
    }
    // The units the History page draws, and the last charge of the first.
    QString history() const
    {
        HistoryPage* page = window->historyPage();
        page->refresh();
        QStringList units;
        for (const UnitHistory& unit : page->shown().units)
            units << unit.unit;
        // Handing back the status text makes a failed comparison print why nothing was drawn.
        if (!page->statusLabel()->text().isEmpty() && page->shown().units.isEmpty())
            return page->statusLabel()->text();
        // Units 1 and 2 with a last value of 40 give "1,2 at 40". The first unit must have at
        // least one point for last() to be valid.
        return units.join(',') + " at " +
               (page->shown().units.isEmpty() ? QString()
                                              : QString::number(page->shown().units[0].points.last().y()));
    }
};
} // namespace

class TestStackChoice : public QObject
{
    Q_OBJECT
private slots:
    void theChoiceSwitchesGridChartHistoryCellsAndAlarms();
    void oneStackShowsTheWindowAsBefore();
};

void TestStackChoice::theChoiceSwitchesGridChartHistoryCellsAndAlarms()
{
    Fixture f({TowerA, TowerB});
    QVERIFY(f.window->startupLogon());
    // Offered, the connected stack first chosen; the grid shows whose row it is.
    QVERIFY(f.ui().stackBox->isVisibleTo(f.window.get()));
    QCOMPARE(f.boxItems(), QStringList({"tower-a (connected)", "tower-b"}));
    QCOMPARE(f.ui().stackBox->currentText(), QString("tower-a (connected)"));
    QCOMPARE(f.ui().batteryGrid->model()->columnCount(), 9);
    QCOMPARE(f.ui().batteryGrid->columnTitle(8), QString("Stack"));
    // Stored as 1, 2 and shown as 2, 1: the higher unit of a reply stands on top.
    QCOMPARE(f.gridColumn(2), QStringList({"2", "1"}));
    QCOMPARE(f.gridColumn(8), QStringList({"tower-a", "tower-a"}));
    QCOMPARE(f.history(), QString("1,2 at 40"));
    // The Cells and Alarms pages show the connected stack's sweep of this run, none yet.
    QVERIFY(f.window->cellSweep().isEmpty());
    QCOMPARE(f.window->alarmLog().rowCount(), 0);

    // The other stack, as the operator picks it.
    emit f.ui().stackBox->activated(1);
    // Emitting activated() stands in for the pick, because Qt sends that signal for a user's
    // choice and not for setCurrentIndex(). Its argument is the index in the box, so 1 is tower-b.
    QCOMPARE(f.window->stackChoice().shown(), QString("tower-b"));
    QCOMPARE(f.gridColumn(2), QStringList({"3", "2", "1"}));
    QCOMPARE(f.gridColumn(8), QStringList({"tower-b", "tower-b", "tower-b"}));
    QCOMPARE(f.gridColumn(6), QStringList({"90", "90", "90"}));
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 3);
    QCOMPARE(f.history(), QString("1,2,3 at 90"));
    QCOMPARE(f.window->cellSweep().cells(1).size(), 3);
    QCOMPARE(f.window->alarmLog().rowCount(), 1);
    QCOMPARE(f.window->alarmLog().at(0).module, QString("3"));
    // A reply of the connected stack meanwhile is stored under it, not shown here.
    f.window->connectPort();
    // Stopped so that the window's own first poll does not get in the way of the scripted answer.
    f.window->firstPollDelay().stop();
    // The 41 % sets these rows apart from the stored 40 and 90, and the "Low" of unit 1 gives
    // tower-a an alarm.
    answerCommand(*f.window, f.device, "unit",
                  "Index  Volt   Curr   Tempr  Base.St  Volt.St  Temp.St  Coulomb\r\n"
                  "1  49871  -1200  23000  Dischg  Low  Normal  41%\r\n"
                  "2  49872  -1200  23000  Dischg  Normal  Normal  41%\r\n");
    QCOMPARE(f.gridColumn(8), QStringList({"tower-b", "tower-b", "tower-b"}));
    QCOMPARE(f.window->alarmLog().rowCount(), 1);
    QVERIFY(f.dialogs.messages.isEmpty());

    // And back: the connected stack, as the database keeps it, with the reply and its alarm.
    emit f.ui().stackBox->activated(0);
    // Two replies of two units each: the new one at 41 % on top, the seeded one at 40 % below.
    QCOMPARE(f.gridColumn(2), QStringList({"2", "1", "2", "1"}));
    QCOMPARE(f.gridColumn(6), QStringList({"41", "41", "40", "40"}));
    QCOMPARE(f.ui().capacityChart->ahValues(), QList<double>({41, 41, 40, 40}));
    QCOMPARE(f.history(), QString("1,2 at 41"));
    QCOMPARE(f.window->cellSweep().cells(1).size(), 2);
    QCOMPARE(f.window->alarmLog().rowCount(), 1);
    // The count is 1 for either stack here, so the stack name has to show that the log was
    // switched.
    QCOMPARE(f.window->alarmLog().at(0).stack, QString("tower-a"));
    // With the memory store the box is not offered.
    f.ui().useDatabaseBox->setChecked(false);
    QVERIFY(!f.ui().stackBox->isVisibleTo(f.window.get()));
}

void TestStackChoice::oneStackShowsTheWindowAsBefore()
{
    Fixture f({TowerA});
    QVERIFY(f.window->startupLogon());
    QVERIFY(!f.ui().stackBox->isVisibleTo(f.window.get()));
    QVERIFY(!f.ui().stackCaption->isVisibleTo(f.window.get()));
    // One column fewer than with two stacks: the Stack column is absent.
    QCOMPARE(f.ui().batteryGrid->model()->columnCount(), 8);
    QCOMPARE(f.gridColumn(2), QStringList({"2", "1"}));
    QCOMPARE(f.history(), QString("1,2 at 40"));
}

// The window and its widgets need a QApplication, which this main creates.
QTEST_MAIN(TestStackChoice)
#include "tst_stackchoice.moc"
