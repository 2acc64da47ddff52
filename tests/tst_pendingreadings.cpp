/*
 * Checks the queue in which readings, cell tables, alarm changes and health rows wait in a file
 * until the database has them. append() adds a line, count() goes through the file in steps,
 * read() hands out entries in order, forgetRead() drops those stored, rewind() offers them again
 * and settle() removes a file that is used up. Many tests open a second PendingReadings on the
 * same folder to act out a restart. Others put faults in the way, and then order must hold, losses
 * must be reported and unreadable bytes must be kept.
 */
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "TestFiles.h"
#include "core/storage/LeftoverFile.h"
#include "core/storage/PendingReadings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets a PendingEntry travel in a QVariant, which the data column of everyLineKeepsItsStack needs.
Q_DECLARE_METATYPE(PendingEntry)

namespace {
// One reading for each unit, all at the same time. The msec marks the reply: units 1 and 2 with
// msec 1 come out of readAll() as "1@1" and "2@1".
PendingReadings::Reply reply(const QStringList& units, int msec)
{
    PendingReadings::Reply readings;
    for (const QString& unit : units)
        readings.append({unit, "49871", "Normal", "Normal", "87", "85",
                         QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, msec))});
    return readings;
}

// Three cells at 3300, 3301 and 3302 mV, of which only the middle one is balancing, so cells in
// the wrong order or a lost flag show up in a comparison.
PendingEntry cellTable(int msec)
{
    CellTableRecord table{QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, msec)), {}};
    for (int i = 0; i < 3; ++i) {
        CellReading cell;
        cell.module = 2;
        cell.cell = i;
        cell.voltageMv = 3300 + i;
        cell.temperatureMilliC = 21000;
        cell.voltageState = "Normal";
        cell.balancing = i == 1;
        table.cells.append(cell);
    }
    return PendingEntry::cellTable(table);
}

PendingEntry alarmChange(PendingEntry::Kind kind, int msec)
{
    Alarm alarm;
    alarm.kind = AlarmKind::ModuleState;
    alarm.module = "2";
    alarm.subject = "Volt.St";
    // The quotation marks have to be escaped in the stored line and come back unchanged.
    alarm.what = "Volt.St is \"Low\"";
    alarm.value = "Low";
    alarm.raised = QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, msec));
    // A raised alarm leaves this time unset, a cleared one has it a minute after the raising.
    if (kind == PendingEntry::Kind::AlarmCleared)
        alarm.cleared = alarm.raised.addSecs(60);
    return PendingEntry::alarmChange(kind, alarm);
}

// Leaves dischargeCycles unset on purpose of the round trip: a figure not given has to stay apart
// from a zero such as shortCircuits.
PendingEntry healthRow(int msec)
{
    HealthRecord health;
    health.readAt = QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, msec));
    health.listing = HealthRecord::Listing::ModuleStats;
    health.module = 2;
    health.chargeCycles = 118;
    health.cycles = 231;
    health.healthPercent = 97.5;
    health.shortCircuits = 0;
    return PendingEntry::healthRow(health);
}

// "unit@msec" per reading, in the order read.
QStringList readAll(PendingReadings& pending)
{
    QStringList seen;
    for (;;) {
        // Two entries at a time, so the place between two calls is tested too. Nothing is
        // forgotten here, so after a rewind() the same entries come again.
        const QList<PendingReadings::Entry> replies = pending.read(2);
        if (replies.isEmpty())
            return seen;
        for (const PendingReadings::Entry& r : replies) {
            for (const ModuleReading& reading : r.readings)
                seen << reading.moduleText + "@" + QString::number(reading.created.time().msec());
        }
    }
}

// A deadline of 0 has already passed, so each call does one step; true means the whole file is
// counted. The limit of 1000 turns makes a count that gets nowhere fail instead of hang.
bool countAll(PendingReadings& pending)
{
    for (int turn = 0; turn < 1000; ++turn) {
        if (pending.count(QDeadlineTimer(0)))
            return true;
    }
    return false;
}
} // namespace

class TestPendingReadings : public QObject
{
    Q_OBJECT
private slots:
    void repliesComeBackInOrderAndLeaveOnceStored();
    void cellTablesAndAlarmsWaitInOrderBesideReplies();
    void aLargeFileIsCountedInSteps();
    void everyLineKeepsItsStack_data();
    void everyLineKeepsItsStack();
    void linesOfAnOlderVersionLoadWithoutAStack_data();
    void linesOfAnOlderVersionLoadWithoutAStack();
    void damagedLinesAreMovedAsideNeverDeleted_data();
    void damagedLinesAreMovedAsideNeverDeleted();
    void aCutLastLineDoesNotSwallowTheNextReply();
    void aFolderInItsPlaceIsSaidAndRepliesWaitInMemory();
    void aFolderWithoutRightsIsSaid();
    void anUnreadableFileIsSaid();
    void memoryIsBoundedAndTheLossIsSaid();
    void aFullDiskKeepsTheReplyInMemoryAndTheFileWhole();
    void aRestartGoesOnFromTheLastProgressLine();
    void progressLinesThatDoNotFitArePassedOver_data();
    void progressLinesThatDoNotFitArePassedOver();
    void leftoversGoBackBehindTheFile();
};

void TestPendingReadings::repliesComeBackInOrderAndLeaveOnceStored()
{
    QTemporaryDir dir;
    {
        PendingReadings writer(dir.path());
        writer.append(reply({"1", "2"}, 1));
        writer.append(reply({"1"}, 2));
        writer.append(reply({"3"}, 3));
        QCOMPARE(writer.readingCount(), 4);
    }
    PendingReadings pending(dir.path()); // the program started again
    QCOMPARE(pending.readingCount(), 0); // nothing read before it is needed
    QVERIFY(countAll(pending));
    QCOMPARE(pending.readingCount(), 4);
    // Asks for two entries, not two readings: the replies with 2 and 1 readings. Forgetting them
    // leaves 4 - 3 = 1.
    QCOMPARE(pending.read(2).size(), 2);
    pending.forgetRead();
    QCOMPARE(pending.readingCount(), 1);
    // Taken after forgetRead(), which adds to the file itself. From here on reading and rewinding
    // have to leave the bytes alone.
    const QByteArray before = readFile(pending.path());
    QCOMPARE(readAll(pending), QStringList({"3@3"}));
    pending.rewind(); // the database did not take it
    QCOMPARE(readAll(pending), QStringList({"3@3"}));
    QCOMPARE(readFile(pending.path()), before); // never rewritten for a stored reply
    pending.forgetRead();
    QVERIFY(pending.isEmpty());
    // The file goes only with settle(); being empty in the sense of isEmpty() means that no entry
    // waits in it.
    pending.settle();
    QVERIFY(!QFile::exists(pending.path()));
    QVERIFY(pending.problem().isEmpty());
}

void TestPendingReadings::cellTablesAndAlarmsWaitInOrderBesideReplies()
{
    QTemporaryDir dir;
    // Every kind of entry between two replies, so a kind that was skipped or sorted by itself
    // would shift the indexes used below.
    const QList<PendingEntry> entries = {reply({"1", "2"}, 1), cellTable(2),
                                         alarmChange(PendingEntry::Kind::AlarmRaised, 3),
                                         alarmChange(PendingEntry::Kind::AlarmCleared, 3), healthRow(4),
                                         reply({"3"}, 4)};
    {
        PendingReadings writer(dir.path());
        for (const PendingEntry& entry : entries)
            writer.append(entry);
        // A cell counts as a reading, an alarm change and a health row as one.
        QCOMPARE(writer.readingCount(), 2 + 3 + 1 + 1 + 1 + 1);
    }
    PendingReadings pending(dir.path());
    QVERIFY(countAll(pending));
    QCOMPARE(pending.readingCount(), 9);
    // Asks for more than the six there are, and gets those six.
    const QList<PendingEntry> read = pending.read(10);
    QCOMPARE(read.size(), entries.size());
    QCOMPARE(pending.damagedLines(), 0);
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(int(read[i].kind), int(entries[i].kind));
        QCOMPARE(read[i].readings.size(), entries[i].readings.size());
        for (int r = 0; r < read[i].readings.size(); ++r) {
            QCOMPARE(read[i].readings[r].moduleText, entries[i].readings[r].moduleText);
            QCOMPARE(read[i].readings[r].created, entries[i].readings[r].created);
        }
    }
    QCOMPARE(read[1].cells.readAt, entries[1].cells.readAt);
    QCOMPARE(read[1].cells.cells, entries[1].cells.cells);
    // The raised and the cleared change of the same alarm. The second must bring its clearing time
    // back, the first must come back without one.
    for (const int i : {2, 3}) {
        QCOMPARE(read[i].alarm.key(), entries[i].alarm.key());
        QCOMPARE(read[i].alarm.what, entries[i].alarm.what);
        QCOMPARE(read[i].alarm.raised, entries[i].alarm.raised);
        QCOMPARE(read[i].alarm.cleared, entries[i].alarm.cleared);
    }
    // Every figure, and those the listing did not give stay empty.
    QCOMPARE(read[4].health, entries[4].health);
    // Empty and not 0, since 0 is a figure of its own here, as in shortCircuits.
    QVERIFY(!read[4].health.dischargeCycles);
    pending.forgetRead();
    QCOMPARE(pending.readingCount(), 0);
}

namespace {
// The stack an entry of each kind carries.
QString stackOf(const PendingEntry& entry)
{
    switch (entry.kind) {
    case PendingEntry::Kind::Readings:
        // value(0) gives a default reading when the list is empty, where an index would be out of
        // range.
        return entry.readings.value(0).stack;
    case PendingEntry::Kind::Cells:
        return entry.cells.stack;
    case PendingEntry::Kind::Health:
        return entry.health.stack;
    // Both alarm kinds leave the switch for the return behind it. There is no default label, so a
    // compiler can point out a kind added later.
    case PendingEntry::Kind::AlarmRaised:
    case PendingEntry::Kind::AlarmCleared:
        break;
    }
    return entry.alarm.stack;
}
} // namespace

void TestPendingReadings::everyLineKeepsItsStack_data()
{
    // One row for each kind, since the stack sits in a different member for each: in the readings
    // themselves, the cell table, the alarm or the health row.
    QTest::addColumn<PendingEntry>("entry");
    PendingEntry readings = reply({"3"}, 5);
    readings.readings[0].stack = "tower-2";
    PendingEntry cells = cellTable(6);
    cells.cells.stack = "tower-2";
    PendingEntry raised = alarmChange(PendingEntry::Kind::AlarmRaised, 7);
    raised.alarm.stack = "tower-2";
    PendingEntry cleared = alarmChange(PendingEntry::Kind::AlarmCleared, 8);
    cleared.alarm.stack = "tower-2";
    PendingEntry health = healthRow(9);
    health.health.stack = "tower-2";
    QTest::newRow("readings") << readings;
    QTest::newRow("health row") << health;
    QTest::newRow("cell table") << cells;
    QTest::newRow("alarm raised") << raised;
    QTest::newRow("alarm cleared") << cleared;
}

void TestPendingReadings::everyLineKeepsItsStack()
{
    QFETCH(PendingEntry, entry);
    const QByteArray line = entry.encode();
    // Looks at the line itself, so that a stack lost in encode() cannot be hidden by something
    // decode() fills in.
    QVERIFY2(line.contains("\"stack\":\"tower-2\""), line.constData());
    PendingEntry back;
    QVERIFY(PendingEntry::decode(line, &back));
    QCOMPARE(back.kind, entry.kind);
    QCOMPARE(stackOf(back), QString("tower-2"));
    // Through the file as well, beside an entry of another stack.
    QTemporaryDir dir;
    {
        PendingReadings pending(dir.path());
        pending.append(entry);
        PendingEntry other = entry;
        // In a reply the stack belongs to each reading, so the readings are replaced whole; for
        // the other kinds the next line empties it. The copy keeps its kind, and stackOf() looks
        // only at the member of that kind.
        other.readings = reply({"3"}, 9);
        other.cells.stack = other.alarm.stack = other.health.stack = QString();
        pending.append(other);
    }
    PendingReadings again(dir.path());
    QVERIFY(countAll(again));
    const QList<PendingEntry> read = again.read(10);
    QCOMPARE(read.size(), 2);
    QCOMPARE(stackOf(read[0]), QString("tower-2"));
    // The stack of the entry before must not rub off on one that has none.
    QCOMPARE(stackOf(read[1]), QString());
}

void TestPendingReadings::linesOfAnOlderVersionLoadWithoutAStack_data()
{
    // The lines are spelled out rather than taken from encode(), so that a change of the format
    // cannot change the test along with it. Files already written this way have to stay readable.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::newRow("readings")
        << QByteArray(R"([{"coulomb":"87","coulomb_wh":"85","created":"2025-03-16T14:05:33.005",)"
                      R"("temp_state":"Normal","unit":"3","volt":"49871","volt_state":"Normal"}])")
        << int(PendingEntry::Kind::Readings);
    QTest::newRow("cell table") << QByteArray(
                                       R"({"cell_table":{"cells":[{"cell":0,"module":2,"voltage_mv":3300}],)"
                                       R"("read_at":"2025-03-16T14:05:33.006"}})")
                                << int(PendingEntry::Kind::Cells);
    // The empty clearing time is in order for a raised alarm; only a cleared one needs it.
    QTest::newRow("alarm")
        << QByteArray(R"({"alarm":{"alarm_cell":"","cleared":"","event":"raised","kind":"Module state",)"
                      R"("module":"2","raised":"2025-03-16T14:05:33.007","subject":"Volt.St",)"
                      R"("value":"Low","what":"Low"}})")
        << int(PendingEntry::Kind::AlarmRaised);
}

void TestPendingReadings::linesOfAnOlderVersionLoadWithoutAStack()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    PendingEntry entry;
    QVERIFY(PendingEntry::decode(line, &entry));
    QCOMPARE(int(entry.kind), kind);
    QVERIFY(stackOf(entry).isEmpty());
    // Each line holds a single reading, cell or alarm, so the size is 1 for every kind.
    QCOMPARE(entry.size(), 1);
}

void TestPendingReadings::aLargeFileIsCountedInSteps()
{
    QTemporaryDir dir;
    QByteArray content;
    PendingReadings::Reply sixteen;
    // One reply of sixteen readings, not sixteen replies, so each line of the file counts 16.
    for (int unit = 1; unit <= 16; ++unit)
        sixteen += reply({QString::number(unit)}, 7);
    const QByteArray line = PendingReadings::encode(sixteen) + '\n';
    // 3 << 20 is 3 MiB. Dividing rounds down and the 1 makes up for it: lines of 2000 bytes would
    // give 1572 + 1 = 1573 replies, just over that size.
    const int replies = int((3 << 20) / line.size()) + 1; // more than one step
    for (int i = 0; i < replies; ++i)
        content += line;
    writeFile(dir.filePath(PendingReadings::FileName), content);
    PendingReadings pending(dir.path());
    // The first step stops partway, so the count lies between nothing and everything. isEmpty()
    // has to say no already then, or what waits would be passed over while counting is under way.
    QVERIFY(!pending.count(QDeadlineTimer(0)));
    QVERIFY(pending.readingCount() > 0);
    QVERIFY(pending.readingCount() < replies * 16);
    QVERIFY(!pending.isEmpty());
    QVERIFY(countAll(pending));
    QCOMPARE(pending.readingCount(), replies * 16);
    pending.append(reply({"1"}, 8)); // counted as it is written
    // The new reply raises the finished count by its one reading, without the file being gone
    // through again.
    QCOMPARE(pending.readingCount(), replies * 16 + 1);
}

void TestPendingReadings::damagedLinesAreMovedAsideNeverDeleted_data()
{
    const QByteArray good = PendingReadings::encode(reply({"5"}, 5));
    QByteArray flipped = good;
    // Hits the "i" of the key: 0x69 becomes 0xE9, which in UTF-8 must be followed by continuation
    // bytes and is not, so the line is no valid text any more.
    flipped[flipped.indexOf("unit") + 2] ^= 0x80;
    QByteArray badTime = good;
    // The JSON stays whole; minute 65 alone makes the time unusable.
    badTime.replace("14:05:33.005", "14:65:33.005");
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("flipped byte") << flipped;
    QTest::newRow("bad time") << badTime;
    // Well formed, but an entry without a reading holds nothing to store and counts as damaged.
    QTest::newRow("no reading") << QByteArray("[]");
    QTest::newRow("not a reply") << QByteArray("{\"unit\":\"1\"}");
    const QByteArray cells = cellTable(7).encode();
    QTest::newRow("cell table cut short") << cells.left(cells.size() - 3);
    // Renaming a key keeps the JSON valid, so this tests that the field is required and not just
    // that the line parses.
    QTest::newRow("cell table without voltage") << QByteArray(cells).replace("voltage_mv", "voltage_xx");
    QTest::newRow("cell table without cells")
        << QByteArray("{\"cell_table\":{\"read_at\":\"2025-03-16T14:05:33.007\",\"cells\":[]}}");
    const QByteArray raised = alarmChange(PendingEntry::Kind::AlarmRaised, 8).encode();
    QTest::newRow("alarm of no kind") << QByteArray(raised).replace("Module state", "Moon phase");
    // Here it is a value that is unknown, under a key that is right. Such a line must not be taken
    // for one kind or the other.
    QTest::newRow("alarm neither raised nor cleared") << QByteArray(raised).replace("\"event\":\"raised\"", "\"event\":\"gone\"");
    // Spoils the clearing time of a cleared alarm. A raised alarm may leave it empty, but here the
    // line has to be refused.
    QTest::newRow("cleared alarm without its time")
        << alarmChange(PendingEntry::Kind::AlarmCleared, 8).encode().replace("\"cleared\":\"2025", "\"cleared\":\"x");
    const QByteArray health = healthRow(9).encode();
    QTest::newRow("health row of no listing") << QByteArray(health).replace("\"stat\"", "\"moon\"");
    QTest::newRow("health row without its module") << QByteArray(health).replace("\"module\"", "\"modul\"");
    QTest::newRow("health row without its time") << QByteArray(health).replace("\"read_at\"", "\"read_on\"");
}

void TestPendingReadings::damagedLinesAreMovedAsideNeverDeleted()
{
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath(PendingReadings::FileName);
    // The damaged line lies between two good ones: the one before must not be lost with it, and
    // the one behind must still be found.
    writeFile(path, PendingReadings::encode(reply({"1"}, 1)) + '\n' + damaged + '\n' +
                        PendingReadings::encode(reply({"2"}, 2)) + '\n');
    {
        PendingReadings pending(dir.path());
        QVERIFY(countAll(pending));
        QCOMPARE(readAll(pending), QStringList({"1@1", "2@2"}));
        QCOMPARE(pending.damagedLines(), 1);
        // Moved byte for byte, even where it is no valid text, so whoever looks at it later finds
        // what was in the file.
        QCOMPARE(readFile(pending.damagedPath()), damaged + '\n');
        pending.rewind(); // read again, the damaged line is not moved twice
        QCOMPARE(readAll(pending), QStringList({"1@1", "2@2"}));
        QCOMPARE(pending.damagedLines(), 1);
    } // stopped before the replies were stored
    PendingReadings again(dir.path());
    QVERIFY(countAll(again));
    QCOMPARE(again.damagedLines(), 1); // still said: the file beside still holds it
    // The damaged line is still in the file and is met a second time, yet the copy beside it must
    // not be doubled, as the last check shows.
    QCOMPARE(readAll(again), QStringList({"1@1", "2@2"}));
    again.forgetRead();
    again.settle();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(readFile(again.damagedPath()), damaged + '\n'); // stays until the user removes it
}

void TestPendingReadings::aCutLastLineDoesNotSwallowTheNextReply()
{
    QTemporaryDir dir;
    // Twenty bytes without a line end, as a write leaves them that was broken off.
    const QByteArray cut = PendingReadings::encode(reply({"2"}, 2)).left(20);
    writeFile(dir.filePath(PendingReadings::FileName), PendingReadings::encode(reply({"1"}, 1)) + '\n' + cut);
    PendingReadings pending(dir.path());
    // Has to end the cut line first. Written straight behind it, reply 3 would form one unreadable
    // line with it and be lost too.
    pending.append(reply({"3"}, 3));
    QVERIFY(countAll(pending));
    QCOMPARE(readAll(pending), QStringList({"1@1", "3@3"}));
    // The piece is kept aside with the line end it lacked.
    QCOMPARE(readFile(pending.damagedPath()), cut + '\n');
}

void TestPendingReadings::aFolderInItsPlaceIsSaidAndRepliesWaitInMemory()
{
    QTemporaryDir dir;
    // A folder under the file's name cannot be opened as a file, whatever rights the user running
    // the test has.
    QVERIFY(QDir(dir.path()).mkdir(PendingReadings::FileName));
    PendingReadings pending(dir.path());
    QVERIFY(pending.isEmpty());
    // Said right after the start, before any reply has come in, and with the path, so the owner
    // can find and remove the folder.
    QVERIFY2(pending.problem().contains(pending.path()) && pending.problem().contains("folder"),
             qPrintable(pending.problem()));
    pending.append(reply({"1", "2"}, 1));
    QCOMPARE(pending.readingCount(), 2);
    QCOMPARE(pending.memoryReadings(), 2);
    QVERIFY(!pending.isEmpty());
    // Once the file serves again, what waited in memory goes first.
    QVERIFY(QDir(dir.path()).rmdir(PendingReadings::FileName));
    pending.append(reply({"3"}, 2));
    QCOMPARE(pending.memoryReadings(), 0);
    QVERIFY(pending.problem().isEmpty());
    // A second object sees only what is on disk, so this proves that the replies from memory were
    // written, and in order.
    PendingReadings again(dir.path());
    QVERIFY(countAll(again));
    QCOMPARE(readAll(again), QStringList({"1@1", "2@1", "3@2"}));
}

void TestPendingReadings::aFolderWithoutRightsIsSaid()
{
    QTemporaryDir dir;
    PendingReadings pending(dir.path());
    {
        ReadOnlyFolder readOnly(dir.path());
        // The append is the one thing done while the folder is guarded. It must neither fail
        // loudly nor drop the reply, which is then found in memory.
        pending.append(reply({"1"}, 1));
    }
    // The first letter is left out so that both "Permission" and "permission" match.
    QVERIFY2(pending.problem().contains(pending.path()) && pending.problem().contains("ermission"),
             qPrintable(pending.problem()));
    QCOMPARE(pending.memoryReadings(), 1);
    // A reply held in memory is read like one from the file.
    QCOMPARE(readAll(pending), QStringList({"1@1"}));
}

void TestPendingReadings::anUnreadableFileIsSaid()
{
    QTemporaryDir dir;
    const QString path =
        writeFile(dir.filePath(PendingReadings::FileName), PendingReadings::encode(reply({"1"}, 1)) + '\n');
    // Writable but not readable: an append could go through although nobody can tell what it would
    // land behind. The reply has to stay in memory and the file as it is.
    QFile::setPermissions(path, QFile::WriteOwner);
    PendingReadings pending(dir.path());
    {
        ReadOnlyFolder readOnly(dir.path());
        // True although nothing could be read; with false a caller would go on asking for a count
        // that cannot finish.
        QVERIFY(pending.count(QDeadlineTimer(0)));
        pending.append(reply({"2"}, 2));
    }
    QVERIFY2(pending.problem().startsWith("Cannot read the waiting readings in") &&
                 pending.problem().contains(path),
             qPrintable(pending.problem()));
    QCOMPARE(pending.memoryReadings(), 1);
    // The test itself needs the right to read back before it can compare the bytes.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(readFile(path), PendingReadings::encode(reply({"1"}, 1)) + '\n'); // untouched
}

void TestPendingReadings::memoryIsBoundedAndTheLossIsSaid()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(PendingReadings::FileName));
    PendingReadings pending(dir.path());
    QStringList thousand;
    for (int i = 0; i < 1000; ++i)
        thousand << QString::number(i);
    // Three replies more than the limit holds, at 1000 readings each and with a limit that is a
    // multiple of 1000. As i is also the msec, which QTime takes only up to 999, the limit has to
    // stay small enough for that.
    const int replies = PendingReadings::MemoryLimit / 1000 + 3;
    for (int i = 0; i < replies; ++i)
        pending.append(reply(thousand, i));
    // The replies with msec 0, 1 and 2 are dropped, 3 times 1000 readings, and counted as lost.
    // The first one left therefore carries msec 3.
    QCOMPARE(pending.lostReadings(), 3000);
    QCOMPARE(pending.readingCount(), PendingReadings::MemoryLimit);
    const QList<PendingReadings::Entry> first = pending.read(1);
    QCOMPARE(first.first().readings.first().created.time().msec(), 3); // the oldest gave way
}

void TestPendingReadings::aFullDiskKeepsTheReplyInMemoryAndTheFileWhole()
{
    QTemporaryDir dir;
    PendingReadings pending(dir.path());
    pending.append(reply({"1"}, 1));
    const QByteArray before = readFile(pending.path());
    {
        // Leaves room for 10 more bytes, fewer than a line with two readings takes, so the write
        // cannot be completed.
        FileSizeLimit limit(before.size() + 10);
        pending.append(reply({"2", "3"}, 2));
    }
    QVERIFY2(pending.problem().contains("File too large"), qPrintable(pending.problem()));
    // Whatever part of the line got in has to be cut off again, or the next append would meet a
    // broken line.
    QCOMPARE(readFile(pending.path()), before); // no cut line left behind
    QCOMPARE(pending.memoryReadings(), 2);
    // With room again, this append first writes the reply kept in memory and then its own, hence 2
    // and 3 ahead of 4 in the last check.
    pending.append(reply({"4"}, 3));
    QCOMPARE(pending.memoryReadings(), 0);
    PendingReadings again(dir.path());
    QVERIFY(countAll(again));
    QCOMPARE(readAll(again), QStringList({"1@1", "2@2", "3@2", "4@3"}));
}


void TestPendingReadings::aRestartGoesOnFromTheLastProgressLine()
{
    QTemporaryDir dir;
    {
        PendingReadings writer(dir.path());
        for (int i = 1; i <= 6; ++i)
            writer.append(reply({"1", "2"}, i));
    }
    {
        PendingReadings first(dir.path());
        QVERIFY(countAll(first));
        // Entries again, not readings: four of the six replies, with 8 of the 12 readings.
        QCOMPARE(first.read(4).size(), 4);
        first.forgetRead(); // stored: a progress line says so
        first.append(reply({"3"}, 7)); // behind it
        // 4 of the 12 readings are left, and the reply just added brings one more.
        QCOMPARE(first.readingCount(), 5);
    } // the program is killed
    const QList<QByteArray> lines = readFile(dir.path() + "/" + PendingReadings::FileName).split('\n');
    // Six replies, the progress line, the reply behind it, and the empty piece that split() gives
    // after the last line end.
    QCOMPARE(lines.size(), 6 + 1 + 1 + 1);
    const qint64 offset = PendingReadings::progressOffset(lines[6]);
    QVERIFY2(offset > 0, lines[6].constData());
    // Joining four lines puts three line ends between them, and the 1 adds the fourth. The offset
    // is thus the first byte of the fifth reply, where a restart goes on.
    QCOMPARE(offset, qint64(lines.mid(0, 4).join('\n').size() + 1));

    // The next start looks at nothing before it: neither counted nor read again.
    PendingReadings next(dir.path());
    QVERIFY(countAll(next));
    QCOMPARE(next.readingCount(), 5);
    // Starts with the fifth reply and runs across the progress line to the reply behind it, which
    // was written after the mark but is not stored yet.
    QCOMPARE(readAll(next), QStringList({"1@5", "2@5", "1@6", "2@6", "3@7"}));
    QCOMPARE(next.damagedLines(), 0); // a progress line is not a damaged one
    next.forgetRead();
    QVERIFY(next.isEmpty());
    next.settle();
    QVERIFY(!QFile::exists(next.path()));
}

void TestPendingReadings::progressLinesThatDoNotFitArePassedOver_data()
{
    QTest::addColumn<QByteArray>("progress");
    // Points past the end of this small file, so it cannot say what has been stored.
    QTest::newRow("beyond itself") << PendingReadings::progressLine(100000);
    // Byte 5 lies within the first reply. An offset is of use only where a line starts; reading
    // from here would turn a good reply into a damaged one.
    QTest::newRow("inside a line") << PendingReadings::progressLine(5);
    // Cut after 8 characters, as if the program had stopped while writing it.
    QTest::newRow("cut") << PendingReadings::progressLine(1).left(8);
}

void TestPendingReadings::progressLinesThatDoNotFitArePassedOver()
{
    QFETCH(QByteArray, progress);
    QTemporaryDir dir;
    {
        PendingReadings writer(dir.path());
        writer.append(reply({"1"}, 1));
        writer.append(reply({"2"}, 2));
    }
    QFile file(dir.path() + "/" + PendingReadings::FileName);
    QVERIFY(file.open(QIODevice::Append));
    file.write(progress + "\n");
    file.close();
    // Nothing is taken for stored on its word: storing starts at the beginning.
    PendingReadings pending(dir.path());
    QVERIFY(countAll(pending));
    // Both replies still count. Storing a reply a second time is the lesser harm beside skipping
    // one that never reached the database.
    QCOMPARE(pending.readingCount(), 2);
    QCOMPARE(readAll(pending), QStringList({"1@1", "2@2"}));
}

void TestPendingReadings::leftoversGoBackBehindTheFile()
{
    QTemporaryDir dir;
    QTemporaryDir temporary;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // On Unix Qt takes the temporary folder from TMPDIR. Pointing it at a folder of the test's
    // own, before the places are asked for, keeps the real one out of it.
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    {
        PendingReadings writer(dir.path());
        writer.append(reply({"1"}, 1));
    }
    const LeftoverFile leftovers(dir.path() + "/" + PendingReadings::FileName);
    QCOMPARE(leftovers.places().size(), 2);
    // What is saved here comes back below as "2@2", so the negated result stands for success.
    QVERIFY(!leftovers.save(PendingReadings::encode(reply({"2"}, 2)) + "\n"));
    // Written by hand into the last place, so the replies have to be collected from more than the
    // place save() chose.
    writeFile(leftovers.places().last(), PendingReadings::encode(reply({"3"}, 3)) + "\n");
    PendingReadings pending(dir.path());
    QVERIFY(countAll(pending));
    // The file's own reply comes first and the leftovers follow in the order of their places.
    QCOMPARE(readAll(pending), QStringList({"1@1", "2@2", "3@3"}));
    // Once taken over, a leftover has to go, or each new start would bring the same replies in
    // again.
    for (const QString& place : leftovers.places())
        QVERIFY2(!QFile::exists(place), qPrintable(place));
    qputenv("TMPDIR", oldTemp);
}

QTEST_GUILESS_MAIN(TestPendingReadings)
#include "tst_pendingreadings.moc"
