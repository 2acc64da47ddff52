/*
 * Checks how alarms and their options appear in the main window, using a pseudo-terminal pair as
 * the serial port. Replies written to the device side travel through the window to its tracker,
 * and the tests then read the Alarms page, the status bar label and the window title. Option tests
 * change the page's controls and follow the values into the settings file and back. One test uses
 * a page without a window, to see that options given before its controls exist are kept.
 */
#include "PtyPair.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "ui/alarms/AlarmLog.h"
#include "ui/alarms/AlarmPage.h"
#include "ui/alarms/AlarmViews.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {
struct Fixture : TestWindow
{
    PtyPair device;

    Fixture()
    {
        usePort(device.slavePath());
        window.connectPort();
        // Keeps the window's own first poll from mixing with the replies a test sends. It has to
        // follow connectPort, since stopping a timer does not prevent a later start.
        window.firstPollDelay().stop();
    }
    // Answers "unit" with two modules that differ only in the voltage state of module 1. Both
    // report 27000, that is 27 degrees, on which the test of the temperature limit depends.
    void unitReply(const QByteArray& voltState)
    {
        answerCommand(
            window, device, "unit",
            "Index  Volt   Curr   Tempr  BTlow  BThigh BVlow  BVhigh Base.St  Curr.St  Volt.St  Temp.St  "
            "CoulombAH                CoulombWH               Time\r\n"
            "1      48996  0      27000  20000  20000  3230   3288    Idle     Normal   " +
                voltState +
                "   Normal    20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38\r\n"
                "2      48996  0      27000  20000  20000  3230   3288    Idle     Normal   Normal   "
                "Normal    20%          10000 mAH  51%            1234 WH 2025-12-05 05:10:38\r\n");
    }
    QString cell(int row, int column)
    {
        // Reads what the page's table shows. A row that does not exist gives an empty string, not
        // a failure.
        QAbstractItemModel* model = window.alarmViews().page()->table()->model();
        return model->index(row, column).data().toString();
    }
};
} // namespace

class TestAlarmWindow : public QObject
{
    Q_OBJECT
private slots:
    void aLowModuleIsShownOnThePageTheStatusBarAndTheTitle();
    void alarmOptionsAreSavedOnlyOnceChanged();
    void optionsGivenBeforeThePageIsOpenedAreShownWhenItIs();
    void anOwnLimitSetOnThePageRaisesAndIsSaved();
};

void TestAlarmWindow::aLowModuleIsShownOnThePageTheStatusBarAndTheTitle()
{
    Fixture f;
    // Taken before any alarm, as the count is put in front of this title and must vanish again
    // later.
    const QString title = f.window.windowTitle();
    QTabWidget* pages = f.ui().readingPages;
    QCOMPARE(pages->tabText(pages->indexOf(f.window.alarmViews().page())), QString("Alarms"));
    QVERIFY(f.window.alarmViews().countLabel()->isHidden());

    f.unitReply("Low");
    QCOMPARE(f.window.alarms().activeCount(), 1);
    QCOMPARE(f.cell(0, AlarmLog::Module), QString("1"));
    QCOMPARE(f.cell(0, AlarmLog::What), QString("Volt.St is Low"));
    QCOMPARE(f.cell(0, AlarmLog::Cleared), QString("active"));
    QVERIFY(!f.window.alarmViews().countLabel()->isHidden());
    QCOMPARE(f.window.alarmViews().countLabel()->text(), QString("\u26A0 1 alarm active"));
    QCOMPARE(f.window.windowTitle(), "(1 alarm) " + title);
    QVERIFY(f.dialogs.messages.isEmpty()); // nothing modal

    f.unitReply("Low"); // a condition that stays raises nothing new
    QCOMPARE(f.window.alarmViews().page()->table()->model()->rowCount(), 1);

    f.unitReply("Normal");
    QCOMPARE(f.window.alarms().activeCount(), 0);
    // The row stays in the list after clearing; only its last state changes from "active" to some
    // other text.
    QVERIFY(f.cell(0, AlarmLog::Cleared) != "active");
    QVERIFY(!f.cell(0, AlarmLog::Cleared).isEmpty());
    QVERIFY(f.window.alarmViews().countLabel()->isHidden());
    QCOMPARE(f.window.windowTitle(), title);
}

void TestAlarmWindow::alarmOptionsAreSavedOnlyOnceChanged()
{
    Fixture f;
    f.window.saveSettings();
    // Options nobody has touched must not leave a section in the file.
    QVERIFY(!QString::fromLatin1(readFile(f.settingsPath())).contains("[Alarms]"));
    f.window.alarmViews().page()->notifyBox()->setChecked(true);
    f.window.alarmViews().page()->spreadBox()->setValue(80);
    f.window.saveSettings();
    const QString saved = QString::fromLatin1(readFile(f.settingsPath()));
    QVERIFY2(saved.contains("[Alarms]") && saved.contains("cellSpreadMv=80") && saved.contains("notify=1"),
             qPrintable(saved));
    // Load shows what the file holds.
    f.window.alarmViews().page()->spreadBox()->setValue(120);
    f.window.loadSettings();
    QCOMPARE(f.window.alarmViews().page()->spreadBox()->value(), 80);
    QVERIFY(f.window.alarmViews().page()->notifyBox()->isChecked());
}

void TestAlarmWindow::optionsGivenBeforeThePageIsOpenedAreShownWhenItIs()
{
    AlarmLog log;
    AlarmPage page(log);
    QSignalSpy edited(&page, &AlarmPage::optionsEdited);
    AlarmOptions given;
    given.cellSpreadMv = 80;
    given.notify = true;
    page.showOptions(given);
    // The options can be read back although none of the page's controls has been asked for yet.
    QCOMPARE(page.options().cellSpreadMv, 80);
    QVERIFY(page.options().notify);
    // Asking for a control makes them all, showing what was given.
    QCOMPARE(page.spreadBox()->value(), 80);
    QVERIFY(page.notifyBox()->isChecked());
    QCOMPARE(page.table()->model()->rowCount(), 0);
    // Showing options is not an edit. If it gave the signal, loading settings would look like a
    // change by the user.
    QCOMPARE(edited.size(), 0);
    page.spreadBox()->setValue(90);
    page.notifyBox()->setChecked(false);
    // One signal for each of the two changes.
    QCOMPARE(edited.size(), 2);
    QCOMPARE(page.options().cellSpreadMv, 90);
    QVERIFY(!page.options().notify);
    // Out of range, as the box would take it, made or not.
    given.cellSpreadMv = 100000;
    page.showOptions(given);
    QCOMPARE(page.options().cellSpreadMv, AlarmOptions::MaxCellSpreadMv);
    // On this page no control is asked for, so the limit has to be applied to the options
    // themselves and cannot be left to a spin box.
    AlarmPage unopened(log);
    unopened.showOptions(given);
    QCOMPARE(unopened.options().cellSpreadMv, AlarmOptions::MaxCellSpreadMv);
    // Still the two edits from before: neither the cut value nor the notify flag set back by
    // showOptions counts as one.
    QCOMPARE(edited.size(), 2);
}

void TestAlarmWindow::anOwnLimitSetOnThePageRaisesAndIsSaved()
{
    Fixture f;
    AlarmPage* page = f.window.alarmViews().page();
    // The value can be edited only while its limit is switched on.
    QVERIFY(!page->limitValueBox(LimitKind::ModuleTemperatureHigh)->isEnabled());
    page->limitBox(LimitKind::ModuleTemperatureHigh)->setChecked(true);
    QVERIFY(page->limitValueBox(LimitKind::ModuleTemperatureHigh)->isEnabled());
    page->limitValueBox(LimitKind::ModuleTemperatureHigh)->setValue(26);
    page->limitHysteresisBox(LimitKind::ModuleTemperatureHigh)->setValue(3);
    QCOMPARE(page->fullChargeBox()->value(), 30);
    page->fullChargeBox()->setValue(0);
    // Zero switches the reminder off and is shown as words instead of a number.
    QCOMPARE(page->fullChargeBox()->text(), "No full charge reminder");
    f.unitReply("Normal");
    // Both modules stand at 27 degrees.
    QCOMPARE(f.window.alarms().activeCount(), 2);
    // Module 2 is in the top row because the list puts the newest alarm first and module 1 was
    // raised before it.
    QCOMPARE(f.cell(0, AlarmLog::What), QString("Module 2 temperature 27.0 \u00b0C above 26.0 \u00b0C"));
    // Cleared only once back by the hysteresis.
    page->limitValueBox(LimitKind::ModuleTemperatureHigh)->setValue(29);
    // 29 - 3 = 26, and at 27 the modules are still above that, so both alarms stay although 27 is
    // below the limit.
    f.unitReply("Normal");
    QCOMPARE(f.window.alarms().activeCount(), 2);
    // Now 30 - 3 = 27, which the modules just meet, so both clear.
    page->limitValueBox(LimitKind::ModuleTemperatureHigh)->setValue(30);
    f.unitReply("Normal");
    QCOMPARE(f.window.alarms().activeCount(), 0);

    f.window.saveSettings();
    const QString saved = QString::fromLatin1(readFile(f.settingsPath()));
    // Limit and hysteresis share one entry, "30,3". The cell spread was not changed and so must
    // not be written.
    QVERIFY2(saved.contains("[Alarms]") && saved.contains("moduleTemperatureHighC=30,3") &&
                 saved.contains("fullChargeDays=0") && !saved.contains("cellSpreadMv"),
             qPrintable(saved));
    // Switched off after saving, so that only loading the file can switch it on again.
    page->limitBox(LimitKind::ModuleTemperatureHigh)->setChecked(false);
    f.window.loadSettings();
    QVERIFY(page->limitBox(LimitKind::ModuleTemperatureHigh)->isChecked());
    QCOMPARE(page->limitValueBox(LimitKind::ModuleTemperatureHigh)->value(), 30);
    QCOMPARE(page->limitHysteresisBox(LimitKind::ModuleTemperatureHigh)->value(), 3);
    QCOMPARE(page->fullChargeBox()->value(), 0);
    // The day of the last full charge is kept beside the settings, Save or not.
    QVERIFY(QFile::exists(QFileInfo(f.settingsPath()).dir().filePath("qvl-last-full-charge.txt")));
}

// The window and its controls are widgets, which need the full application object and not the
// guiless one.
QTEST_MAIN(TestAlarmWindow)
#include "tst_alarmwindow.moc"
