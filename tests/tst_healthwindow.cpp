/*
 * Drives the Health page in the main window while a simulated console answers. Fixture starts the
 * simulator, points the window at its port and records each command the session sends, so a test
 * can check both what was asked and what the page shows. Listings reach the page either by typed
 * commands or by the health round that runs with the polls. Work that waits on the simulator is
 * checked with time limits, since the replies come through the event loop.
 */
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "core/health/LastHealth.h"
#include "ui/health/HealthModuleModel.h"
#include "ui/cells/CellPage.h"
#include "ui/health/HealthPage.h"
#include "ui/widgets/ValueLabel.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// The Health page in the real window over the simulator.
namespace {
// Connecting is a step of its own, so a test can set the poll intervals first. The list sent holds
// polled and typed commands alike, in the order of sending.
struct Fixture : TestWindow
{
    SimulatorProcess sim;
    QStringList sent;

    explicit Fixture(const QStringList& simulator) : sim(simulator)
    {
        // The qualified name is needed: a bare connect would find the member function of this
        // struct.
        QObject::connect(&window.session(), &ConsoleSession::sending, [this](const QString& c) { sent << c; });
        usePort(sim.devicePath());
    }
    void connect()
    {
        ui().connectButton->click();
        // Waits for the first "stat" to be received, so that a test starts with a console known to
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(window.statReceived(), 10000);
    }
    void type(const QString& command)
    {
        ui().commandEdit->setText(command);
        ui().sendButton->click();
    }
    QString text(int row, HealthModuleModel::Column column) const
    {
        return window.healthPage()->moduleModel()->text(row, column);
    }
};
} // namespace

class TestHealthWindow : public QObject
{
    Q_OBJECT
private slots:
    void pageSitsBesideCellsAndIsMadeWhenFirstShown();
    void typedListingsFillThePage();
    void healthSettingAsksTheRoundOnThePolls();
    void consoleWithoutHealthListingsIsNotAskedAgain();
};

// Uses the plain window without a simulator, as the page's place and its late creation need no
// console.
void TestHealthWindow::pageSitsBesideCellsAndIsMadeWhenFirstShown()
{
    TestWindow f;
    QTabWidget* tabs = f.ui().readingPages;
    const int health = tabs->indexOf(f.window.healthPage());
    QCOMPARE(tabs->tabText(health), QString("Health"));
    QCOMPARE(health, tabs->indexOf(f.window.cellPage()) + 1);
    // The page itself is in the tabs from the start, but its table must not exist before the tab
    // is shown.
    QVERIFY(!f.window.healthPage()->findChild<QTableView*>());
    QVERIFY(f.showOnScreen());
    tabs->setCurrentIndex(health);
    QVERIFY(f.window.healthPage()->findChild<QTableView*>("HealthModuleTable"));
    QVERIFY(!f.window.healthPage()->showsHealth());
    QCOMPARE(f.window.healthPage()->intervalBox()->value(), 0);
}

void TestHealthWindow::typedListingsFillThePage()
{
    Fixture f({"--firmware", "lv", "--units", "2"});
    f.connect();
    // Checks the model's signals and indexes while the replies fill it, and reports a breach as a
    // test failure.
    QAbstractItemModelTester tester(f.window.healthPage()->moduleModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const QString& command : {QString("pwrsys"), QString("stat 2"), QString("soh 2")}) {
        // The count before typing is needed because no reply is awaited at first either. Without
        // it the wait below could end before the command had gone out.
        const int before = int(f.sent.size());
        f.type(command);
        QTRY_VERIFY(f.sent.size() > before && !f.window.session().awaitingReply());
    }
    QTRY_VERIFY(f.window.health().module(2).cells.has_value());
    QVERIFY(f.window.healthPage()->showsHealth());
    QCOMPARE(f.window.healthPage()->systemLabel()->text(), QString("charge 96 %; health 99 %; System is idle"));
    // The simulator has two units, but a row appears only for a module whose listing was read, so
    // module 2 is in row 0.
    QCOMPARE(f.window.healthPage()->moduleModel()->rowCount(), 1);
    QCOMPARE(f.text(0, HealthModuleModel::Module), QString("2"));
    QVERIFY(f.text(0, HealthModuleModel::Cycles).toInt() > 0);
    QCOMPARE(f.text(0, HealthModuleModel::Health), QString("98 %"));
    QCOMPARE(f.text(0, HealthModuleModel::Charges), QString("122"));
    QCOMPARE(f.text(0, HealthModuleModel::Protections), QString("SC 3"));
    QCOMPARE(f.text(0, HealthModuleModel::Cells), QString("16 cells"));
}

// Sets the interval on the page and expects one full round: the system first, then the statistics
// and cell health of each module in turn.
void TestHealthWindow::healthSettingAsksTheRoundOnThePolls()
{
    Fixture f({"--firmware", "lv-ids", "--units", "2"});
    f.ui().pollIntervalBox->setValue(1);
    f.connect();
    QVERIFY(f.showOnScreen());
    f.ui().readingPages->setCurrentWidget(f.window.healthPage());
    f.window.healthPage()->intervalBox()->setValue(10);
    QCOMPARE(f.window.poller().healthInterval(), 10);
    // The cell health of module 2 is the last answer of the round, so its arrival means the list
    // of commands is complete.
    QTRY_VERIFY_WITH_TIMEOUT(f.window.health().module(2).cells.has_value(), 20000);
    // The pattern wants a digit after "stat", which keeps the plain "stat" of the polls out of the
    // list.
    QCOMPARE(f.sent.filter(QRegularExpression("^(pwrsys|stat \\d|soh \\d)$")),
             QStringList({"pwrsys", "stat 1", "soh 1", "stat 2", "soh 2"}));
    QCOMPARE(f.window.healthPage()->moduleModel()->rowCount(), 2);
    QCOMPARE(f.text(1, HealthModuleModel::Cells), QString("16 cells"));
}

void TestHealthWindow::consoleWithoutHealthListingsIsNotAskedAgain()
{
    // The high-voltage firmwares know neither "pwrsys" nor "soh N".
    Fixture f({"--units", "2"});
    f.ui().pollIntervalBox->setValue(1);
    // The shortest setting used here, so that a second round would be due within the polls waited
    // for below.
    f.window.poller().setHealthInterval(1);
    f.connect();
    // count() matches whole entries, so "stat 1" is not counted. Eight polls leave time for
    // repeated questions, and yet the refused commands must have been sent once.
    QTRY_VERIFY_WITH_TIMEOUT(f.sent.count("stat") >= 8, 20000);
    QCOMPARE(f.sent.count("pwrsys"), 1);
    QCOMPARE(f.sent.count("soh 1"), 1);
    QVERIFY(f.window.health().system() == std::nullopt);
}

QTEST_MAIN(TestHealthWindow)
#include "tst_healthwindow.moc"
