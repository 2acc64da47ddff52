#include "PtyPair.h"
#include "ScriptedDialogs.h"
#include "SimulatorProcess.h"
#include "TestEnvironment.h"
#include "window/MainWindow.h"
#include "core/console/ComPort.h"
#include "ui/console/ConsoleView.h"
#include "core/storage/DatabaseModule.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "TestFiles.h"
#include <QToolButton>

namespace {
} // namespace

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
    SimulatorProcess sim({"--units", "5"});
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    QFile ini(environment.programDir() + "/QVLVAVAvurir.INI");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[ComPort]\nPort=" + sim.devicePath().toLocal8Bit() + "\n[ORACLE]\nautoExport=1\n");
    ini.close();
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    QVERIFY(window.ui().autoExportBox->isChecked());
    window.ui().connectButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.unitReceived(), 5000);
    const QString path = environment.documentsDir() + "/QVLVavAvurir/20250316_QVLVavAvurirSC0500A_export.csv";
    QTRY_VERIFY(QFile::exists(path));
    const QList<QByteArray> lines = readFile(path).split('\n');
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[0].startsWith("VAVAVURIR_ID;Created;"));
    QVERIFY(lines[1].startsWith("'1';"));
    QCOMPARE(window.ui().exportFileLabel->text(), path);
    QCOMPARE(window.ui().exportPreview->lines().size(), 6);
    QVERIFY(dialogs.messages.isEmpty()); // automatic: shown without blocking
    QVERIFY(window.ui().statusLabel->text().contains("completed"));
}

void TestExportUi::manualExportReportsCompletionAndShowsTheFile()
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    window.ui().exportButton->click();
    const QString path = environment.documentsDir() + "/QVLVavAvurir/20250316_QVLVavAvurirSC0500A_export.csv";
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, QString("Export to file \"%1\" completed!").arg(path));
    QCOMPARE(dialogs.messages[0].icon, UserDialogs::Icon::Information);
    QCOMPARE(window.ui().exportPreview->lines(),
             QStringList({"VAVAVURIR_ID;Created;Unit;Volt;Volt_State;Temp_State;Coulomb;Coulomb_WH"}));
}

void TestExportUi::newDayStartsANewFile()
{
    TestEnvironment environment;
    ScriptedDialogs dialogs;
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    environment.setNow(QDateTime(QDate(2025, 3, 16), QTime(23, 59, 59)));
    window.ui().exportButton->click();
    environment.setNow(QDateTime(QDate(2025, 3, 17), QTime(0, 0, 1)));
    window.ui().exportButton->click();
    const QString folder = environment.documentsDir() + "/QVLVavAvurir/";
    QVERIFY(QFile::exists(folder + "20250316_QVLVavAvurirSC0500A_export.csv"));
    QVERIFY(QFile::exists(folder + "20250317_QVLVavAvurirSC0500A_export.csv"));
    QCOMPARE(window.ui().exportFileLabel->text(), folder + "20250317_QVLVavAvurirSC0500A_export.csv");
}

void TestExportUi::folderThatCannotBeCreatedIsReported()
{
    TestEnvironment environment;
    QFile blocker(environment.root() + "/not-a-folder");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    environment.setDocumentsDir(blocker.fileName());
    ScriptedDialogs dialogs;
    DatabaseModule session(environment.programDir());
    MainWindow window(environment, dialogs, session);
    window.ui().exportButton->click();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text,
             QString("Error creating directory \"%1/QVLVavAvurir/\"!").arg(blocker.fileName()));
    QCOMPARE(dialogs.messages[0].icon, UserDialogs::Icon::Error);
    QCOMPARE(window.ui().exportFileLabel->text(), QString("-"));
}

QTEST_MAIN(TestExportUi)
#include "tst_exportui.moc"
