#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "ground/AppError.h"
#include "core/settings/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

namespace {
QByteArray encoded(const QString& text, const QString& encoding)
{
    if (encoding == "Latin-1")
        return text.toLatin1();
    if (encoding == "UTF-8")
        return text.toUtf8();
    if (encoding == "UTF-8 with mark")
        return "\xEF\xBB\xBF" + text.toUtf8();
    const bool little = encoding == "UTF-16LE";
    QStringEncoder utf16(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(utf16.encode(text));
}

// A value that fails to be written leaves the file as it was.
void expectRefused(const QString& path, const QString& section, const QString& key, const QString& value,
                   const QString& reason)
{
    const QByteArray before = readFile(path);
    IniFile ini(path);
    try {
        ini.write(section, key, value);
        QFAIL("the value was taken");
    } catch (const AppError& error) {
        QCOMPARE(error.text(),
                 QString("Cannot write %1 in [%2] of \"%3\": %4").arg(key, section, path, reason));
    }
    ini.save();
    QCOMPARE(readFile(path), before);
}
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
    void fullDiskLeavesTheOldFile();
    void unreadableFileIsNotTakenForAnEmptyOne();
    void keepsTheFilesEncoding_data();
    void keepsTheFilesEncoding();
    void newFileIsUtf8WithoutMark();
    void valueTheEncodingLacksIsRefused();
    void valueWithALineBreakIsRefused_data();
    void valueWithALineBreakIsRefused();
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

void TestIniFile::fullDiskLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QByteArray old = "[A]\nx=1\n; unknown to the viewer\nlast=kept\n";
    const QString path = writeFile(dir.filePath("a.ini"), old);
    IniFile ini(path);
    ini.write("A", "x", "2");
    {
        FileSizeLimit limit(10);
        QVERIFY(limit.active());
        try {
            ini.save();
            QFAIL("the save did not fail");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(path, FileSizeLimit::reason()));
        }
    }
    QCOMPARE(readFile(path), old);
    QVERIFY(ini.hasChanges()); // still to be saved
}

void TestIniFile::unreadableFileIsNotTakenForAnEmptyOne()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), "[A]\nx=1\n");
    QFile::setPermissions(path, QFile::WriteOwner);
    {
        ReadOnlyFolder dropsRootsRights(dir.path());
        QVERIFY_THROWS_EXCEPTION(AppError, IniFile{path});
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(IniFile(path).read("A", "x", "?"), QString("1"));
}

void TestIniFile::keepsTheFilesEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    for (const char* encoding : {"UTF-8", "UTF-8 with mark", "Latin-1", "UTF-16LE", "UTF-16BE"})
        QTest::newRow(encoding) << QString(encoding);
}

void TestIniFile::keepsTheFilesEncoding()
{
    QFETCH(QString, encoding);
    QTemporaryDir dir;
    // Mixed line ends, blanks around a value, a comment and no line end at the end: all kept.
    const QString before = "; Grüße\r\n[ComPort]\r\nPort=/dev/ttyUSB0\r\nOrt =  München  \n"
                           "[Config]\r\ncmdEndChar=$$";
    const QString after = "; Grüße\r\n[ComPort]\r\nPort=/dev/ttyÄ0\r\nOrt =  München  \n"
                          "[Config]\r\ncmdEndChar=$$\r\nneu=Straße";
    const QString path = writeFile(dir.filePath("a.ini"), encoded(before, encoding));
    IniFile ini(path);
    QCOMPARE(ini.read("ComPort", "Ort", "?"), QString("München"));
    ini.write("ComPort", "Port", "/dev/ttyÄ0");
    ini.write("ComPort", "Ort", "München"); // unchanged value: the line stays as it is
    ini.write("Config", "cmdEndChar", "$$");
    ini.write("Config", "neu", "Straße");
    ini.save();
    QCOMPARE(readFile(path), encoded(after, encoding));
    QCOMPARE(IniFile(path).read("Config", "neu", "?"), QString("Straße"));
}

void TestIniFile::newFileIsUtf8WithoutMark()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    IniFile ini(path);
    ini.write("A", "x", "Москва €");
    ini.save();
    QCOMPARE(readFile(path), QString("[A]\nx=Москва €\n").toUtf8());
}

void TestIniFile::valueTheEncodingLacksIsRefused()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), QString("[A]\nOrt=München\n").toLatin1());
    expectRefused(path, "A", "x", "kosten€5",
                  "the file is written in Latin-1, which lacks characters of the value");
}

void TestIniFile::valueWithALineBreakIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("line feed") << "/dev/ttyUSB0\n[Config]";
    QTest::newRow("carriage return and line feed") << "$$\r\n";
    QTest::newRow("carriage return") << "a\rb";
}

void TestIniFile::valueWithALineBreakIsRefused()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), "[ComPort]\nPort=COM3\n[Config]\ncmdEndChar=$$\n");
    expectRefused(path, "ComPort", "Port", value, "the value holds a line break, which would split it");
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
