/*
 * Drives a MainWindow through its two reading stores, memory and database, and checks what the
 * grid, chart, status line, dialogs and tables hold afterwards. Readings enter as text:
 * unitReply() connects the port and has a "unit" command answered through the pseudo terminal, and
 * the rows end up in the store that is active. Database rows are written on the archive's own
 * thread, so tests wait for them with the QTRY macros. Fixture::restart() plays a new run in the
 * same folder, which shows what outlives a window. Two tests need PostgreSQL and are skipped
 * without it.
 */
#include "LoopStallMeter.h"
#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "TestWindow.h"
#include "core/console/ComPort.h"
#include "core/storage/CipherPassPhrase.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "core/storage/DatabaseModule.h"
#include "core/storage/PendingReadings.h"
#include "ui/replies/CapacityChart.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/storage/ReadingTableModel.h"
#include "window/MainWindow.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

namespace {
const QByteArray Header =
    "Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  Volt.St  "
    "Temp.St  Coulomb  Time                 WH.Coulomb\r\n";
// One line of a "unit" reply. The unit's last digit is worked into the voltage and the charge to
// tell rows apart: unit 1 gives 49871 and 81%, unit 10 gives 49870 and 80%. A voltState other than
// "Normal" is what the tests use to raise an alarm.
QByteArray row(int unit, const char* voltState = "Normal")
{
    return QByteArray::number(unit) + "  4987" + QByteArray::number(unit % 10) +
           "  -1200  23000  22400  23400  3320  3330  Dischg  Normal  " + voltState + "  Normal  8" +
           QByteArray::number(unit % 10) + "%  2025-03-16 14:05:33  80%\r\n";
}

const QByteArray CellTableBody =
    "Battery  Volt     Curr     Tempr    Base State   Volt. State  Curr. State  Temp. State  Coulomb\r\n"
    "0        3379     4076     14000    Charge       Normal       Normal       Normal        89%      42586 "
    "mAH\r\n"
    "1        3381     4076     13000    Charge       Normal       Normal       Normal        89%      42586 "
    "mAH\r\n";

// Rows of a table of the database the window stores into.
int rowsOf(const DatabaseModule& module, const QString& table)
{
    // Gives -1 when the query fails, so that a missing table is not mistaken for an empty one. The
    // name is pasted into the statement as it stands, which lets a caller append a WHERE clause to
    // it.
    QSqlQuery q(module.session.database());
    return q.exec("SELECT COUNT(*) FROM " + table) && q.next() ? q.value(0).toInt() : -1;
}

// The freeze's length; QVL_TEST_FREEZE_S makes it longer (the figures of a 60 s hang).
int freezeMs(int least)
{
    // An unset or non-numeric variable reads as 0, so least applies; a value of 60 gives 60000 ms
    // unless least is longer.
    return std::max(least, qEnvironmentVariableIntValue("QVL_TEST_FREEZE_S") * 1000);
}

// The order of the members matters: the window is declared after the environment, the dialogs and
// the session it is built on, so it is destroyed before them.
struct Fixture
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    std::unique_ptr<DatabaseModule> session;
    std::unique_ptr<MainWindow> window;
    PtyPair device;

    // useDatabase: the settings file has "Use ORACLE DB" on; credentials for an SQLite file are stored.
    explicit Fixture(bool useDatabase, bool storeCredentials = true)
    {
        // Set before the cipher is made, so that the credentials written here and the window that
        // reads them later work with the same pass phrase.
        qputenv("QVL_CIPHER_PASSPHRASE", "test pass phrase");
        if (storeCredentials) {
            const CredentialCipher cipher(CipherPassPhrase::load(environment));
            CredentialFile(environment.programDir() + "/VERADIVIVOVEDU.INI", cipher)
                .write({"sqlite:readings.db", "operator", "ABCD", "pw"});
        }
        // Both files have to be on disk before restart() builds the window, since that is when the
        // window takes up its settings.
        QFile ini(environment.programDir() + "/QVLVAVAvurir.INI");
        ini.open(QIODevice::WriteOnly);
        ini.write("[ComPort]\nPort=" + device.slavePath().toLatin1() +
                  "\n[ORACLE]\nuseOracleDatabase=" + (useDatabase ? "1" : "0") + "\n");
        ini.close();
        restart();
    }
    // A new run of the program in the same folders.
    void restart()
    {
        // The old window goes first because it was built on the old module; replacing the session
        // under a living window would leave it with a dangling reference.
        window.reset();
        session = std::make_unique<DatabaseModule>(environment.programDir());
        window = std::make_unique<MainWindow>(environment, dialogs, *session);
    }
    const MainWindowUi& ui() const { return window->ui(); }
    void unitReply(const QByteArray& rows)
    {
        // The delay before the first poll is stopped right after connecting, so that the window's
        // own polling does not put a command between the ones the test answers.
        window->connectPort();
        window->firstPollDelay().stop();
        answerCommand(*window, device, "unit", Header + rows);
    }
    // Reads the model from top to bottom, so the list also shows the order of the rows. A reading
    // that has no identifier yet gives an empty string in column 0, which some tests look for.
    QStringList gridColumn(int column) const
    {
        QStringList values;
        for (int r = 0; r < ui().batteryGrid->model()->rowCount(); ++r)
            values << ui().batteryGrid->model()->index(r, column).data().toString();
        return values;
    }
};
} // namespace

class TestStoreSwitch : public QObject
{
    Q_OBJECT
private slots:
    void startupWithTheDatabaseShowsItNewestFirst();
    void failedStartupLogonEndsWithoutAWindow();
    void unitRepliesGoToTheDatabaseAndTheChartFollows();
    void switchingBackAndForthKeepsTheMemoryReadings();
    void titleClicksSortAndMark();
    void titleClickWithoutALogonReportsAndLeavesTheTitles();
    void tickingWithoutALogonLogsOnOrDisablesTheOption();
    void readingsWaitOnTheStatusLineWhileTheServerIsAway();
    void cellTablesAndAlarmsGoToTheDatabaseWhileItIsActive();
    void whatIsStoredCarriesTheConnectedStack();
    void aWaitingFileThatCannotBeUsedIsSaidOnTheStatusLine();
    void aHangingDatabaseHoldsNeitherTheWindowNorItsPolls();
    void aDamagedDatabaseFileIsNamedWithWhatToDo();
    void theMemoryStoreForOneRunLeavesTheSettingsAlone();
};

void TestStoreSwitch::startupWithTheDatabaseShowsItNewestFirst()
{
    Fixture f(true);
    QVERIFY(f.window->startupLogon());
    f.unitReply(row(1) + row(2));
    // The first run has left two rows in the SQLite file. The new window already points at the
    // database store but must leave it closed until the logon.
    f.restart();
    QVERIFY(f.ui().useDatabaseBox->isChecked());
    QVERIFY(!f.window->databaseLoggedOn());
    QCOMPARE(f.window->activeStore(), &f.window->databaseStore());
    QVERIFY(!f.window->databaseStore().isOpen()); // bound, not opened before the logon
    QVERIFY(f.window->startupLogon());
    QVERIFY(f.window->databaseLoggedOn());
    QCOMPARE(f.dialogs.dialogsShown, 0); // silent
    // Unit 2 was stored after unit 1 and so has the higher ID, which puts it on top in the default
    // order.
    QCOMPARE(f.gridColumn(2), QStringList({"2", "1"}));
    QVERIFY(f.gridColumn(0)[0].toInt() > f.gridColumn(0)[1].toInt());
    QVERIFY(!f.ui().exportButton->isEnabled());
    QVERIFY(f.ui().exportPanel->isHidden());
    QVERIFY(f.ui().exportFilePanel->isHidden());
    QCOMPARE(f.ui().batteryGrid->columnTitle(4), QString("Volt State"));
}

void TestStoreSwitch::failedStartupLogonEndsWithoutAWindow()
{
    // Without a credential file the logon has to ask the operator, and each queued answer rejects
    // one dialog. The refusal comes back as false and a message, not as an exception.
    Fixture f(true, false);
    for (int i = 0; i < 4; ++i)
        f.dialogs.answerNext([](QDialog&) { return int(QDialog::Rejected); });
    QVERIFY(!f.window->startupLogon());
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.window->databaseLoggedOn());
    QCOMPARE(f.dialogs.messages.last().text, QString("ORACLE DB logon failed!"));
}

void TestStoreSwitch::unitRepliesGoToTheDatabaseAndTheChartFollows()
{
    Fixture f(true);
    QVERIFY(f.window->startupLogon());
    f.unitReply(row(1) + row(2) + row(3));
    QCOMPARE(f.window->databaseStore().rowCount(), 3);
    QCOMPARE(f.window->memoryStore().rowCount(), 0); // not touched
    QVERIFY(f.ui().capacityChart->boundTable());
    // The cast brings both sides to the same pointer type, which QCOMPARE needs; what is compared
    // is the identity of the store, not its contents.
    QCOMPARE(&f.ui().capacityChart->boundTable()->store(), static_cast<ReadingStore*>(&f.window->databaseStore()));
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 3);
    // A second reading of unit 1 is a new row and does not replace the earlier one: 3 + 1 = 4 in
    // the store and in the chart.
    f.unitReply(row(1));
    QCOMPARE(f.window->databaseStore().rowCount(), 4); // every reading is kept
    QCOMPARE(f.ui().capacityChart->ahValues().size(), 4);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestStoreSwitch::switchingBackAndForthKeepsTheMemoryReadings()
{
    Fixture f(false);
    f.unitReply(row(7) + row(8));
    QCOMPARE(f.gridColumn(2), QStringList({"7", "8"}));
    QVERIFY(f.ui().exportButton->isEnabled());
    // Ticked by code in a run without a logon: the closed database store, no dialog.
    f.ui().useDatabaseBox->setChecked(true);
    QCOMPARE(f.gridColumn(2), QStringList());
    QVERIFY(f.ui().exportPanel->isHidden());
    QCOMPARE(f.dialogs.dialogsShown, 0);
    f.unitReply(row(9)); // cannot be stored: reported without blocking
    QVERIFY(f.ui().statusLabel->text().contains("closed dataset"));
    f.ui().useDatabaseBox->setChecked(false);
    // Unit 9 arrived while the closed database store was active. It was not diverted to memory, so
    // the list is the same as before the switch.
    QCOMPARE(f.gridColumn(2), QStringList({"7", "8"}));
    QVERIFY(f.ui().exportButton->isEnabled());
    QVERIFY(!f.ui().exportPanel->isHidden());
}

void TestStoreSwitch::titleClicksSortAndMark()
{
    Fixture f(true);
    QVERIFY(f.window->startupLogon());
    // Unit 10 is there to tell text order from number order, and the three states differ from the
    // order of arrival, so an unsorted grid would be noticed.
    f.unitReply(row(1, "Low") + row(2, "High") + row(10, "Mid"));
    QTRY_COMPARE(rowsOf(*f.session, "VAVAVURIR"), 3); // stored on the archive's thread
    auto* header = f.ui().batteryGrid->horizontalHeader();
    emit header->sectionClicked(4); // "Volt State"
    QCOMPARE(f.ui().batteryGrid->columnTitle(4), QString("Volt State \r DESC"));
    QCOMPARE(f.ui().batteryGrid->sortType(4), BatteryGrid::SortType::Descending);
    // The first click on a title sorts downwards by text: "Mid", "Low", "High". The next click on
    // the same title turns the order round.
    QCOMPARE(f.gridColumn(4), QStringList({"Mid", "Low", "High"}));
    emit header->sectionClicked(4);
    QCOMPARE(f.ui().batteryGrid->columnTitle(4), QString("Volt State \r ASC"));
    QCOMPARE(f.gridColumn(4), QStringList({"High", "Low", "Mid"}));
    emit header->sectionClicked(2); // "Unit": the marker moves
    QCOMPARE(f.ui().batteryGrid->columnTitle(4), QString("Volt State"));
    QCOMPARE(f.ui().batteryGrid->sortType(4), BatteryGrid::SortType::None);
    QCOMPARE(f.ui().batteryGrid->columnTitle(2), QString("Unit \r DESC"));
    // Units are sorted as text here: "2" comes before "10" and "1" in descending order, where
    // numbers would give 10, 2, 1.
    QCOMPARE(f.gridColumn(2), QStringList({"2", "10", "1"}));
    emit header->sectionClicked(0);
    QCOMPARE(f.ui().batteryGrid->columnTitle(0), QString("ID \r DESC"));
    // Off and on again: the default order is back.
    f.ui().useDatabaseBox->setChecked(false);
    f.ui().useDatabaseBox->setChecked(true);
    QCOMPARE(f.window->databaseStore().order(), ReadingOrder::newestFirst());
    // Identifiers rise in the order of arrival 1, 2, 10, so newest first starts with 10. The order
    // by unit seen above would have started with 2.
    QCOMPARE(f.gridColumn(2), QStringList({"10", "2", "1"}));
}

void TestStoreSwitch::titleClickWithoutALogonReportsAndLeavesTheTitles()
{
    Fixture f(false);
    emit f.ui().batteryGrid->horizontalHeader()->sectionClicked(3);
    // The refused sort must leave no trace in the header: one message, and the title keeps its
    // plain text without a marker for an order that was not applied.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("Not logged on."));
    QCOMPARE(f.ui().batteryGrid->columnTitle(3), QString("Volt"));
    QCOMPARE(f.ui().batteryGrid->sortType(3), BatteryGrid::SortType::None);
}

void TestStoreSwitch::tickingWithoutALogonLogsOnOrDisablesTheOption()
{
    {
        // The block ends the first window together with its port and environment before the second
        // fixture is built.
        Fixture f(false);
        // click() emits clicked() as a press of the mouse does, while setChecked() emits just
        // toggled(). That is the difference from the test above, where ticking by code led to no
        // logon.
        f.ui().useDatabaseBox->click(); // the operator's tick: logs on silently
        QVERIFY(f.window->databaseLoggedOn());
        QVERIFY(f.window->databaseStore().isOpen());
        QCOMPARE(f.window->activeStore(), &f.window->databaseStore());
    }
    Fixture f(false, false);
    qputenv("QVL_CIPHER_PASSPHRASE", "test pass phrase");
    for (int i = 0; i < 4; ++i)
        f.dialogs.answerNext([](QDialog&) { return int(QDialog::Rejected); });
    f.ui().useDatabaseBox->click();
    // After the refused logon the box is unticked and disabled, and the memory store is active
    // with its export, so the run can go on without a database.
    QVERIFY(!f.ui().useDatabaseBox->isChecked());
    QVERIFY(!f.ui().useDatabaseBox->isEnabled());
    QCOMPARE(f.window->activeStore(), &f.window->memoryStore());
    QVERIFY(f.ui().exportButton->isEnabled());
}

void TestStoreSwitch::readingsWaitOnTheStatusLineWhileTheServerIsAway()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    Fixture f(true, false);
    const CredentialCipher cipher(CipherPassPhrase::load(f.environment));
    CredentialFile(f.environment.programDir() + "/VERADIVIVOVEDU.INI", cipher)
        .write({TestPostgres::databaseValue(), TestPostgres::user(), "ABCD", TestPostgres::password()});
    // The constructor has already built a window, before these credentials existed. A new run is
    // needed to log on to the PostgreSQL server with them.
    f.restart();
    QVERIFY(f.window->startupLogon());
    f.unitReply(row(1) + row(2));
    QTRY_COMPARE(rowsOf(*f.session, "VAVAVURIR"), 2); // stored on the archive's thread
    TestPostgres::RestartGuard server;
    QVERIFY(server.stop());
    // Two readings and then one more arrive while the server is down, which makes the 3 that the
    // status line has to report.
    f.unitReply(row(1) + row(2));
    f.unitReply(row(3));
    QVERIFY(f.dialogs.messages.isEmpty()); // polling goes on without boxes
    QTRY_VERIFY2(f.ui().statusLabel->text().contains("3 reading(s) wait"),
                 qPrintable(f.ui().statusLabel->text()));
    // Two stored rows and three waiting ones, newest first: 3, then the pair 2, 1 read after the
    // stop, then the pair 2, 1 read before it.
    QCOMPARE(f.gridColumn(2), QStringList({"3", "2", "1", "2", "1"})); // shown while they wait
    QCOMPARE(f.ui().capacityChart->labels().first(), QString("3"));

    // The program is closed while they wait and started again once the server is back.
    f.restart();
    QVERIFY(server.start());
    QVERIFY(f.window->startupLogon());
    QTRY_VERIFY2(f.ui().statusLabel->text().contains("3 waiting reading(s) stored"),
                 qPrintable(f.ui().statusLabel->text()));
    QCOMPARE(f.window->databaseStore().waitingReadings(), 0);
    QTRY_COMPARE(f.gridColumn(2), QStringList({"3", "2", "1", "2", "1"}));
    // An empty identifier would mark a reading that is shown but not yet stored. Together with the
    // five units above, this shows that none was lost or added twice.
    QVERIFY(!f.gridColumn(0).contains(QString())); // each stored once, with its identifier
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestStoreSwitch::aWaitingFileThatCannotBeUsedIsSaidOnTheStatusLine()
{
    Fixture f(true);
    const QString waiting = f.environment.programDir() + "/" + PendingReadings::FileName;
    // A folder under the waiting file's name cannot be opened as a file. Unlike withdrawn
    // permissions, this also stops a user with full rights.
    QVERIFY(QDir().mkdir(waiting));
    QVERIFY(f.window->startupLogon());
    QTRY_VERIFY2(f.ui().statusLabel->text().contains(waiting) && f.ui().statusLabel->text().contains("folder"),
                 qPrintable(f.ui().statusLabel->text()));
    f.unitReply(row(1) + row(2)); // the database takes them: nothing needs the file
    QCOMPARE(f.window->databaseStore().rowCount(), 2);
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestStoreSwitch::cellTablesAndAlarmsGoToTheDatabaseWhileItIsActive()
{
    Fixture f(true);
    QVERIFY(f.window->startupLogon());
    // Unit 1 reports "Low" and raises the one alarm expected below; unit 2 is normal and raises
    // none. The "bat 1" reply has two cells, hence two rows in the cell table.
    f.unitReply(row(1, "Low") + row(2));
    answerCommand(*f.window, f.device, "bat 1", CellTableBody);
    // Stored on the archive's own thread.
    QTRY_COMPARE(rowsOf(*f.session, "VAVAVURIR_CELLS"), 2);
    QTRY_COMPARE(rowsOf(*f.session, "VAVAVURIR_ALARMS"), 1);
    // With unit 1 back to "Normal" the existing alarm gets its CLEARED time, and no second row is
    // added.
    f.unitReply(row(1) + row(2));
    QTRY_COMPARE(rowsOf(*f.session, "VAVAVURIR_ALARMS WHERE CLEARED IS NOT NULL"), 1);

    // The memory store: the cells and alarms of the run stay out of the database.
    f.ui().useDatabaseBox->setChecked(false);
    QCOMPARE(f.window->activeStore(), static_cast<ReadingStore*>(&f.window->memoryStore()));
    answerCommand(*f.window, f.device, "bat 1", CellTableBody);
    // Had these gone to the database, the table of cells would hold 4 rows and the one of alarms
    // 2.
    f.unitReply(row(1, "High") + row(2));
    QCOMPARE(rowsOf(*f.session, "VAVAVURIR_CELLS"), 2);
    QCOMPARE(rowsOf(*f.session, "VAVAVURIR_ALARMS"), 1);
}

void TestStoreSwitch::aHangingDatabaseHoldsNeitherTheWindowNorItsPolls()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    // Two simulated units mean two rows per poll, which is the basis of the 2 * polls comparisons
    // below.
    SimulatorProcess simulator({"--units", "2"});
    // The window reaches the server through this proxy, while the counting queries of the test
    // must still be answered during a freeze, so they do not take that way.
    const auto proxy = TestPostgres::proxy();
    Fixture f(true, false);
    const CredentialCipher cipher(CipherPassPhrase::load(f.environment));
    CredentialFile(f.environment.programDir() + "/VERADIVIVOVEDU.INI", cipher)
        .write({TestPostgres::addressThrough(*proxy), TestPostgres::user(), "ABCD", TestPostgres::password()});
    // Counted across both runs and therefore declared outside the lambda: the table also keeps the
    // rows of the first run, so 2 * polls has to cover them.
    int polls = 0;
    const auto run = [&] {
        f.restart();
        // The window is the context object, so the connection ends with it and a later run does
        // not count polls twice.
        QObject::connect(&f.window->monitor(), &StackMonitor::updated, f.window.get(), [&polls](const StackUpdate& u) {
            if (u.content<ModuleTableReading>())
                ++polls;
        });
        ComPortSettings settings = f.window->comPort().settings();
        settings.port = simulator.devicePath();
        f.window->comPort().setSettings(settings);
        // The logon comes before the port is connected, so that the database is ready when the
        // first poll delivers its rows.
        QVERIFY(f.window->startupLogon());
        f.ui().pollIntervalBox->setValue(1);
        f.window->connectPort();
    };
    // A unit has one row per creation time, so a group with more than one row is a reading that
    // was stored twice. The outer query counts such groups.
    const QString doubles = "SELECT COUNT(*) FROM (SELECT 1 FROM VAVAVURIR GROUP BY UNIT, CREATED HAVING COUNT(*) > 1) D";
    run();
    QTRY_VERIFY_WITH_TIMEOUT(polls >= 2 && TestPostgres::number("SELECT COUNT(*) FROM VAVAVURIR") == 2 * polls, 15000);
    QTRY_VERIFY(!f.gridColumn(0).contains(QString())); // the grid has the identifiers

    proxy->freeze();
    // Started after the freeze, so that the longest stall it reports belongs to the time in which
    // the database does not answer.
    LoopStallMeter meter;
    const int before = polls;
    // Goes 3 s beyond the archive's limit for a call, so that the limit runs out while the
    // database is still frozen.
    QTest::qWait(freezeMs(ReadingArchive::CallLimitMs + 3000));
    qInfo("Database frozen: the window's longest stall %lld ms; %d poll(s) meanwhile", meter.longestMs(),
          polls - before);
    QVERIFY2(meter.longestMs() < 200, "the window waited on the database");
    // Asks for at least one poll in two seconds, which leaves room for a slow machine: a freeze of
    // 60000 ms requires 30 polls.
    QVERIFY(polls - before >= freezeMs(ReadingArchive::CallLimitMs + 3000) / 2000); // at their interval
    QVERIFY2(f.ui().statusLabel->text().contains("reading(s) wait for the database"),
             qPrintable(f.ui().statusLabel->text()));
    QVERIFY(f.dialogs.messages.isEmpty());

    // Thawed: every reading is stored once.
    proxy->thaw();
    // An empty queue alone would also fit readings that were dropped, so the number of rows has to
    // match too. The query for doubles then rules out that one lost reading is made up for by
    // another stored twice.
    QTRY_VERIFY_WITH_TIMEOUT(f.window->databaseStore().waitingReadings() == 0 &&
                                 TestPostgres::number("SELECT COUNT(*) FROM VAVAVURIR") == 2 * polls,
                             3 * ReadingArchive::LongestRetryMs);
    QCOMPARE(TestPostgres::number(doubles), 0);

    // Closed while it hangs: the window ends at once and keeps what waits.
    proxy->freeze();
    const int frozenAt = polls;
    // Two more polls during the freeze make sure that something is waiting when the window is
    // closed.
    QTRY_VERIFY_WITH_TIMEOUT(polls >= frozenAt + 2, 10000);
    // Disconnected before the count is taken, so that no further poll can arrive and read stays
    // the final figure of this run.
    f.window->disconnectPort();
    const int read = polls;
    QElapsedTimer closing;
    closing.start();
    // The account tells what became of the readings still on their way: none lost, some waiting
    // for the next run, and the archive's thread ended and not abandoned.
    const ExitAccount account = f.window->stopArchive();
    qInfo("Window's archive stopped in %lld ms while the database hangs", closing.elapsed());
    QVERIFY(closing.elapsed() < ArchiveHost::StopWaitMs + 1000); // it does not wait for the hung call
    QVERIFY(!account.abandoned);
    QCOMPARE(account.lost, 0);
    QVERIFY(account.waiting > 0);
    proxy->thaw();
    // The next run stores them first, then its own, once each.
    run();
    // Requiring more polls than the first run had proves that the new run also stored readings of
    // its own, not just the ones left waiting.
    QTRY_VERIFY_WITH_TIMEOUT(polls > read && TestPostgres::number("SELECT COUNT(*) FROM VAVAVURIR") == 2 * polls, 20000);
    QCOMPARE(TestPostgres::number(doubles), 0);
}

void TestStoreSwitch::aDamagedDatabaseFileIsNamedWithWhatToDo()
{
    Fixture f(true);
    const QString file = f.environment.programDir() + "/readings.db";
    // A block of 'x' lacks the header of an SQLite file, so SQLite refuses it. It can be written
    // after the window is built because the store is not opened before the logon.
    writeFile(file, QByteArray(4096, 'x'));
    try {
        // A damaged file is reported by an exception, unlike a refused logon, which returns false.
        // The caller gets a text that names the file and the option to start without it.
        f.window->startupLogon();
        QFAIL("a damaged file was used");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.text().startsWith("The database file " + file + " cannot be used: "), qPrintable(error.text()));
        QVERIFY2(error.text().contains("start the viewer with --memory-store"), qPrintable(error.text()));
    }
    QVERIFY(!f.window->databaseStore().isOpen());
}

void TestStoreSwitch::theMemoryStoreForOneRunLeavesTheSettingsAlone()
{
    Fixture f(true);
    f.window->useMemoryStoreForThisRun();
    QVERIFY(!f.ui().useDatabaseBox->isChecked());
    QVERIFY(!f.ui().useDatabaseBox->isEnabled()); // not for this run
    QCOMPARE(f.window->activeStore(), static_cast<ReadingStore*>(&f.window->memoryStore()));
    f.unitReply(row(1) + row(2));
    QCOMPARE(f.window->memoryStore().rowCount(), 2);
    QVERIFY(f.ui().exportButton->isEnabled());
    // SQLite would create the file on opening it, so its absence shows that the database was not
    // touched.
    QVERIFY(!QFile::exists(f.environment.programDir() + "/readings.db")); // never logged on
    QCOMPARE(f.dialogs.dialogsShown, 0);
    // Saved and loaded meanwhile: the settings file keeps its choice.
    f.window->saveSettings();
    f.window->loadSettings();
    QVERIFY(!f.ui().useDatabaseBox->isChecked());
    QVERIFY(readFile(f.environment.programDir() + "/QVLVAVAvurir.INI").contains("useOracleDatabase=1"));
    // The memory store was chosen on the old window object, so a new one follows the settings file
    // again.
    f.restart();
    QVERIFY(f.ui().useDatabaseBox->isChecked());
}

void TestStoreSwitch::whatIsStoredCarriesTheConnectedStack()
{
    Fixture f(true);
    QVERIFY(f.window->startupLogon());
    // Lists the different stack names in a table, sorted. SQLite compares text by byte, which puts
    // capitals before small letters: "SIM-GARAGE" comes before "port-...".
    const auto stacksOf = [&f](const QString& table) {
        QSqlQuery q(f.session->session.database());
        q.exec("SELECT DISTINCT STACK FROM " + table + " ORDER BY STACK");
        QStringList stacks;
        while (q.next())
            stacks << q.value(0).toString();
        return stacks;
    };
    // Before "info" has named the barcode: the port's name, as the logger makes it.
    const QString byPort = "port-" + QString(f.device.slavePath()).remove("/dev/").replace('/', '_');
    f.unitReply(row(1, "Low") + row(2));
    QCOMPARE(f.window->link().stack(), byPort);
    QTRY_COMPARE(stacksOf("VAVAVURIR"), QStringList({byPort}));
    QTRY_COMPARE(stacksOf("VAVAVURIR_ALARMS"), QStringList({byPort}));
    // Once the operator has asked "info", its barcode.
    answerCommand(*f.window, f.device, "info",
                  "Device address      : 1\r\nBarcode             : SIM-GARAGE\r\n");
    answerCommand(*f.window, f.device, "bat 1", CellTableBody);
    f.unitReply(row(1) + row(2));
    // Rows stored before the barcode was known keep the port's name, so both names remain in the
    // table. The cells were first read after "info" and carry the barcode alone.
    QTRY_COMPARE(stacksOf("VAVAVURIR"), QStringList({"SIM-GARAGE", byPort}));
    QTRY_COMPARE(stacksOf("VAVAVURIR_CELLS"), QStringList({"SIM-GARAGE"}));

    // A stack the settings name wins, from the next run on.
    QFile ini(f.environment.programDir() + "/QVLVAVAvurir.INI");
    // Appending keeps the [ORACLE] section, so the next run still uses the database.
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Monitor]\nstack=garage_2\n");
    ini.close();
    f.restart();
    QVERIFY(f.window->startupLogon());
    // One reading comes before "info" and one after it: the name from the settings must hold in
    // place of the port's name as well as the barcode.
    f.unitReply(row(1));
    answerCommand(*f.window, f.device, "info", "Barcode             : SIM-GARAGE\r\n");
    f.unitReply(row(2));
    const auto newest = [&f] {
        QSqlQuery q(f.session->session.database());
        q.exec("SELECT UNIT, STACK FROM VAVAVURIR ORDER BY VAVAVURIR_ID DESC LIMIT 2");
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + "@" + q.value(1).toString();
        return rows;
    };
    // The highest identifier comes first, so unit 2 leads; LIMIT 2 leaves out the rows of the run
    // before.
    QTRY_COMPARE(newest(), QStringList({"2@garage_2", "1@garage_2"}));
}

QTEST_MAIN(TestStoreSwitch)
#include "tst_storeswitch.moc"
