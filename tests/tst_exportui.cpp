/*
 * Drives the CSV export through the main window and follows it to the file on disk, the preview,
 * the file label and the dialogs. TestWindow brings an environment with a settable clock and
 * documents folder and records dialogs instead of showing them, so paths and messages can be
 * compared exactly. File names begin with the environment's date; the tests that do not set the
 * clock rely on it standing at 16 March 2025.
 */
#include "SimulatorProcess.h"
#include "TestWindow.h"
#include "ui/console/ConsoleView.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "TestFiles.h"
#include <QToolButton>

class TestExportUi : public QObject
{
    Q_OBJECT
private slots:
    void autoExportAfterConnectWritesTheDaysFile();
    void manualExportReportsCompletionAndShowsTheFile();
    void newDayStartsANewFile();
    void folderThatCannotBeCreatedIsReported();
};

void TestExportUi::autoExportAfterConnectWritesTheDaysFile()
{
    // Created before the window, because its device path goes into the settings the window starts
    // with.
    SimulatorProcess sim({"--units", "5"});
    TestWindow f("[ComPort]\nPort=" + sim.devicePath().toLocal8Bit() + "\n[ORACLE]\nautoExport=1\n");
    QVERIFY(f.ui().autoExportBox->isChecked());
    f.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.window.unitReceived(), 5000);
    const QString path =
        f.environment.documentsDir() + "/QVLVavAvurir/20250316_QVLVavAvurirSC0500A_export.csv";
    // The export follows the received reply, so the file may appear a little later.
    QTRY_VERIFY(QFile::exists(path));
    const QList<QByteArray> lines = readFile(path).split('\n');
    // One heading and five units. A line end after the last record would give split() a seventh,
    // empty piece.
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].startsWith("VAVAVURIR_ID;Created;"));
    QVERIFY(lines[1].startsWith("'1';"));
    QCOMPARE(f.ui().exportFileLabel->text(), path);
    QCOMPARE(f.ui().exportPreview->lines().size(), 6);
    QVERIFY(f.dialogs.messages.isEmpty()); // automatic: shown without blocking
    QVERIFY(f.ui().statusLabel->text().contains("completed"));
}

void TestExportUi::manualExportReportsCompletionAndShowsTheFile()
{
    TestWindow f;
    f.ui().exportButton->click();
    const QString path =
        f.environment.documentsDir() + "/QVLVavAvurir/20250316_QVLVavAvurirSC0500A_export.csv";
    // Checked without waiting: the export is finished when click() returns.
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text, QString("Export to file \"%1\" completed!").arg(path));
    QCOMPARE(f.dialogs.messages[0].icon, UserDialogs::Icon::Information);
    // Nothing was read in this run, so the file holds the heading alone.
    QCOMPARE(f.ui().exportPreview->lines(),
             QStringList({"VAVAVURIR_ID;Created;Unit;Volt;Volt_State;Temp_State;Coulomb;Coulomb_WH"}));
}

void TestExportUi::newDayStartsANewFile()
{
    TestWindow f;
    // Two seconds apart but on either side of midnight, which shows that the name is worked out
    // per export and not once at the start.
    f.environment.setNow(QDateTime(QDate(2025, 3, 16), QTime(23, 59, 59)));
    f.ui().exportButton->click();
    f.environment.setNow(QDateTime(QDate(2025, 3, 17), QTime(0, 0, 1)));
    f.ui().exportButton->click();
    const QString folder = f.environment.documentsDir() + "/QVLVavAvurir/";
    QVERIFY(QFile::exists(folder + "20250316_QVLVavAvurirSC0500A_export.csv"));
    QVERIFY(QFile::exists(folder + "20250317_QVLVavAvurirSC0500A_export.csv"));
    QCOMPARE(f.ui().exportFileLabel->text(), folder + "20250317_QVLVavAvurirSC0500A_export.csv");
}

void TestExportUi::folderThatCannotBeCreatedIsReported()
{
    TestWindow f;
    // A plain file stands where the parent folder should be. No directory can be made below a
    // file, whatever rights the user running the test has.
    QFile blocker(f.environment.root() + "/not-a-folder");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.environment.setDocumentsDir(blocker.fileName());
    f.ui().exportButton->click();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QString("Error creating directory \"%1/QVLVavAvurir/\"!").arg(blocker.fileName()));
    QCOMPARE(f.dialogs.messages[0].icon, UserDialogs::Icon::Error);
    // The label still shows its placeholder, not the path that could not be made.
    QCOMPARE(f.ui().exportFileLabel->text(), QString("-"));
}

QTEST_MAIN(TestExportUi)
#include "tst_exportui.moc"
