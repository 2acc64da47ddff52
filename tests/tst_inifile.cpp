/*
 * Tests reading, changing and saving INI files down to the byte. An IniFile reads its file in the
 * constructor, write() changes the text in memory and save() puts it on disk; afterwards whole
 * files are compared, which shows that untouched lines, line ends, encoding and byte-order mark
 * survive. The rest is about refusals, which come at three points: the constructor for a file that
 * cannot be decoded for sure, write() for a value that cannot be stored, save() for a result that
 * would not read back. After a refusal the file must hold its old bytes.
 */
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "core/settings/IniFile.h"
#include "ground/AppError.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "TestFiles.h"

namespace {
// Builds the expected bytes without help from IniFile. A name not listed here ends up as
// big-endian UTF-16, so new table rows must use these spellings.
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
    // The encoder writes no byte-order mark by default, so it is put in front by hand.
    return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(utf16.encode(text));
}

// Without a mark, so that callers can leave it out, add it or add a wrong one.
QByteArray utf16(const QString& text, bool little)
{
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return encoder.encode(text);
}

// A save that is refused leaves the file as it was.
void expectSaveRefused(const QString& path, IniFile& ini, const QString& reason)
{
    const QByteArray before = readFile(path);
    try {
        ini.save();
        // QFAIL returns from this helper only; the calling test goes on after it.
        QFAIL("the save was done");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(path, reason));
    }
    QCOMPARE(readFile(path), before);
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
    // After a refused value nothing may be left pending, so this save has to succeed and change
    // nothing.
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
    void utf16IsReadWithOrWithoutMark_data();
    void utf16IsReadWithOrWithoutMark();
    void fileNotReadableForSureIsRefused_data();
    void fileNotReadableForSureIsRefused();
    void nothingIsAddedBehindACutLastCharacter_data();
    void nothingIsAddedBehindACutLastCharacter();
    void cutLastUtf8CharacterKeepsTheFileUtf8();
    void loneCarriageReturnEndsALine();
    void saveThatWouldLeaveTheFileUnreadableIsRefused_data();
    void saveThatWouldLeaveTheFileUnreadableIsRefused();
    void latin1FileThatBecomesAsciiIsSaved();
};

void TestIniFile::readsWithoutRegardToCaseAndBlanks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // The names are looked up below in another case, and the blanks around the equals sign and
    // behind the value must not show up in the result.
    writeFile(path, "[ComPort]\r\nBaudRate = 115200  \r\n[Other]\r\nkey=x\r\n");
    const IniFile ini(path);
    // "?" shows up in the failure message if the key is not found.
    QCOMPARE(ini.read("comport", "BAUDRATE").value_or("?"), QString("115200"));
    QCOMPARE(ini.read("OTHER", "Key").value_or("?"), QString("x"));
}

void TestIniFile::missingFileSectionOrKeyIsNotPresent()
{
    QTemporaryDir dir;
    // A file that does not exist is no error: the object is made and reads as empty.
    const IniFile none(dir.filePath("none.ini"));
    QVERIFY(!none.read("ComPort", "Port"));
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\n");
    const IniFile ini(path);
    QVERIFY(!ini.read("B", "x"));
    QVERIFY(!ini.read("A", "y"));
    // With a third argument read() returns that text for a missing key, instead of an empty
    // optional.
    QCOMPARE(ini.read("A", "y", "fallback"), QString("fallback"));
}

void TestIniFile::writesInPlaceAppendsToSectionOrFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    IniFile ini(path);
    // The key is found without regard to case, its line is replaced where it stands, and the new
    // line takes the caller's spelling: "y=2" becomes "Y=20".
    ini.write("a", "Y", "20");
    // A new key goes behind the last entry of its section, in front of the blank line that
    // separates it from [B].
    ini.write("A", "w", "4");
    // A section the file lacks is added at its end, together with its heading.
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
    // "garbage line" is neither heading, entry nor comment; it has to come back from the save
    // untouched.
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
    // The cut is made on reading: the file holds 3000 characters, read() hands out 2047.
    QCOMPARE(IniFile(path).read("A", "x")->size(), 2047);
}

void TestIniFile::failedSaveLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeFile(path, "[A]\nx=1\n");
    {
        // Makes the save fail; the guard ends with the block, before the file is read again.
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
    // Far longer than the limit of 10 set below, so a save that wrote straight into the file would
    // lose its tail.
    const QByteArray old = "[A]\nx=1\n; unknown to the viewer\nlast=kept\n";
    const QString path = writeFile(dir.filePath("a.ini"), old);
    IniFile ini(path);
    ini.write("A", "x", "2");
    {
        FileSizeLimit limit(10);
        // Without a limit in force the save would succeed and say nothing about a full disk.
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
        // Root may read a file whatever its permission bits say, which would defeat this test; the
        // guard is held for that and not for the folder.
        ReadOnlyFolder dropsRootsRights(dir.path());
        // The braces matter: IniFile(path) as a statement would declare a variable named path
        // instead of opening the file.
        QVERIFY_THROWS_EXCEPTION(AppError, IniFile{path});
    }
    // Readable again, to show that the content was there all along and an empty result would have
    // been wrong.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(IniFile(path).read("A", "x", "?"), QString("1"));
}

void TestIniFile::keepsTheFilesEncoding_data()
{
    QTest::addColumn<QString>("encoding");
    // These names have to match the ones encoded() knows.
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
    // The old last line had no line end. It is given the CR LF of the first line so that "neu" can
    // follow, and "neu" now ends the file without one.
    const QString after = "; Grüße\r\n[ComPort]\r\nPort=/dev/ttyÄ0\r\nOrt =  München  \n"
                          "[Config]\r\ncmdEndChar=$$\r\nneu=Straße";
    const QString path = writeFile(dir.filePath("a.ini"), encoded(before, encoding));
    IniFile ini(path);
    QCOMPARE(ini.read("ComPort", "Ort", "?"), QString("München"));
    // 'Ä' lies outside ASCII but exists in Latin-1, so one value serves all five encodings.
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
    // Cyrillic letters and the euro sign are beyond Latin-1, so only a Unicode encoding can hold
    // the value.
    ini.write("A", "x", "Москва €");
    ini.save();
    // With no first line to copy a line end from, a plain line feed is used.
    QCOMPARE(readFile(path), QString("[A]\nx=Москва €\n").toUtf8());
}

void TestIniFile::valueTheEncodingLacksIsRefused()
{
    QTemporaryDir dir;
    // The single byte FC for 'ü' is not valid UTF-8, which is how the file is known to be Latin-1.
    const QString path = writeFile(dir.filePath("a.ini"), QString("[A]\nOrt=München\n").toLatin1());
    expectRefused(path, "A", "x", "kosten€5",
                  "the file is written in Latin-1, which lacks characters of the value");
}

void TestIniFile::valueWithALineBreakIsRefused_data()
{
    QTest::addColumn<QString>("value");
    // Written as it is, the second half would become a [Config] heading of its own on the next
    // read.
    QTest::newRow("line feed") << "/dev/ttyUSB0\n[Config]";
    QTest::newRow("carriage return and line feed") << "$$\r\n";
    // A lone carriage return counts as well, since the reader ends a line at it.
    QTest::newRow("carriage return") << "a\rb";
}

void TestIniFile::valueWithALineBreakIsRefused()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), "[ComPort]\nPort=COM3\n[Config]\ncmdEndChar=$$\n");
    expectRefused(path, "ComPort", "Port", value, "the value holds a line break, which would split it");
}

void TestIniFile::utf16IsReadWithOrWithoutMark_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<bool>("little");
    QTest::newRow("little endian with mark") << QByteArray("\xFF\xFE") << true;
    QTest::newRow("big endian with mark") << QByteArray("\xFE\xFF") << false;
    // Without a mark the byte order has to come from where the zero bytes lie: '[' is 5B 00 in
    // little endian and 00 5B in big endian.
    QTest::newRow("little endian without mark") << QByteArray() << true;
    QTest::newRow("big endian without mark") << QByteArray() << false;
}

void TestIniFile::utf16IsReadWithOrWithoutMark()
{
    QFETCH(QByteArray, mark);
    QFETCH(bool, little);
    QTemporaryDir dir;
    // An ideographic space (U+3000) puts a zero byte on the other side of its pair.
    const QString before = "[ComPort]\r\nPort=/dev/ttyUSB0\r\nOrt=München\u3000Süd\r\n";
    const QString path = writeFile(dir.filePath("a.ini"), mark + utf16(before, little));
    IniFile ini(path);
    QCOMPARE(ini.read("ComPort", "Port", "?"), QString("/dev/ttyUSB0"));
    QCOMPARE(ini.read("ComPort", "Ort", "?"), QString("München\u3000Süd"));
    ini.write("ComPort", "Port", "COM3");
    ini.write("Config", "cmdEndChar", "$$");
    ini.save();
    // Written in the same encoding, with a mark only when it had one: no second copy of the sections.
    const QString after = "[ComPort]\r\nPort=COM3\r\nOrt=München\u3000Süd\r\n[Config]\r\ncmdEndChar=$$\r\n";
    // With an empty mark this also checks that the save does not add one.
    QCOMPARE(readFile(path), mark + utf16(after, little));
}

void TestIniFile::fileNotReadableForSureIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString text = "[Config]\r\ncmdEndChar=##\r\n";
    // The reason quotes the first three bytes. The text begins with '[' (5B), so a lone FF is
    // followed by 5B 00 here, and the FE of the next row by 00 5B.
    QTest::newRow("half a little-endian mark")
        << "\xFF" + utf16(text, true) << "it begins with a broken byte-order mark (FF 5B 00)";
    QTest::newRow("half a big-endian mark")
        << "\xFE" + utf16(text, false) << "it begins with a broken byte-order mark (FE 00 5B)";
    QTest::newRow("broken mark") << "\xFF\xFF" + utf16(text, true)
                                 << "it begins with a broken byte-order mark (FF FF 5B)";
    QTest::newRow("half a UTF-8 mark")
        << "\xEF\xBB" + text.toUtf8() << "it begins with a broken byte-order mark (EF BB 5B)";
    // Decoding alone would not fail: 00 5B read as little endian is U+5B00, a valid character. The
    // mark has to be held against the text.
    QTest::newRow("mark against the text")
        << "\xFF\xFE" + utf16(text, false) << "its byte-order mark says UTF-16LE, but its text is not";
    QTest::newRow("zero bytes that are no UTF-16")
        << text.toUtf8() + QByteArray(64, '\0') << "it holds zero bytes, but does not read as UTF-16 text";
    // FC cannot occur in UTF-8, so the mark is contradicted by the last line.
    QTest::newRow("UTF-8 mark in front of Latin-1") << "\xEF\xBB\xBF" + text.toLatin1() + "Ort=M\xFCnchen\r\n"
                                                    << "its byte-order mark says UTF-8, but its text is not";
    // Ten characters in big endian are followed by fifteen in little endian, so zero bytes lie on
    // both sides of the pairs and neither order fits throughout.
    QTest::newRow("UTF-16 without mark whose zero bytes do not tell")
        << utf16("[Config]\r\n", false) + utf16("cmdEndChar=##\r\n", true)
        << "it holds zero bytes, but does not read as UTF-16 text";
    QTest::newRow("NUL character in UTF-16") << "\xFF\xFE" + utf16(text + QChar(0) + "x=1", true)
                                             << "it holds NUL characters, which no text of UTF-16LE holds";
    // The byte is built with a count, because a string literal would end at it.
    QTest::newRow("NUL byte behind a UTF-8 mark") << "\xEF\xBB\xBF" + text.toUtf8() + QByteArray(1, '\0')
                                                  << "it holds NUL characters, which no text of UTF-8 with "
                                                     "byte-order mark holds";
}

void TestIniFile::fileNotReadableForSureIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), bytes);
    try {
        IniFile ini(path);
        // The constructor is expected to throw; reaching this line means that doubtful bytes were
        // taken as text.
        QFAIL("the file was read");
    } catch (const AppError& error) {
        QCOMPARE(error.text(), QString("Cannot read \"%1\": %2").arg(path, reason));
    }
    // Refusing to read must not touch the file either.
    QCOMPARE(readFile(path), bytes);
}

void TestIniFile::nothingIsAddedBehindACutLastCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("rewritten"); // the bytes once x is 5
    QTest::addColumn<QString>("reason");
    // No line end behind "y=2", so the cut character that each row appends belongs to the last
    // line.
    const QString text = "[A]\nx=%1\ny=2";
    const QString oneByteOff =
        "it ends inside a character (its last 1 byte(s) are a %1 character cut short), "
        "so text added behind it would be one byte off";
    const auto row = [&](const char* name, const std::function<QByteArray(const QString&)>& encode,
                         const QString& reason) {
        // Both byte arrays come from the same function and differ in the value of x alone; the
        // broken tail is the same in both.
        QTest::newRow(name) << encode(text.arg(1)) << encode(text.arg(5)) << reason;
    };
    // The single byte "3" is half of a 16-bit unit. Text added behind it would pair up wrongly
    // from there on.
    row(
        "UTF-16LE of odd length", [&](const QString& t) { return "\xFF\xFE" + utf16(t, true) + "3"; },
        oneByteOff.arg("UTF-16LE"));
    // In big endian the first half of an ASCII character is the zero byte.
    row(
        "UTF-16BE of odd length",
        [&](const QString& t) { return "\xFE\xFF" + utf16(t, false) + QByteArray(1, '\0'); },
        oneByteOff.arg("UTF-16BE"));
    row(
        "UTF-16LE without mark, odd length", [&](const QString& t) { return utf16(t, true) + "3"; },
        oneByteOff.arg("UTF-16LE"));
    // U+1F50B takes two units, D83D and DD0B; dropping the last two bytes leaves the first without
    // its partner.
    row(
        "UTF-16LE cut inside a surrogate pair",
        [&](const QString& t) { return "\xFF\xFE" + utf16(t + "\U0001F50B", true).chopped(2); },
        "it ends inside a character (its last 2 byte(s) are a UTF-16LE character cut short), so text added "
        "behind it would not read back as UTF-16LE");
    // '€' is E2 82 AC; without its last byte two remain.
    row(
        "UTF-8 cut inside a character",
        [&](const QString& t) { return QString(t + "€").toUtf8().chopped(1); },
        "it ends inside a character (its last 2 byte(s) are a UTF-8 character cut short), so text added "
        "behind it would not read back as UTF-8");
}

void TestIniFile::nothingIsAddedBehindACutLastCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), bytes);
    {
        IniFile ini(path);
        QCOMPARE(ini.read("A", "x", "?"), QString("1"));
        // The broken tail is not part of the value: y still reads as "2".
        QCOMPARE(ini.read("A", "y", "?"), QString("2"));
        // A new section would have to go behind the cut character, which is what the save refuses.
        ini.write("B", "z", "3");
        expectSaveRefused(path, ini, reason);
    }
    // A line before the cut one can be written: the cut one stays last, byte for byte.
    IniFile ini(path);
    // Set on a fresh object, because the one above still holds the refused change.
    ini.write("A", "x", "5");
    ini.save();
    QCOMPARE(readFile(path), rewritten);
}

void TestIniFile::cutLastUtf8CharacterKeepsTheFileUtf8()
{
    QTemporaryDir dir;
    // Cut after the first byte of "é": the cut does not make the file Latin-1.
    const QByteArray bytes = QString("[A]\r\nx=Grüße\r\ny=caf").toUtf8() + "\xC3";
    const QString path = writeFile(dir.filePath("a.ini"), bytes);
    IniFile ini(path);
    QCOMPARE(ini.read("A", "x", "?"), QString("Grüße"));
    QCOMPARE(ini.read("A", "y", "?"), QString("caf"));
    // Replacing this line removes the lone C3, the first of the two bytes of "é". Nothing is cut
    // any more, so the section below can be added, unlike in the test before.
    ini.write("A", "y", "café"); // the cut line itself is written anew
    ini.write("B", "z", "Straße");
    ini.save();
    QCOMPARE(readFile(path), QString("[A]\r\nx=Grüße\r\ny=café\r\n[B]\r\nz=Straße").toUtf8());
    const IniFile again(path);
    QCOMPARE(again.read("A", "x", "?"), QString("Grüße"));
    QCOMPARE(again.read("B", "z", "?"), QString("Straße"));
}

void TestIniFile::loneCarriageReturnEndsALine()
{
    QTemporaryDir dir;
    // Three kinds of line end in one file, and none behind the last line.
    const QString path = writeFile(dir.filePath("a.ini"), "[A]\rx=1\ry=2\r\n[B]\nz=3");
    IniFile ini(path);
    QCOMPARE(ini.read("A", "x", "?"), QString("1"));
    QCOMPARE(ini.read("A", "y", "?"), QString("2"));
    QCOMPARE(ini.read("B", "z", "?"), QString("3"));
    ini.write("A", "x", "10");
    // Goes to the end of section A, behind a line ending in CR LF, yet it takes the lone CR of the
    // file's first line.
    ini.write("A", "w", "4");
    ini.save();
    // Every line keeps its own end; a new line takes the first line's.
    QCOMPARE(readFile(path), QByteArray("[A]\rx=10\ry=2\r\nw=4\r[B]\nz=3"));
}

void TestIniFile::saveThatWouldLeaveTheFileUnreadableIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoding");
    // arg() puts a real NUL into the value, where a literal would end. Once saved, the zero byte
    // would make the reader doubt the encoding.
    QTest::newRow("NUL character") << QByteArray("[A]\nx=1\n") << QString("a%1b").arg(QChar(0)) << "UTF-8";
    // Its one Latin-1 byte goes; the bytes of "Ã¼" would then read as UTF-8 "ü".
    QTest::newRow("Latin-1 that would read as UTF-8") << QByteArray("[A]\nx=M\xFCnchen\n") << "MÃ¼nchen"
                                                      << "Latin-1";
    // Without a mark the encoding has to be recognised from the text itself on the next read, and
    // a control character puts that in doubt.
    QTest::newRow("control character in UTF-16 without mark")
        << utf16("[A]\nx=1\n", true) << QString("a%1b").arg(QChar(1)) << "UTF-16LE";
}

void TestIniFile::saveThatWouldLeaveTheFileUnreadableIsRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    QFETCH(QString, encoding);
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), bytes);
    IniFile ini(path);
    // Taken without complaint: whether the file can still be recognised depends on its whole
    // content, so this is judged only in save().
    ini.write("A", "x", value);
    expectSaveRefused(path, ini,
                      QString("with the new values it would no longer read as %1 for sure").arg(encoding));
}

void TestIniFile::latin1FileThatBecomesAsciiIsSaved()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.ini"), "[A]\nx=M\xFCnchen\ny=2\n");
    IniFile ini(path);
    // Pure ASCII has the same bytes in both encodings, so the change of encoding does no harm
    // here, whereas "MÃ¼nchen" in the table above would turn into other text.
    ini.write("A", "x", "Berlin"); // its one Latin-1 byte goes: read as UTF-8 it is the same text
    ini.save();
    QCOMPARE(readFile(path), QByteArray("[A]\nx=Berlin\ny=2\n"));
}

QTEST_APPLESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
