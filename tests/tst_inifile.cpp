#include "ReadOnlyFolder.h"
#include "app/AppError.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

namespace {
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readsWithoutRegardToCaseAndBlanks();
    void missingFileSectionOrKeyIsNotPresent();
    void writesInPlaceAppendsToSectionOrFile();
    void keepsUnknownLinesAndLineEnds();
    void longValuesAreCut();
    void failedSaveLeavesTheOldFile();
};

void TestIniFile::readsWithoutRegardToCaseAndBlanks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[ComPort]\r\nBaudRate = 115200  \r\n[Other]\r\nkey=x\r\n");
    const IniFile ini(path);
    QCOMPARE(ini.read("comport", "BAUDRATE").value_or("?"), QString("115200"));
    QCOMPARE(ini.read("OTHER", "Key").value_or("?"), QString("x"));
}

void TestIniFile::missingFileSectionOrKeyIsNotPresent()
{
    QTemporaryDir dir;
    const IniFile none(dir.filePath("none.ini"));
    QVERIFY(!none.read("ComPort", "Port"));
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\n");
    const IniFile ini(path);
    QVERIFY(!ini.read("B", "x"));
    QVERIFY(!ini.read("A", "y"));
    QCOMPARE(ini.read("A", "y", "fallback"), QString("fallback"));
}

void TestIniFile::writesInPlaceAppendsToSectionOrFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    IniFile ini(path);
    ini.write("a", "Y", "20");
    ini.write("A", "w", "4");
    ini.write("C", "v", "5");
    ini.save();
    QCOMPARE(readFile(path), QByteArray("[A]\nx=1\nY=20\nw=4\n\n[B]\nz=3\n[C]\nv=5\n"));
    // Writing the same values again changes nothing.
    IniFile again(path);
    again.write("A", "x", "1");
    QVERIFY(!again.hasChanges());
}

void TestIniFile::keepsUnknownLinesAndLineEnds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "; comment\r\n[A]\r\ngarbage line\r\nx=1\r\n");
    IniFile ini(path);
    ini.write("A", "x", "2");
    ini.save();
    QCOMPARE(readFile(path), QByteArray("; comment\r\n[A]\r\ngarbage line\r\nx=2\r\n"));
}

void TestIniFile::longValuesAreCut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=" + QByteArray(3000, 'v') + "\n");
    QCOMPARE(IniFile(path).read("A", "x")->size(), 2047);
}

void TestIniFile::failedSaveLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\n");
    {
        ReadOnlyFolder readOnly(dir.path());
        IniFile ini(path);
        ini.write("A", "x", "2");
        QVERIFY_THROWS_EXCEPTION(AppError, ini.save());
    }
    QCOMPARE(readFile(path), QByteArray("[A]\nx=1\n"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
