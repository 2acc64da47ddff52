#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "core/console/ComPort.h"
#include "ui/alarms/AlarmPage.h"
#include "ui/alarms/AlarmViews.h"
#include "ui/cells/CellPage.h"
#include "ui/console/ConsoleView.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/widgets/ValueLabel.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// What a screen reader learns from the window, asked through QAccessible as
// the accessibility bridge asks.
namespace {
// On screen, as a screen reader meets it.
struct Fixture : TestWindow
{
    Fixture() { QVERIFY(showOnScreen()); }
};

QString accessibleText(QObject* object, QAccessible::Text t = QAccessible::Name)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(t) : QString();
}

// Names of every node under `root`, as a screen reader walks the tree.
void collectNames(QAccessibleInterface* node, QStringList& names)
{
    names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        collectNames(node->child(i), names);
}

// Qt's QLabel announces a new text as a name change, but only while the label
// has no fixed accessible name (the fault this guards against: a fixed name
// hid the value). The offscreen platform sends no events, so this is checked.
bool announcesChanges(const QLabel* label)
{
    return label->accessibleName().isEmpty();
}
} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void countersAreReadWithTheirValues();
    void statusLineIsReadAndItsChangesAnnounced();
    void everyLabelExposesWhatItShows();
    void filterBoxesAreNamedByTheirColumn();
    void hiddenConsoleIsReadWhole();
};

void TestAccessibility::countersAreReadWithTheirValues()
{
    SimulatorProcess sim({"--units", "3"});
    Fixture f;
    QCOMPARE(accessibleText(f.ui().cycleCountLabel), QString("Cycle Times: 0"));
    QCOMPARE(accessibleText(f.ui().resetCountLabel), QString("Reset Times: 0"));
    ComPortSettings s = f.window.comPort().settings();
    s.port = sim.devicePath();
    f.window.comPort().setSettings(s);
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    const QString cycles = f.ui().cycleCountLabel->text();
    QVERIFY(cycles.toInt() > 0);
    QCOMPARE(accessibleText(f.ui().cycleCountLabel), "Cycle Times: " + cycles);
    QCOMPARE(accessibleText(f.ui().cycleCountLabel, QAccessible::Value), cycles);
    QCOMPARE(accessibleText(f.ui().resetCountLabel), "Reset Times: " + f.ui().resetCountLabel->text());
    QVERIFY(announcesChanges(f.ui().cycleCountLabel) && announcesChanges(f.ui().resetCountLabel));
    // Reached from the window, as a screen reader walks it.
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(&f.window), names);
    QVERIFY2(names.contains("Cycle Times: " + cycles), qPrintable(names.join(" | ")));
}

void TestAccessibility::statusLineIsReadAndItsChangesAnnounced()
{
    SimulatorProcess sim({"--units", "2"});
    Fixture f;
    QLabel* status = f.ui().statusLabel;
    QCOMPARE(accessibleText(status), QString("Status"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(status);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    ComPortSettings s = f.window.comPort().settings();
    s.port = sim.devicePath();
    f.window.comPort().setSettings(s);
    f.ui().connectButton->click();
    QCOMPARE(accessibleText(status), "Status: Connected to " + sim.devicePath());
    f.ui().disconnectButton->click();
    QCOMPARE(accessibleText(status), QString("Status: Disconnected"));
    QVERIFY(announcesChanges(status));
}

void TestAccessibility::everyLabelExposesWhatItShows()
{
    Fixture f;
    f.ui().commandEdit->setText("unit");
    QCOMPARE(accessibleText(f.ui().hintLabel), "Command description: " + f.ui().hintLabel->text());
    // The pages that make their controls when first opened.
    QVERIFY(f.window.cellPage()->stackLabel() && f.window.alarmViews().page()->table());
    QStringList hidden;
    for (QLabel* label : f.window.findChildren<QLabel*>()) {
        const QString shown = label->text().simplified();
        if (!shown.isEmpty() && !accessibleText(label).contains(shown))
            hidden << QString("%1 shows '%2', reads '%3'")
                          .arg(label->objectName(), shown, accessibleText(label));
    }
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join("\n")));
    for (ValueLabel* label : f.window.findChildren<ValueLabel*>())
        QVERIFY2(!label->caption().isEmpty() && accessibleText(label).startsWith(label->caption()) &&
                     announcesChanges(label),
                 qPrintable(label->objectName()));
    QVERIFY(f.window.findChildren<ValueLabel*>().size() >= 5);
}

void TestAccessibility::filterBoxesAreNamedByTheirColumn()
{
    Fixture f;
    BatteryGrid* grid = f.ui().batteryGrid;
    QStringList expected;
    for (int column = 0; column < BatteryGrid::ColumnCount; ++column)
        expected << "Filter " + grid->columnTitle(column).simplified();
    QStringList names;
    for (QComboBox* box : grid->findChildren<QComboBox*>()) {
        // On Linux a screen reader names a combo box by the label it is labelled by.
        const auto labels = QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        names << labels.first().first->text(QAccessible::Name);
    }
    QCOMPARE(names, expected);
    QCOMPARE(names.first(), QString("Filter ID")); // the title, not the field name under it
}

void TestAccessibility::hiddenConsoleIsReadWhole()
{
    Fixture f;
    PtyPair device;
    f.usePort(device.slavePath());
    f.window.connectPort();
    f.window.firstPollDelay().stop();
    QCOMPARE(f.ui().consolePages->currentWidget(), f.ui().replyConsolePage);
    ConsoleView* konsole2 = f.ui().sessionConsole;
    QVERIFY(!konsole2->isVisible());
    answerCommand(f.window, device, "info", "Device name : SC0500A\r\n");
    answerCommand(f.window, device, "stat", "CYCLE Times : 12\r\n");

    // Found in the window as a screen reader walks it, and read whole while its tab is not shown.
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(&f.window), names);
    QVERIFY(names.contains("Konsole 2"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(konsole2);
    // Text comes in batches a few times a second, shown or not.
    QTRY_COMPARE(
        iface->text(QAccessible::Value),
        QString("info\n@\nDevice name : SC0500A\n$$\n\npylon>stat\n@\nCYCLE Times : 12\n$$\n\npylon>"));
    // What comes while it stays hidden is read too, as on screen.
    answerCommand(f.window, device, "info", "Device name : SC0500A, again\r\n");
    QTRY_VERIFY(iface->text(QAccessible::Value).contains("SC0500A, again"));
    QVERIFY(!konsole2->isVisible());
    // The same as it shows once its tab is chosen.
    const QString beforeShown = iface->text(QAccessible::Value);
    f.ui().consolePages->setCurrentWidget(f.ui().sessionConsolePage);
    QCOMPARE(iface->text(QAccessible::Value), beforeShown);
    QCOMPARE(konsole2->lines().join("\n"), beforeShown);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
