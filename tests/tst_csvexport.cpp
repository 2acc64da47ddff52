/*
 * Checks the export of readings to a semicolon-separated day file, mostly by comparing the raw
 * bytes on disk. Each test fills an in-memory store, which has to be opened first, and exports it
 * into a temporary folder. A new file gets the header and then the rows; an existing one only has
 * rows appended, in the encoding and with the line ends it already uses. Where that cannot be done
 * reliably, or the write fails, an AppError is expected and the old bytes must remain. The result
 * also tells whether the file was created and gives a preview of its lines.
 */
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "core/export/CsvExporter.h"
#include "core/storage/MemoryReadingStore.h"
#include "ground/AppError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

namespace {
// There is no line end here, because the exporter puts line ends in front of rows and not behind
// them; expected files are therefore built as Header + "\r\n" + row.
const QByteArray Header = "VAVAVURIR_ID;Created;Unit;Volt;Volt_State;Temp_State;Coulomb;Coulomb_WH";
const QDateTime Time(QDate(2025, 3, 16), QTime(14, 5, 33));

// Adds one reading whose other values are fixed, so that expected rows can be written out
// literally. Seven values are passed for eight columns: VAVAVURIR_ID is not among them and comes
// from the store. The creation time is last here but second in the file.
void add(MemoryReadingStore& store, const QString& unit, const QString& volt = "49871",
         const QDateTime& created = Time)
{
    store.appendReadings({{unit, volt, "V3", "T3", "87", "85", created}});
}
} // namespace

class TestCsvExport : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test and fixes the default locale, so texts that depend on it do
    // not vary with the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void namesTheDaysFile();
    void firstExportOfAnEmptyStoreWritesTheHeaderAlone();
    void secondExportAppendsTheSameRowsAgain();
    void valueTexts_data();
    void valueTexts();
    void midnightIsTheDateAlone();
    void keepsTheFilesEncodingAndLineEnds_data();
    void keepsTheFilesEncodingAndLineEnds();
    void fileNotToBeAppendedToForSureIsLeftAlone_data();
    void fileNotToBeAppendedToForSureIsLeftAlone();
    void rowsThatWouldLeaveTheFileUnreadableAreRefused();
    void rowsFollowTheStoreOrder();
    void aCsvReaderReadsBackTheValues_data();
    void aCsvReaderReadsBackTheValues();
    void unwritableFileKeepsItsRows();
    void largeFilesShowTheirNewestLines();
    void latin1FileStaysLatin1();
    void fullDiskLeavesNoHeaderlessDayFile();
    void fullDiskKeepsTheRowsAlreadyThere();
};

void TestCsvExport::namesTheDaysFile()
{
    QCOMPARE(CsvExporter::fileName(QDate(2025, 3, 16)), QString("20250316_QVLVavAvurirSC0500A_export.csv"));
    // The result ends in a slash, so a file name can be added directly. An empty documents folder
    // is not treated specially and gives a path below the root.
    QCOMPARE(CsvExporter::folderPath("/home/me/Documents"), QString("/home/me/Documents/QVLVavAvurir/"));
    QCOMPARE(CsvExporter::folderPath(""), QString("/QVLVavAvurir/"));
}

void TestCsvExport::firstExportOfAnEmptyStoreWritesTheHeaderAlone()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    const QString path = dir.filePath("day.csv");
    const auto result = CsvExporter::exportTo(path, store, "'");
    QVERIFY(result.created);
    QCOMPARE(readFile(path), Header);
    QCOMPARE(result.preview, QStringList({QString(Header)}));
}

void TestCsvExport::secondExportAppendsTheSameRowsAgain()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    add(store, "2", "49874");
    const QString path = dir.filePath("day.csv");
    CsvExporter::exportTo(path, store, "'");
    // The exporter does not look for rows it has already written: a second run appends the whole
    // store again, which makes 1 header + 2 + 2 = 5 lines.
    const auto second = CsvExporter::exportTo(path, store, "'");
    QVERIFY(!second.created);
    const QByteArray row1 = "'1';'16.03.2025 14:05:33';'1';'49871';'V3';'T3';'87';'85'";
    const QByteArray row2 = "'2';'16.03.2025 14:05:33';'2';'49874';'V3';'T3';'87';'85'";
    QCOMPARE(readFile(path), Header + "\r\n" + row1 + "\r\n" + row2 + "\r\n" + row1 + "\r\n" + row2);
    QCOMPARE(second.preview.size(), 5);
}

void TestCsvExport::valueTexts_data()
{
    QTest::addColumn<QString>("quote");
    QTest::addColumn<QString>("volt");
    // Only a fragment of the row, which the test searches for in the second line of the file.
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no quote character") << ""
                                        << "49871" << QByteArray("1;16.03.2025 14:05:33;1;49871;");
    // Inner quote characters are not doubled as in usual CSV. A double quote inside a
    // double-quoted value is replaced, so a"b is written as "a'b".
    QTest::newRow("double quote turns inner ones single") << "\""
                                                          << "a\"b" << QByteArray(";\"a'b\";");
    // With the single quote as quote character nothing is replaced, so a'b is written as 'a'b',
    // with the inner quote bare.
    QTest::newRow("single quote keeps inner ones") << "'"
                                                   << "a'b" << QByteArray(";'a'b';");
    // Each CR and each LF becomes one blank of its own, so the CR LF after "a" leaves two blanks
    // and the other line ends one each.
    QTest::newRow("line ends become blanks") << "'"
                                             << "a\r\nb\rc\nd" << QByteArray(";'a  b c d';");
    QTest::newRow("other quote character") << "|"
                                           << "x" << QByteArray(";|x|;");
}

void TestCsvExport::valueTexts()
{
    QFETCH(QString, quote);
    QFETCH(QString, volt);
    QFETCH(QByteArray, written);
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1", volt);
    const QString path = dir.filePath("day.csv");
    CsvExporter::exportTo(path, store, quote);
    const QList<QByteArray> lines = readFile(path).split('\n');
    // Header and row give two pieces; a line end that slipped through from a value would give
    // more.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].contains(written), lines[1].constData());
}

void TestCsvExport::midnightIsTheDateAlone()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    // A time of exactly 00:00:00 is left out of the text, so the column holds "17.03.2025" and no
    // clock time.
    add(store, "1", "1", QDateTime(QDate(2025, 3, 17), QTime(0, 0)));
    const QString path = dir.filePath("day.csv");
    CsvExporter::exportTo(path, store, "'");
    QVERIFY(readFile(path).endsWith("\n'1';'17.03.2025';'1';'1';'V3';'T3';'87';'85'"));
}

void TestCsvExport::keepsTheFilesEncodingAndLineEnds_data()
{
    // "before" is the file as found and "after" the bytes expected once a single reading has been
    // appended.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray row = "'1';'16.03.2025 14:05:33';'1';'49871';'V3';'T3';'87';'85'";
    // The separator is written without regard to how the file ends. A file that already ends in CR
    // LF gets another one, which shows as an empty line before the new row.
    QTest::newRow("ends in a line end: an empty line first")
        << QByteArray("H\r\nA\r\n") << QByteArray("H\r\nA\r\n\r\n" + row);
    QTest::newRow("line feeds only") << QByteArray("H\nA") << QByteArray("H\nA\n" + row);
    QTest::newRow("carriage returns only") << QByteArray("H\rA") << QByteArray("H\rA\r" + row);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFH\r\nA")
                                     << QByteArray("\xEF\xBB\xBFH\r\nA\r\n" + row);
    // U+2028 is the only line end in this file, so it is also the one to be used for the new row.
    // Both %1 markers are filled by the one arg() call.
    QTest::newRow("line separator") << QString("H%1A").arg(QChar(0x2028)).toUtf8()
                                    << (QString("H%1A%1").arg(QChar(0x2028)).toUtf8() + row);
    // An existing file gets no header, even if it is empty; only a file the exporter creates
    // itself starts with one.
    QTest::newRow("empty file gets no leading line end") << QByteArray("") << row;
    // The lengths are spelled out because the literals contain zero bytes: three characters make 6
    // bytes before, and five make 10 with the added line end. The row has two bytes per character.
    QTest::newRow("UTF-16 little endian")
        << QByteArray("\xFF\xFE", 2) + QByteArray("H\0\r\0\n\0", 6)
        << QByteArray("\xFF\xFE", 2) + QByteArray("H\0\r\0\n\0\r\0\n\0", 10) +
               QByteArray(reinterpret_cast<const char*>(QString(row).utf16()), row.size() * 2);
    // These encoders write no byte-order mark by default, so the byte order has to be found from
    // the text itself.
    QStringEncoder little(QStringConverter::Utf16LE);
    QStringEncoder big(QStringConverter::Utf16BE);
    QTest::newRow("UTF-16 little endian without mark")
        << QByteArray(little.encode(QString("H\r\nA"))) << QByteArray(little.encode("H\r\nA\r\n" + row));
    QTest::newRow("UTF-16 big endian without mark")
        << QByteArray(big.encode(QString("H\nA"))) << QByteArray(big.encode("H\nA\n" + row));
    // The first 64 KiB, which tell the encoding, end inside a "€": still UTF-8.
    const QByteArray euros = "H\r\n" + QString(21845, QChar(0x20AC)).toUtf8();
    // The file has 3 + 21845 * 3 = 65538 bytes. The first 65536 hold "H", CR, LF and 21844 whole
    // euro signs, 65535 bytes together, plus one byte of the last sign.
    QTest::newRow("sniffed part cut inside a character") << euros << euros + "\r\n" + row;
}

void TestCsvExport::fileNotToBeAppendedToForSureIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("error");
    QStringEncoder little(QStringConverter::Utf16LE);
    const QByteArray text = little.encode(QString("H\r\nA"));
    // The %1 stays open in these texts, because the path of the temporary folder is known only
    // when the test runs.
    const QString unread = "Cannot read the export file \"%1\": ";
    const QString unwritten = "Cannot write the export file \"%1\": it ends inside a character ";
    // The text begins with 48 00, so a lone FF in front of it gives FF 48 00, the three bytes the
    // message quotes.
    QTest::newRow("half a mark") << "\xFF" + text
                                 << unread + "it begins with a broken byte-order mark (FF 48 00)";
    QTest::newRow("broken mark") << "\xFE\xFE" + text
                                 << unread + "it begins with a broken byte-order mark (FE FE 48)";
    // The length is even, 6 + 512 = 518 bytes, so the refusal has to come from the content and not
    // from half a character at the end.
    QTest::newRow("zero bytes that are no UTF-16")
        << QByteArray("H\r\nA\r\n") + QByteArray(512, '\0')
        << unread + "it holds zero bytes, but does not read as UTF-16 text";
    // The mark takes 2 bytes, the four characters 8, and "B" adds one more. Anything appended
    // after these 11 bytes would have its byte pairs shifted.
    QTest::newRow("UTF-16 of odd length")
        << "\xFF\xFE" + text + "B"
        << unwritten + "(its last 1 byte(s) are a UTF-16LE character cut short), so text added behind it "
                       "would be one byte off";
    // "ü" is C3 BC in UTF-8; chopping one byte leaves a lone C3 that the next byte written could
    // not complete.
    QTest::newRow("UTF-8 cut at the end")
        << QString("H\r\nMü").toUtf8().chopped(1)
        << unwritten + "(its last 1 byte(s) are a UTF-8 character cut short), so text added behind it would "
                       "not read back as UTF-8";
}

void TestCsvExport::rowsThatWouldLeaveTheFileUnreadableAreRefused()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    // The volt value gets a zero character. Latin-1 can encode it, so the refusal does not come
    // from encoding the row but from how the finished file would read.
    add(store, "1", QString("49%171").arg(QChar(0)));
    // The byte FC is "ü" in Latin-1 and invalid in UTF-8, which settles the encoding of the
    // existing file.
    const QByteArray before = "H\r\nM\xFCnchen";
    const QString path = writeFile(dir.filePath("day.csv"), before);
    try {
        CsvExporter::exportTo(path, store, "'");
        QFAIL("the rows were written");
    } catch (const AppError& e) {
        QCOMPARE(e.text(),
                 QString("Cannot write the export file \"%1\": with the new rows it would no longer "
                         "read as Latin-1 for sure")
                     .arg(path));
    }
    QCOMPARE(readFile(path), before);
}

void TestCsvExport::fileNotToBeAppendedToForSureIsLeftAlone()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, error);
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    const QString path = writeFile(dir.filePath("day.csv"), before);
    try {
        CsvExporter::exportTo(path, store, "'");
        QFAIL("the rows were written");
    } catch (const AppError& e) {
        QCOMPARE(e.text(), error.arg(path));
    }
    QCOMPARE(readFile(path), before);
}

void TestCsvExport::keepsTheFilesEncodingAndLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    const QString path = dir.filePath("day.csv");
    writeFile(path, before);
    const auto result = CsvExporter::exportTo(path, store, "'");
    QVERIFY(!result.created);
    QCOMPARE(readFile(path), after);
    // The preview holds decoded text, so this check is the same for the UTF-16 rows. It ends with
    // the newly appended row.
    QVERIFY(result.preview.last().startsWith("'1';"));
}

void TestCsvExport::rowsFollowTheStoreOrder()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    // The units are added out of order and come back as 1, 2, 10. That is numeric order; sorting
    // them as text would give 1, 10, 2.
    for (const char* unit : {"2", "10", "1"})
        add(store, unit);
    const QString path = dir.filePath("day.csv");
    CsvExporter::exportTo(path, store, "");
    QStringList units;
    // mid(1) skips the header, and index 2 is the Unit column. The export used no quote character,
    // so the pieces need no unquoting.
    for (const QByteArray& line : readFile(path).split('\n').mid(1))
        units << QString(line.split(';')[2]);
    QCOMPARE(units, QStringList({"1", "2", "10"}));
}

void TestCsvExport::aCsvReaderReadsBackTheValues_data()
{
    QTest::addColumn<QString>("quote");
    QTest::newRow("single quote") << "'";
    QTest::newRow("double quote") << "\"";
    QTest::newRow("none") << "";
}

void TestCsvExport::aCsvReaderReadsBackTheValues()
{
    QFETCH(QString, quote);
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1", "49 871");
    add(store, "12", "50012");
    const QString path = dir.filePath("day.csv");
    CsvExporter::exportTo(path, store, quote);
    // Exporting twice also puts the seam between old and appended rows in front of the reader.
    CsvExporter::exportTo(path, store, quote);
    // An independent CSV reader parses the file and returns the rows as JSON. newline='' leaves
    // the line ends to the csv module, and without a quote character quoting is switched off, so
    // that quotes would count as plain text.
    const QString script = R"(
import csv, json, sys
path, quote = sys.argv[1], sys.argv[2]
with open(path, newline='', encoding='utf-8') as f:
    if quote:
        rows = list(csv.reader(f, delimiter=';', quotechar=quote))
    else:
        rows = list(csv.reader(f, delimiter=';', quoting=csv.QUOTE_NONE))
print(json.dumps(rows))
)";
    QProcess python;
    python.start("python3", {"-c", script, path, quote});
    // This needs python3 on the search path; if it cannot be started or takes longer than 20
    // seconds, the test fails here.
    QVERIFY(python.waitForFinished(20000));
    QCOMPARE(python.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0].toArray().size(), 8);
    QCOMPARE(rows[0].toArray()[0].toString(), QString("VAVAVURIR_ID"));
    for (int i = 1; i < 5; ++i) {
        const QJsonArray row = rows[i].toArray();
        const int storeRow = (i - 1) % 2;
        QCOMPARE(row.size(), 8);
        for (int field = 0; field < 8; ++field)
            QCOMPARE(row[field].toString(), store.valueText(storeRow, ReadingSchema::at(field)));
    }
}

void TestCsvExport::unwritableFileKeepsItsRows()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    const QString path = dir.filePath("day.csv");
    writeFile(path, Header + "\r\n'old'");
    // The file and its folder are both closed to writing. In a writable folder, a read-only file
    // could still be replaced by renaming another one over it.
    QFile::setPermissions(path, QFile::ReadOwner);
    {
        ReadOnlyFolder readOnly(dir.path());
        QVERIFY_THROWS_EXCEPTION(AppError, CsvExporter::exportTo(path, store, "'"));
    }
    // The guard's block has ended, so the file is made writable again before its content is
    // compared.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readFile(path), Header + "\r\n'old'");
    // A folder that cannot take a new day's file fails the same way.
    {
        ReadOnlyFolder readOnly(dir.path());
        QVERIFY_THROWS_EXCEPTION(AppError, CsvExporter::exportTo(dir.filePath("new.csv"), store, "'"));
    }
    QVERIFY(!QFile::exists(dir.filePath("new.csv")));
}

void TestCsvExport::largeFilesShowTheirNewestLines()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    const QString path = dir.filePath("day.csv");
    // Builds a file of nearly 1.5 million bytes, each row being 32 bytes plus the digits of its
    // number.
    QByteArray big = Header;
    for (int i = 0; i < 40000; ++i)
        big += "\r\n'" + QByteArray::number(i) + "';'x';'x';'x';'x';'x';'x';'x'";
    writeFile(path, big);
    const auto result = CsvExporter::exportTo(path, store, "'");
    // For a file of this size the preview covers only the end, so the new row is in it while old
    // lines are missing. The file itself must keep all of its old content.
    QVERIFY(!result.previewComplete);
    QVERIFY(result.preview.size() < 40000);
    QVERIFY(result.preview.last().startsWith("'1';'16.03.2025"));
    QVERIFY(readFile(path).startsWith(big));
}

void TestCsvExport::latin1FileStaysLatin1()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1", "Köln");
    const QString path = writeFile(dir.filePath("day.csv"), "H\r\nM\xFCnchen");
    const auto result = CsvExporter::exportTo(path, store, "'");
    // "ö" is expected as the single byte F6. The two bytes of UTF-8 would leave a file with mixed
    // encodings.
    QCOMPARE(readFile(path),
             QByteArray("H\r\nM\xFCnchen\r\n'1';'16.03.2025 14:05:33';'1';'K\xF6ln';'V3';'T3';'87';'85'"));
    QCOMPARE(result.preview.value(1), QString("München"));
    // A reading the file's encoding cannot hold is refused, not turned into question marks.
    const QByteArray before = readFile(path);
    // A separate store holds only the euro reading, so the refusal cannot be caused by the reading
    // that was accepted before.
    MemoryReadingStore euro;
    euro.open();
    add(euro, "1", "5€");
    QVERIFY_THROWS_EXCEPTION(AppError, CsvExporter::exportTo(path, euro, "'"));
    QCOMPARE(readFile(path), before);
}

void TestCsvExport::fullDiskLeavesNoHeaderlessDayFile()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    const QString path = dir.filePath("day.csv");
    {
        // One byte less than the header needs, so not even the first line can be completed.
        FileSizeLimit limit(Header.size() - 1);
        QVERIFY(limit.active());
        try {
            CsvExporter::exportTo(path, store, "'");
            QFAIL("the export did not fail");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(path, FileSizeLimit::reason()));
        }
    }
    // A partial file left here would count as existing at the next export, which would then append
    // rows and never write the header.
    QVERIFY(!QFile::exists(path));
    CsvExporter::exportTo(path, store, "'"); // the next export starts the file with its header
    QVERIFY(readFile(path).startsWith(Header + "\r\n'1';"));
}

void TestCsvExport::fullDiskKeepsTheRowsAlreadyThere()
{
    QTemporaryDir dir;
    MemoryReadingStore store;
    store.open();
    add(store, "1");
    add(store, "2");
    const QString path = dir.filePath("day.csv");
    const QByteArray old = Header + "\r\n'old'";
    writeFile(path, old);
    {
        // The 30 bytes take the CR LF and 28 bytes of a row that is 57 bytes long, so the failure
        // comes in the middle of a row.
        FileSizeLimit limit(old.size() + 30); // part of the first new row fits
        QVERIFY(limit.active());
        try {
            CsvExporter::exportTo(path, store, "'");
            QFAIL("the export did not fail");
        } catch (const AppError& error) {
            // Appending reports "Cannot write the export file", while creating a new file reports
            // "Cannot write"; the two cases have separate texts.
            QCOMPARE(error.text(),
                     QString("Cannot write the export file \"%1\": %2").arg(path, FileSizeLimit::reason()));
        }
    }
    // No part of the cut row may remain, or the next export would continue behind a broken line.
    QCOMPARE(readFile(path), old);
}

// Unlike the variant without an application, this one creates a QCoreApplication, under which the
// QProcess test runs, and it still needs no display.
QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
