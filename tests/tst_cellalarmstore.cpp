/*
 * Tests how DatabaseReadingStore keeps cell tables and alarms next to the readings, on SQLite and
 * PostgreSQL. Data goes in through the store, and the helpers read it back over a second database
 * session as short strings that can be compared as lists. While the database is away, entries wait
 * in a file in the program directory, and a later store on that directory has to load them without
 * losing or doubling any. The rows are told apart by the milliseconds of their times, counted from
 * one fixed start.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "core/records/CellTable.h"
#include "core/storage/AlarmSchema.h"
#include "core/storage/CellSchema.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/PendingReadings.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// The 250 ms are a base for short row names: Start.addMSecs(2) shows up as 252. Offsets must stay
// below 750, or the millisecond part would wrap to 0.
const QDateTime Start(QDate(2025, 3, 16), QTime(14, 5, 33, 250));

// Apart from its module, number and voltage, a cell differs from the others only in balancing,
// which is true for cell 1 alone. That gives the column test one row of each kind.
CellReading cell(int module, int number, int voltageMv)
{
    CellReading c;
    c.module = module;
    c.cell = number;
    c.voltageMv = voltageMv;
    c.currentMa = -1200;
    c.temperatureMilliC = 21500;
    c.voltageState = "Normal";
    c.temperatureState = "Normal";
    c.chargePercent = 87;
    c.balancing = number == 1;
    return c;
}

// Cells are numbered from 0 by their place in the list, so table(2, {3301, 3298}) gives cell 0
// with 3301 mV and cell 1 with 3298 mV.
CellTable table(int module, const QList<int>& voltages)
{
    CellTable t;
    t.module = module;
    for (int i = 0; i < voltages.size(); ++i)
        t.readings.append(cell(module, i, voltages[i]));
    return t;
}

// Leaves the cleared time unset, as for an alarm still active; a test fills it in before it
// reports the alarm as cleared.
Alarm alarm(const QString& module, const QString& value, const QDateTime& raised)
{
    Alarm a;
    a.kind = AlarmKind::ModuleState;
    a.module = module;
    a.subject = "Volt.St";
    a.what = "Volt.St is " + value;
    a.value = value;
    a.raised = raised;
    return a;
}

// The backends differ in how a time comes back: as text or as a date and time value. Text is
// parsed with milliseconds, since the expected rows depend on them.
QDateTime timeOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                                                : value.toDateTime();
}

// The logon fields must be filled in before connect(), which uses them.
void logOnLike(DatabaseSession& session, const DatabaseSession& like)
{
    session.LogonDatabase = like.LogonDatabase;
    session.LogonUsername = like.LogonUsername;
    session.LogonPassword = like.LogonPassword;
    session.connect();
}

// What another program sees: "module/cell=mV@msec" per cell row, in the order of time, module and cell.
QStringList storedCells(const DatabaseSession& like)
{
    // A session of its own sees only what has been committed, so rows left in an open transaction
    // would be missing from the result.
    DatabaseSession other(like.programDir());
    logOnLike(other, like);
    QSqlQuery q(other.database());
    // A failed query becomes a single "error: ..." row, so a comparison fails with the database's
    // message instead of passing for an empty table.
    if (!q.exec("SELECT MODULE, CELL, VOLTAGE_MV, CREATED FROM VAVAVURIR_CELLS ORDER BY CREATED, MODULE, CELL"))
        return {"error: " + q.lastError().text()};
    QStringList rows;
    while (q.next())
        rows << QString("%1/%2=%3@%4")
                    .arg(q.value(0).toInt())
                    .arg(q.value(1).toInt())
                    .arg(q.value(2).toInt())
                    .arg(timeOf(q.value(3)).time().msec());
    return rows;
}

// "module value raised-msec cleared-msec" per alarm row ("-" while active), by identifier.
QStringList storedAlarms(const DatabaseSession& like)
{
    DatabaseSession other(like.programDir());
    logOnLike(other, like);
    QSqlQuery q(other.database());
    // Ordering by identifier keeps the alarms in the order they were raised. The kind follows the
    // times, as in "3 Low 250 257 Module state".
    if (!q.exec("SELECT MODULE, ALARM_VALUE, RAISED, CLEARED, KIND FROM VAVAVURIR_ALARMS ORDER BY ALARM_ID"))
        return {"error: " + q.lastError().text()};
    QStringList rows;
    while (q.next()) {
        // A null cleared time means the alarm is still active. It must be told apart here, because
        // a missing time has no milliseconds to print.
        const QString cleared = q.value(3).isNull() ? "-" : QString::number(timeOf(q.value(3)).time().msec());
        rows << QString("%1 %2 %3 %4 %5")
                    .arg(q.value(0).toString(), q.value(1).toString())
                    .arg(timeOf(q.value(2)).time().msec())
                    .arg(cleared, q.value(4).toString());
    }
    return rows;
}

QStringList storedReadings(const DatabaseSession& like)
{
    DatabaseSession other(like.programDir());
    logOnLike(other, like);
    QSqlQuery q(other.database());
    // Gives "unit@msec" per reading in the order of the identifiers, so both a doubled row and a
    // wrong order show in the list.
    q.exec("SELECT UNIT, CREATED FROM VAVAVURIR ORDER BY VAVAVURIR_ID");
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "@" + QString::number(timeOf(q.value(1)).time().msec());
    return rows;
}

// One reply with a single reading; only the unit and the milliseconds after Start vary.
QList<ModuleReading> reply(const QString& unit, int msec)
{
    return {{unit, "49871", "Normal", "Normal", "87", "85", Start.addMSecs(msec)}};
}
} // namespace

class TestCellAlarmStore : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test does not run slots ending in _data as tests. The forwarding slots below reuse this
    // one, so those tests run once per backend.
    void backends_data();
    void storesACellTableWholeWithEveryColumn_data() { backends_data(); }
    void storesACellTableWholeWithEveryColumn();
    void nothingIsWrittenWhileTheStoreIsClosed();
    void alarmRaisedAndClearedRoundTrip_data() { backends_data(); }
    void alarmRaisedAndClearedRoundTrip();
    void databaseAwayThenBackLosesAndDoublesNothing();
    void waitingEntriesTheDatabaseHoldsAreNotStoredTwice_data() { backends_data(); }
    void waitingEntriesTheDatabaseHoldsAreNotStoredTwice();
    void aWaitingFileOfAnEarlierVersionStillLoads();
};

void TestCellAlarmStore::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestCellAlarmStore::storesACellTableWholeWithEveryColumn()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    store.open();
    CellTable cells = table(2, {3301, 3298});
    // An unset current must come back as null, which is checked on the second row below.
    cells.readings[1].currentMa.reset(); // a table without the column
    cells.readings[1].voltageState = QString(60, 'L'); // longer than the column
    store.appendCells(cells, Start);
    // More than one statement's worth of rows, still one table.
    QList<int> many;
    for (int i = 0; i < 100; ++i)
        many << 3200 + i;
    // One millisecond later, so these 100 rows sort after the first two although their module
    // number is lower: 102 rows in all.
    store.appendCells(table(0, many), Start.addMSecs(1));
    QCOMPARE(store.waitingReadings(), 0);
    const QStringList rows = storedCells(session);
    QCOMPARE(rows.size(), 102);
    QCOMPARE(rows.mid(0, 3), QStringList({"2/0=3301@250", "2/1=3298@250", "0/0=3200@251"}));
    QSqlQuery q(session.database());
    QVERIFY(q.exec("SELECT CURRENT_MA, TEMPERATURE_MC, VOLTAGE_STATE, TEMPERATURE_STATE, CHARGE_PERCENT, "
                   "BALANCING FROM VAVAVURIR_CELLS WHERE MODULE = 2 ORDER BY CELL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), -1200);
    QCOMPARE(q.value(1).toInt(), 21500);
    QCOMPARE(q.value(2).toString(), QString("Normal"));
    QCOMPARE(q.value(4).toInt(), 87);
    // Cell 0 is not balancing; cell 1, read next, is.
    QCOMPARE(q.value(5).toInt(), 0);
    QVERIFY(q.next());
    QVERIFY(q.value(0).isNull()); // no value, not 0
    // Of the 60 letters, only as many as the column holds are kept; the text is cut and the row is
    // still stored.
    QCOMPARE(q.value(2).toString(), QString(CellSchema::TextWidth, 'L'));
    QCOMPARE(q.value(5).toInt(), 1);
}

void TestCellAlarmStore::nothingIsWrittenWhileTheStoreIsClosed()
{
    // The memory store is active: cells and alarms stay out of the database.
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    DatabaseReadingStore store(session);
    store.appendCells(table(1, {3300, 3310}), Start);
    store.alarmRaised(alarm("1", "Low", Start));
    // The store was never opened, so not even the table may exist, and nothing may be waiting in a
    // file for a later start either.
    QVERIFY(!session.database().tables().contains(CellSchema::Table, Qt::CaseInsensitive));
    QVERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    store.open();
    store.close();
    store.appendCells(table(1, {3300, 3310}), Start);
    store.alarmRaised(alarm("1", "Low", Start));
    // After one open and close the tables have to exist: a query on a missing table would give an
    // error row, not an empty list. So this shows that the entries were dropped after close() too.
    QCOMPARE(storedCells(session), QStringList());
    QCOMPARE(storedAlarms(session), QStringList());
}

void TestCellAlarmStore::alarmRaisedAndClearedRoundTrip()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    store.open();
    Alarm low = alarm("3", "Low", Start);
    store.alarmRaised(low);
    Alarm other = alarm("4", "Low", Start); // same time, another module
    store.alarmRaised(other);
    QCOMPARE(storedAlarms(session), QStringList({"3 Low 250 - Module state", "4 Low 250 - Module state"}));
    low.cleared = Start.addMSecs(7);
    // Clearing has to find the right row: module 4 has an alarm with the same value and raise
    // time, and that one must stay active.
    store.alarmCleared(low);
    // The same condition again later is a new alarm; clearing it leaves the first as it was.
    Alarm again = alarm("3", "Low", Start.addMSecs(9));
    store.alarmRaised(again);
    again.cleared = Start.addMSecs(11);
    store.alarmCleared(again);
    // The times are 250 + 7 = 257 for the first clearing and 250 + 9 = 259 and 250 + 11 = 261 for
    // the second alarm. Clearing updates a row, it does not add one.
    QCOMPARE(storedAlarms(session), QStringList({"3 Low 250 257 Module state", "4 Low 250 - Module state",
                                                 "3 Low 259 261 Module state"}));
    QCOMPARE(store.waitingReadings(), 0);
}

void TestCellAlarmStore::databaseAwayThenBackLosesAndDoublesNothing()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::available());
    TestEnvironment env;
    TestPostgres::RestartGuard server;
    Alarm low = alarm("1", "Low", Start.addMSecs(2));
    {
        // Session and store live in an inner scope, so their end stands for the program closing.
        // What is still waiting then has to reach the second store through the file.
        DatabaseSession session(env.programDir());
        QVERIFY(TestDatabase::logOnAfresh("postgresql", session));
        DatabaseReadingStore store(session);
        store.open();
        store.appendReadings(reply("1", 1));
        store.appendCells(table(1, {3300, 3310}), Start.addMSecs(1));
        QVERIFY(server.stop());
        // From here on the server is down, so each call has to leave its data waiting instead of
        // losing it.
        store.alarmRaised(low);
        store.appendCells(table(1, {3290, 3315}), Start.addMSecs(2));
        store.appendReadings(reply("1", 2));
        low.cleared = Start.addMSecs(3);
        store.alarmCleared(low);
        store.appendCells(table(1, {3300, 3301}), Start.addMSecs(3));
        // Waiting entries count by row, not by call: one alarm raised, two cells, one reading, one
        // alarm cleared and two more cells make 7.
        QCOMPARE(store.waitingReadings(), 1 + 2 + 1 + 1 + 2);
        QVERIFY2(store.statusText().contains("7 reading(s) wait"), qPrintable(store.statusText()));
        QVERIFY(!store.retryNow());
        QVERIFY(server.start());
        // Some of it is stored before the program closes, the rest after it starts again.
        store.appendCells(table(1, {3302, 3303}), Start.addMSecs(4));
        QVERIFY(store.retryNow());
    }
    DatabaseSession session(env.programDir());
    TestPostgres::logOn(session);
    DatabaseReadingStore store(session);
    store.open();
    // Waiting entries may still be on their way when open() returns, so the check is repeated
    // while events are processed.
    QTRY_COMPARE(store.waitingReadings(), 0);
    QCOMPARE(storedReadings(session), QStringList({"1@251", "1@252"}));
    QCOMPARE(storedCells(session), QStringList({"1/0=3300@251", "1/1=3310@251", "1/0=3290@252", "1/1=3315@252",
                                                "1/0=3300@253", "1/1=3301@253", "1/0=3302@254",
                                                "1/1=3303@254"}));
    // Raising and clearing both happened without the server, yet they must end in one row with
    // both times.
    QCOMPARE(storedAlarms(session), QStringList({"1 Low 252 253 Module state"}));
    QVERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

void TestCellAlarmStore::waitingEntriesTheDatabaseHoldsAreNotStoredTwice()
{
    // The program stopped after the database committed a slice and before the
    // file knew: the file still holds what the database has.
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    Alarm low = alarm("1", "Low", Start.addMSecs(1));
    QList<PendingEntry> entries;
    entries << PendingEntry(reply("1", 1));
    entries << PendingEntry::cellTable({Start.addMSecs(1), table(1, {3300, 3310}).readings});
    entries << PendingEntry::alarmChange(PendingEntry::Kind::AlarmRaised, low);
    // The same alarm serves both entries, with the same module and raise time; the cleared time is
    // added only for the second.
    low.cleared = Start.addMSecs(2);
    entries << PendingEntry::alarmChange(PendingEntry::Kind::AlarmCleared, low);
    entries << PendingEntry::cellTable({Start.addMSecs(2), table(1, {3299, 3311}).readings});
    entries << PendingEntry(reply("1", 2));
    {
        DatabaseReadingStore first(session);
        first.open();
        // Only the first three entries, a reading, a cell table and a raised alarm, go to the
        // database here. The other three exist only in the file written below.
        for (const PendingEntry& entry : entries.mid(0, 3)) {
            if (entry.kind == PendingEntry::Kind::Readings)
                first.appendReadings(entry.readings);
            else if (entry.kind == PendingEntry::Kind::Cells)
                first.appendCells(table(1, {3300, 3310}), entry.cells.readAt);
            else
                first.alarmRaised(entry.alarm);
        }
    }
    QByteArray file;
    // One encoded entry per line, oldest first. All six are written, so the first three are both
    // in the file and in the database.
    for (const PendingEntry& entry : entries)
        file += entry.encode() + '\n';
    writeFile(env.programDir() + "/" + PendingReadings::FileName, file);
    // The file must be in place before this store opens, since it stands for what the stopped
    // program left behind.
    DatabaseReadingStore store(session);
    store.open();
    QTRY_COMPARE(store.waitingReadings(), 0);
    QCOMPARE(storedReadings(session), QStringList({"1@251", "1@252"}));
    QCOMPARE(storedCells(session),
             QStringList({"1/0=3300@251", "1/1=3310@251", "1/0=3299@252", "1/1=3311@252"}));
    // The raised alarm was in the database already and its clearing only in the file. The store
    // has to complete the existing row, giving 251 and 252, rather than add another.
    QCOMPARE(storedAlarms(session), QStringList({"1 Low 251 252 Module state"}));
}

void TestCellAlarmStore::aWaitingFileOfAnEarlierVersionStillLoads()
{
    // As the file was written before it held cells and alarms.
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    // Each line is a JSON array of readings that belong together: two in the first line, one in
    // the second. That makes the three readings expected below, in file order.
    writeFile(env.programDir() + "/" + PendingReadings::FileName,
              "[{\"coulomb\":\"87\",\"coulomb_wh\":\"85\",\"created\":\"2025-03-16T14:05:33.251\","
              "\"temp_state\":\"Normal\",\"unit\":\"1\",\"volt\":\"49871\",\"volt_state\":\"Normal\"},"
              "{\"coulomb\":\"86\",\"coulomb_wh\":\"84\",\"created\":\"2025-03-16T14:05:33.251\","
              "\"temp_state\":\"Normal\",\"unit\":\"2\",\"volt\":\"49870\",\"volt_state\":\"Normal\"}]\n"
              "[{\"coulomb\":\"87\",\"coulomb_wh\":\"85\",\"created\":\"2025-03-16T14:05:33.252\","
              "\"temp_state\":\"Normal\",\"unit\":\"1\",\"volt\":\"49871\",\"volt_state\":\"Normal\"}]\n");
    DatabaseReadingStore store(session);
    store.open();
    QTRY_COMPARE(store.waitingReadings(), 0);
    QCOMPARE(storedReadings(session), QStringList({"1@251", "2@251", "1@252"}));
    QVERIFY(store.statusText().contains("3 waiting reading(s) stored"));
}

// No widgets are used here, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestCellAlarmStore)
#include "tst_cellalarmstore.moc"
