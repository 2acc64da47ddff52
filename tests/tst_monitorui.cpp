#include "TestFiles.h"
#include "TestWindow.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTest>

using Window = TestWindow;

class TestMonitorUi : public QObject
{
    Q_OBJECT
private slots:
    void offByDefaultAndSavedWithoutThem();
    void optionsReachTheSessionAndTheFile();
    void loadReadsTheSection();
};

void TestMonitorUi::offByDefaultAndSavedWithoutThem()
{
    Window w;
    QCOMPARE(w.window.ui().pollIntervalBox->value(), 0);
    QVERIFY(!w.window.ui().reconnectBox->isChecked());
    QCOMPARE(w.window.poller().interval(), 0);
    QVERIFY(!w.window.session().reconnect().enabled());
    w.window.saveSettings();
    const QByteArray saved = readFile(w.settingsPath());
    QVERIFY(saved.endsWith("[Config]\ncmdEndChar=$$\n"));
    QVERIFY(!saved.contains("Monitor"));
}

void TestMonitorUi::optionsReachTheSessionAndTheFile()
{
    Window w;
    w.window.ui().pollIntervalBox->setValue(5);
    w.window.ui().reconnectBox->setChecked(true);
    QCOMPARE(w.window.poller().interval(), 5);
    QVERIFY(w.window.session().reconnect().enabled());
    w.window.saveSettings();
    QVERIFY(readFile(w.settingsPath())
                .endsWith("[Config]\ncmdEndChar=$$\n[Monitor]\npollInterval=5\nreconnect=1\n"));
}

void TestMonitorUi::loadReadsTheSection()
{
    Window w;
    writeFile(w.settingsPath(), "[Monitor]\npollInterval=7\nreconnect=1\n");
    w.window.loadSettings();
    QCOMPARE(w.window.ui().pollIntervalBox->value(), 7);
    QCOMPARE(w.window.poller().interval(), 7);
    QVERIFY(w.window.session().reconnect().enabled());
    writeFile(w.settingsPath(), "[Config]\ncmdEndChar=$$\n");
    w.window.loadSettings(); // a file without the section: back to the defaults
    QCOMPARE(w.window.poller().interval(), 0);
    QVERIFY(!w.window.session().reconnect().enabled());
}

QTEST_MAIN(TestMonitorUi)
#include "tst_monitorui.moc"
