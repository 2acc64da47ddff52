/*
 * Checks that WholeFileWriter puts its bytes in place as a whole or not at all. Each test works in
 * a temporary folder of its own, and failures are provoked with a size limit, a missing folder or
 * a read-only one. A failed write has to throw an AppError that names path and reason, and an old
 * file must then still hold its old bytes.
 */
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "ground/AppError.h"
#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

class TestWholeFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void replacesTheWholeFile();
    void newFileGetsThePermissionsAsked();
    void noSpaceAfterSomeBytesKeepsTheOldFile_data();
    void noSpaceAfterSomeBytesKeepsTheOldFile();
    void failureNamesThePathAndTheReason_data();
    void failureNamesThePathAndTheReason();
};

void TestWholeFileWriter::replacesTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("a.txt"), "a longer old content\n");
    // The new content is shorter than the old, so a tail left from the old file would show. The
    // empty write after it must leave an empty file, not the previous content.
    WholeFileWriter(path).write("new");
    QCOMPARE(readFile(path), QByteArray("new"));
    WholeFileWriter(path).write(QByteArray());
    QCOMPARE(readFile(path), QByteArray());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.txt"}));
}

void TestWholeFileWriter::newFileGetsThePermissionsAsked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("secret");
    WholeFileWriter(path, QFile::ReadOwner | QFile::WriteOwner).write("x");
    // Only the group and other bits are compared, because QFile::permissions can also set the
    // flags for the current user.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
    QVERIFY(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));
}

void TestWholeFileWriter::noSpaceAfterSomeBytesKeepsTheOldFile_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("size");
    QTest::newRow("nothing fits, small file") << 0 << 300;
    QTest::newRow("part fits") << 100 << 300;
    // With room for 299 of 300 bytes, the write runs out only at its last byte.
    QTest::newRow("all but one byte fits") << 299 << 300;
    QTest::newRow("part of a large file fits") << 20000 << 100000;
}

void TestWholeFileWriter::noSpaceAfterSomeBytesKeepsTheOldFile()
{
    QFETCH(int, room);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QByteArray old = "[A]\nkey=old\n";
    const QString path = writeFile(dir.filePath("a.ini"), old);
    {
        // The limit has to end with this block, since the lines below write the full size again
        // and expect success.
        FileSizeLimit limit(room);
        QVERIFY(limit.active());
        try {
            WholeFileWriter(path).write(QByteArray(size, 'n'));
            QFAIL("the write did not fail");
        } catch (const AppError& error) {
            QCOMPARE(error.text(), QString("Cannot write \"%1\": %2").arg(path, FileSizeLimit::reason()));
        }
    }
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.ini"})); // no stray temporary file
    WholeFileWriter(path).write(QByteArray(size, 'n'));                        // with room again it works
    QCOMPARE(readFile(path).size(), size);
}

void TestWholeFileWriter::failureNamesThePathAndTheReason_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing/a.ini"
                                    << "No such file or directory";
    QTest::newRow("read-only folder") << "locked/a.ini"
                                      << "Permission denied";
}

void TestWholeFileWriter::failureNamesThePathAndTheReason()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("locked");
    const QString path = dir.filePath(place);
    // The folder must exist before this line. As the later declaration, readOnly is destroyed
    // before dir, while the folder is still there.
    ReadOnlyFolder readOnly(dir.filePath("locked"));
    try {
        WholeFileWriter(path).write("x");
        QFAIL("the write did not fail");
    } catch (const AppError& error) {
        // The path is checked exactly, the system's reason without regard to case.
        QVERIFY2(error.text().startsWith(QString("Cannot write \"%1\": ").arg(path)),
                 qPrintable(error.text()));
        QVERIFY2(error.text().contains(reason, Qt::CaseInsensitive), qPrintable(error.text()));
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_APPLESS_MAIN(TestWholeFileWriter)
#include "tst_wholefilewriter.moc"
