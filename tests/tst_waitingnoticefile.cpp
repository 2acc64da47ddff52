/*
 * Saves lists of waiting notices with WaitingNoticeFile in a temporary folder and takes them back,
 * checking the returned notices, the problem text and what is left on disk. save and keep write,
 * take reads and removes the file, so a second take finds nothing. A file that cannot be
 * understood is moved to damagedPath instead of being lost.
 */
#include "TestFiles.h"
#include "TestNotices.h"
#include "core/notify/WaitingNoticeFile.h"
#include "ground/AppError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The notifications kept at the end for the next start: whole, bounded, sent
// once, and a damaged file set aside.
namespace {
// The entries differ so that a mix-up shows: even cells are raised and odd ones cleared, and every
// third has two channels. Cell 3, for example, is cleared and goes to ntfy and e-mail, while cell
// 2 is raised and goes to webhook.
QList<WaitingNotice> notices(int count)
{
    QList<WaitingNotice> list;
    for (int cell = 0; cell < count; ++cell)
        list.append({testNotice(cell % 2 == 0, "1", QString::number(cell), QString("Cell %1 is Low").arg(cell),
                                "Low"),
                     cell % 3 == 0 ? QStringList{"ntfy", "e-mail"} : QStringList{"webhook"}});
    return list;
}
} // namespace

class TestWaitingNoticeFile : public QObject
{
    Q_OBJECT
private slots:
    void whatIsSavedIsTakenOnce();
    void noNoticesLeaveTheFileAsItIs();
    void moreThanTheBoundKeepsTheNewest();
    void aDamagedFileIsSetAside_data();
    void aDamagedFileIsSetAside();
    void aFileThatCannotBeWrittenIsAnError();
};

void TestWaitingNoticeFile::whatIsSavedIsTakenOnce()
{
    QTemporaryDir dir;
    const WaitingNoticeFile file(dir.filePath("waiting.json"));
    const QList<WaitingNotice> saved = notices(4);
    file.save(saved);
    QVERIFY(QFile::exists(file.path()));
    // Neither the group nor others may read the file, so the masked permissions must be empty.
    QCOMPARE(QFile(file.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // The bound is far above the four notices, so nothing is cut and no problem is reported.
    const WaitingNoticeFile::Taken taken = file.take(500);
    QCOMPARE(taken.problem, QString());
    QCOMPARE(taken.notices.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(taken.notices[i].channels, saved[i].channels);
        QCOMPARE(taken.notices[i].notice.raised, saved[i].notice.raised);
        QCOMPARE(taken.notices[i].notice.stack, saved[i].notice.stack);
        QCOMPARE(taken.notices[i].notice.alarm.what, saved[i].notice.alarm.what);
        QCOMPARE(taken.notices[i].notice.alarm.cell, saved[i].notice.alarm.cell);
        QCOMPARE(taken.notices[i].notice.time(), saved[i].notice.time());
    }
    QVERIFY(!QFile::exists(file.path()));
    QVERIFY(file.take(500).notices.isEmpty());
}

void TestWaitingNoticeFile::noNoticesLeaveTheFileAsItIs()
{
    QTemporaryDir dir;
    const WaitingNoticeFile file(dir.filePath("waiting.json"));
    // An empty list creates no file.
    file.save({});
    QVERIFY(!QFile::exists(file.path()));
    QCOMPARE(file.keep({}, "at the next start"), QString());
    QVERIFY(file.take(500).notices.isEmpty());
    // Not yet taken: an end without notices of its own does not lose them.
    file.save(notices(2));
    QCOMPARE(file.keep({}, "at the next start"), QString());
    QCOMPARE(file.take(500).notices.size(), 2);
    QCOMPARE(file.keep(notices(3), "at the next start"),
             QString("3 alarm(s) wait to be notified in %1; they are sent at the next start").arg(file.path()));
}

void TestWaitingNoticeFile::moreThanTheBoundKeepsTheNewest()
{
    QTemporaryDir dir;
    const WaitingNoticeFile file(dir.filePath("waiting.json"));
    file.save(notices(7));
    // Cells 0 to 6 are in the file in that order. With a bound of 3 the first four are dropped and
    // 4, 5 and 6 remain; the problem text gives the full number, 7.
    const WaitingNoticeFile::Taken taken = file.take(3);
    QCOMPARE(taken.notices.size(), 3);
    QCOMPARE(taken.notices.first().notice.alarm.cell, "4");
    QCOMPARE(taken.notices.last().notice.alarm.cell, "6");
    QVERIFY2(taken.problem.contains("7 waiting notification(s)"), qPrintable(taken.problem));
}

void TestWaitingNoticeFile::aDamagedFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray("{\"waiting\": [{\"stack\": \"S\"");
    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end. Two bytes and seven letters make 9.
    QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9);
    QTest::newRow("no list") << QByteArray("{\"waiting\": 3}");
    // From here on the JSON is well formed, but its one entry lacks a part that is needed to send
    // it.
    QTest::newRow("an entry without its alarm")
        << QByteArray("{\"waiting\": [{\"stack\": \"S\", \"channels\": [\"ntfy\"]}]}");
    QTest::newRow("an entry without channels")
        << QByteArray("{\"waiting\": [{\"stack\": \"S\", \"channels\": [], \"notice\": {\"event\": \"raised\"}}]}");
}

void TestWaitingNoticeFile::aDamagedFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const WaitingNoticeFile file(writeFile(dir.filePath("waiting.json"), content));
    const WaitingNoticeFile::Taken taken = file.take(500);
    QVERIFY(taken.notices.isEmpty());
    QCOMPARE(taken.problem, QString("The waiting notifications in %1 are damaged and not sent; the file is kept as %2")
                                .arg(file.path(), file.damagedPath()));
    QVERIFY(!QFile::exists(file.path()));
    // The content must survive byte for byte under the new name.
    QCOMPARE(readFile(file.damagedPath()), content);
}

void TestWaitingNoticeFile::aFileThatCannotBeWrittenIsAnError()
{
    // The folder does not exist, so the file cannot be created, and save must throw instead of
    // returning as if the notices were kept.
    const WaitingNoticeFile file("/nonexistent/folder/waiting.json");
    QVERIFY_THROWS_EXCEPTION(AppError, file.save(notices(1)));
}

QTEST_GUILESS_MAIN(TestWaitingNoticeFile)
#include "tst_waitingnoticefile.moc"
