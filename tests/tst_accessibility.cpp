#include "PtyPair.h"
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "core/console/ComPort.h"
#include "core/console/ConsoleSession.h"
#include "core/console/Poller.h"
#include "ui/alarms/AlarmPage.h"
#include "ui/alarms/AlarmViews.h"
#include "ui/cells/CellPage.h"
#include "ui/console/ConsoleView.h"
#include "ui/console/SignalLamp.h"
#include "ui/storage/BatteryGrid.h"
#include "ui/widgets/ValueLabel.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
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

// Qt says assistive technology follows the program, while this lives.
struct ReaderFollows
{
    ReaderFollows() { QAccessible::setActive(true); }
    ~ReaderFollows() { QAccessible::setActive(false); }
};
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
    void aPollIsToldInAFewChanges();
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

// A reader hears each change of a console's text and each change of a
// widget's description (counted here: the offscreen platform sends nothing).
// A poll at the line's pace comes in many pieces; the consoles tell it in a
// change or two, and the traffic lamps blink untold, their state read when
// asked. What the poll said is all there to read.
void TestAccessibility::aPollIsToldInAFewChanges()
{
    SimulatorProcess sim({"--units", "16", "--scenario", "slow"});
    Fixture f;
    const ReaderFollows reader; // once the consoles watch for it
    ComPortSettings s = f.window.comPort().settings();
    s.port = sim.devicePath();
    f.window.comPort().setSettings(s);
    f.ui().pollIntervalBox->setValue(2);
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.statReceived(), 8000);
    ConsoleView* replyConsole = f.ui().replyConsole;
    ConsoleView* sessionConsole = f.ui().sessionConsole;
    QAccessibleInterface* reply = QAccessible::queryAccessibleInterface(replyConsole);
    QAccessibleInterface* session = QAccessible::queryAccessibleInterface(sessionConsole);
    QVERIFY(!sessionConsole->isVisible());

    QSignalSpy started(&f.window.poller(), &Poller::pollStarted);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 5000);
    QSignalSpy replyChanges(replyConsole->document(), &QTextDocument::contentsChange);
    QSignalSpy sessionChanges(sessionConsole->document(), &QTextDocument::contentsChange);
    QSignalSpy replies(&f.window.session(), &ConsoleSession::replyReceived);
    QStringList lampStates;
    QObject::connect(&f.window.comPort(), &ComPort::receiving, [&] {
        lampStates << QAccessible::queryAccessibleInterface(f.ui().rxLamp)->text(QAccessible::Description);
    });
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 2, 8000); // the module table and "stat"
    f.ui().pollIntervalBox->setValue(0);
    const QString cycles = "CYCLE Times         : " + f.ui().cycleCountLabel->text();
    QTRY_VERIFY(reply->text(QAccessible::Value).contains(cycles));
    QTRY_VERIFY(session->text(QAccessible::Value).contains(cycles));
    QTest::qWait(1500); // anything still to come
    QVERIFY2(replyChanges.count() <= 2, qPrintable(QString::number(replyChanges.count())));
    QVERIFY2(sessionChanges.count() <= 2, qPrintable(QString::number(sessionChanges.count())));
    QVERIFY(reply->text(QAccessible::Value).startsWith("stat"));

    // The traffic lamps say their state when asked, and nothing by themselves.
    QVERIFY(lampStates.contains("on"));
    for (SignalLamp* lamp : {f.ui().txLamp, f.ui().rxLamp}) {
        QCOMPARE(QAccessible::queryAccessibleInterface(lamp)->text(QAccessible::Description), QString("off"));
        QVERIFY(lamp->accessibleDescription().isEmpty());
    }
    // The line lamps tell each change.
    for (SignalLamp* lamp : {f.ui().ctsLamp, f.ui().ringLamp, f.ui().dsrLamp, f.ui().carrierLamp})
        QCOMPARE(lamp->accessibleDescription(),
                 QAccessible::queryAccessibleInterface(lamp)->text(QAccessible::Description));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
