/*
 * Follows health listings from the console's reply to the rows in the database. HealthRecord::of
 * turns an update into a row, DatabaseReadingStore writes it or keeps it waiting in a file, and
 * storedRows reads the table back over a second session to compare. The later tests cover the hard
 * cases: rows that are both stored and still waiting, a server that stops and returns, and a
 * switch between memory and database. A store must be opened before it takes rows, and the waiting
 * file must be in place before the store that reads it is opened.
 */
#include "StackUpdates.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/HealthSchema.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/PendingReadings.h"
#include "core/storage/ReadingStoreOutput.h"
#include "core/storage/ReadingStoreSwitch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// Lets a test column carry a HealthRecord for rowOfEachListing. The macro has to stand outside a
// namespace and before the first use of the type as a metatype.
Q_DECLARE_METATYPE(HealthRecord)

namespace {
// The 250 milliseconds are there on purpose: a store that kept whole seconds would fail the
// comparison of the rows.
const QDateTime Start(QDate(2025, 3, 16), QTime(14, 5, 33, 250));

// Splits the cycles so that the two parts add up and differ for an odd number: 231 gives 115
// charges and 116 discharges, which would show up swapped columns. Figures such as the
// overcurrents stay unset, and storesEveryColumn relies on that to find NULL.
HealthRecord statRow(int module, int cycles, double health, const QDateTime& readAt)
{
    HealthRecord r;
    r.readAt = readAt;
    r.stack = "tower-2";
    r.module = module;
    r.chargeCycles = cycles / 2;
    r.dischargeCycles = cycles - cycles / 2;
    r.cycles = cycles;
    r.healthPercent = health;
    r.shortCircuits = 1;
    r.shutdowns = 4;
    return r;
}

// Fills only what a cell health listing gives, the worst cell and its count. Cycles and health
// stay unset.
HealthRecord sohRow(int module, const QDateTime& readAt)
{
    HealthRecord r;
    r.readAt = readAt;
    r.stack = "tower-2";
    r.listing = HealthRecord::Listing::CellHealth;
    r.module = module;
    r.worstCell = 15;
    r.worstCellCount = 3;
    return r;
}

// Leaves the module at its default, 0, as the listing is about the whole system.
HealthRecord systemRow(const QDateTime& readAt)
{
    HealthRecord r;
    r.readAt = readAt;
    r.stack = "tower-2";
    r.listing = HealthRecord::Listing::System;
    r.healthPercent = 98.5;
    r.chargePercent = 57;
    return r;
}

// What another program reads of the table, in the order of time, listing and module.
QList<HealthRecord> storedRows(const DatabaseSession& like)
{
    // Logs on with a copy of the caller's details but over its own session, so the rows come from
    // the database and not from something the store still holds.
    DatabaseSession other(like.programDir());
    other.LogonDatabase = like.LogonDatabase;
    other.LogonUsername = like.LogonUsername;
    other.LogonPassword = like.LogonPassword;
    other.connect();
    // The column list comes from the schema, and the loop below uses the same index for the
    // query's values. A column added to the schema is therefore read without a change here.
    QStringList columns;
    for (const HealthColumnDef& def : HealthSchema::columns())
        columns << def.sqlName;
    QSqlQuery q(other.database());
    if (!q.exec(QString("SELECT %1 FROM %2 ORDER BY CREATED, LISTING, MODULE")
                    .arg(columns.join(", "), HealthSchema::Table))) {
        // A failed query gives an empty list, which fails the caller's comparison, and the warning
        // tells why.
        qWarning() << q.lastError().text();
        return {};
    }
    QList<HealthRecord> rows;
    while (q.next()) {
        HealthRecord r;
        // The time and its offset sit in separate columns, so both are held here until the whole
        // row has been read and are joined after the loop.
        int offset = 0;
        QVariant created;
        for (int i = 0; i < columns.size(); ++i) {
            const HealthColumnDef& def = HealthSchema::columns()[i];
            const QVariant v = q.value(i);
            if (def.type == HealthColumnDef::Type::DateTime)
                created = v;
            else if (def.type == HealthColumnDef::Type::Listing)
                HealthSchema::listingNamed(v.toString(), &r.listing);
            else if (def.type == HealthColumnDef::Type::Stack)
                r.stack = v.toString();
            else if (def.type == HealthColumnDef::Type::Offset)
                offset = v.toInt();
            else
                HealthSchema::setValue(def, r, v);
        }
        // The local time kept, at the offset kept beside it.
        const QDateTime local = created.typeId() == QMetaType::QString
                                    ? QDateTime::fromString(created.toString(), Qt::ISODateWithMs)
                                    : created.toDateTime();
        // The offset is stored in minutes and QDateTime wants seconds, so 60 becomes 3600. The
        // result is the same instant as the time written, which is what QDateTime compares.
        r.readAt = QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offset * 60);
        rows << r;
    }
    return rows;
}
} // namespace

class TestHealthStore : public QObject
{
    Q_OBJECT
private slots:
    void rowOfEachListing_data();
    void rowOfEachListing();
    void otherUpdatesGiveNoRow_data();
    void otherUpdatesGiveNoRow();
    void backends_data();
    void storesEveryColumn_data() { backends_data(); }
    void storesEveryColumn();
    void waitingRowsTheDatabaseHoldsAreNotStoredTwice_data() { backends_data(); }
    void waitingRowsTheDatabaseHoldsAreNotStoredTwice();
    void databaseAwayThenBackLosesNothing();
    void theViewersOutputStoresTheListingsTheConsoleAnswered();
};

// The expected rows leave out the time and the stack, which rowOfEachListing fills in because they
// are the same for the three listings.
void TestHealthStore::rowOfEachListing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<HealthRecord>("expected");
    HealthRecord stat;
    stat.module = 1;
    stat.chargeCycles = 118;
    stat.dischargeCycles = 377;
    stat.cycles = 231;
    stat.healthPercent = 97;
    stat.chargePercent = 62;
    stat.shortCircuits = 1;
    // These zeros are figures the listing gave. They differ from an unset field, as in the two
    // rows below, which have no such counts.
    stat.overcurrents = 0;
    stat.cellOvervoltages = 0;
    stat.cellUndervoltages = 0;
    stat.temperatureTrips = 0;
    stat.shutdowns = 4;
    QTest::newRow("stat N") << "stat 1"
                            << "stat-module.txt" << stat;
    HealthRecord soh;
    soh.listing = HealthRecord::Listing::CellHealth;
    soh.module = 2;
    // The worst cell of this listing is cell 15, whose count is printed as 00000003; the row keeps
    // one cell of the sixteen.
    soh.worstCell = 15;
    soh.worstCellCount = 3;
    QTest::newRow("soh N") << "soh 2"
                           << "soh-module.txt" << soh;
    HealthRecord system;
    system.listing = HealthRecord::Listing::System;
    system.healthPercent = 98;
    system.chargePercent = 57;
    QTest::newRow("pwrsys") << "pwrsys"
                            << "pwrsys.txt" << system;
}

void TestHealthStore::rowOfEachListing()
{
    QFETCH(QString, command);
    QFETCH(QString, fixture);
    QFETCH(HealthRecord, expected);
    expected.readAt = Start;
    expected.stack = "S1";
    // The time is the one given with the update, and the stack, "S1", also comes from the update
    // that StackUpdates builds.
    const std::optional<HealthRecord> row =
        HealthRecord::of(StackUpdates::reply(command, consoleFixture(fixture), Start));
    QVERIFY(row);
    QCOMPARE(*row, expected);
}

// One update has a health command but an error for an answer; the other is a good reply, but to a
// command that lists no health.
void TestHealthStore::otherUpdatesGiveNoRow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("unknown command") << "stat 1"
                                     << QStringList{"stat 1", "@", "Unknown command 'stat' - try 'help'",
                                                    "$$"};
    QTest::newRow("module table") << "unit"
                                  << QStringList{"unit", "@", StackUpdates::UnitHeader,
                                                 StackUpdates::unitRow(1), "$$"};
}

void TestHealthStore::otherUpdatesGiveNoRow()
{
    QFETCH(QString, command);
    QFETCH(QStringList, lines);
    QVERIFY(!HealthRecord::of(StackUpdates::reply(command, lines, Start)));
}

void TestHealthStore::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

// Writes one row of each listing and expects them back unchanged, in both databases.
void TestHealthStore::storesEveryColumn()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    store.open();
    // The rows lie a millisecond apart, so sorting by time gives back the order of writing. At one
    // and the same time the listing's name would decide, and "pwrsys" would come first.
    const QList<HealthRecord> rows = {statRow(1, 231, 97.5, Start), sohRow(1, Start.addMSecs(1)),
                                      systemRow(Start.addMSecs(2))};
    for (const HealthRecord& row : rows)
        store.appendHealth(row);
    // Shows that the rows went straight to the database and none is left in the queue.
    QCOMPARE(store.waitingReadings(), 0);
    const QList<HealthRecord> stored = storedRows(session);
    QCOMPARE(stored, rows);
    // A figure the listing did not give is NULL, not 0.
    QSqlQuery q(session.database());
    // The module's statistics have cycles, so the two rows counted are those of the cells and of
    // the system.
    QVERIFY(q.exec("SELECT COUNT(*) FROM VAVAVURIR_HEALTH WHERE CYCLES IS NULL AND OVERCURRENTS IS NULL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestHealthStore::waitingRowsTheDatabaseHoldsAreNotStoredTwice()
{
    // The program stopped after the database committed a slice and before the
    // file knew: the file still holds what the database has.
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    const QList<HealthRecord> rows = {statRow(1, 231, 97, Start), statRow(2, 230, 96, Start),
                                      systemRow(Start), statRow(1, 232, 97, Start.addSecs(60))};
    {
        // This store puts the first two rows into the database. The block ends its life before the
        // file is written, so that it has no part in what the next store finds.
        DatabaseReadingStore first(session);
        first.open();
        for (const HealthRecord& row : rows.mid(0, 2))
            first.appendHealth(row);
    }
    // Builds the waiting file by hand, one encoded entry to a line, with the two stored rows among
    // the four.
    QByteArray file;
    for (const HealthRecord& row : rows)
        file += PendingEntry::healthRow(row).encode() + '\n';
    writeFile(env.programDir() + "/" + PendingReadings::FileName, file);
    DatabaseReadingStore store(session);
    store.open();
    // The waiting rows may be sent after open() has returned, so the test waits for the count to
    // reach 0.
    QTRY_COMPARE(store.waitingReadings(), 0);
    QList<HealthRecord> expected = rows;
    // The system's row (module 0) sorts before the module's at the same time: its listing is "pwrsys".
    std::sort(expected.begin(), expected.end(), [](const HealthRecord& a, const HealthRecord& b) {
        // Uses the same keys as the query in storedRows. The system's row, third in the list,
        // moves to the front, followed by modules 1 and 2 and then the row a minute later. Four
        // rows, not six, show that the two already stored were recognised.
        return std::tuple(a.readAt, HealthSchema::listingName(a.listing), a.module) <
               std::tuple(b.readAt, HealthSchema::listingName(b.listing), b.module);
    });
    QCOMPARE(storedRows(session), expected);
}

// Stops the server after the first row and lets the store end while three rows wait. A second
// store, in the same directory, must then bring them in, which proves that they outlived the first
// one.
void TestHealthStore::databaseAwayThenBackLosesNothing()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::available());
    TestEnvironment env;
    TestPostgres::RestartGuard server;
    const QList<HealthRecord> rows = {statRow(1, 231, 97, Start), sohRow(1, Start.addMSecs(1)),
                                      systemRow(Start.addMSecs(2)), statRow(1, 232, 97, Start.addMSecs(3))};
    {
        DatabaseSession session(env.programDir());
        QVERIFY(TestDatabase::logOnAfresh("postgresql", session));
        DatabaseReadingStore store(session);
        store.open();
        store.appendHealth(rows[0]);
        QVERIFY(server.stop());
        for (const HealthRecord& row : rows.mid(1))
            store.appendHealth(row);
        QCOMPARE(store.waitingReadings(), 3);
        // With the server still down a retry reports failure, and the rows go on waiting.
        QVERIFY(!store.retryNow());
    }
    QVERIFY(server.start());
    DatabaseSession session(env.programDir());
    // Logs on with plain logOn, as the first row, stored before the stop, must still be in the
    // table.
    TestPostgres::logOn(session);
    DatabaseReadingStore store(session);
    store.open();
    QTRY_COMPARE(store.waitingReadings(), 0);
    QCOMPARE(storedRows(session), rows);
    // Once nothing waits, the file is gone, so a later start has nothing to send again.
    QVERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

// Sends four replies through the output. One comes before the database store is open and one is an
// error, so two rows are stored.
void TestHealthStore::theViewersOutputStoresTheListingsTheConsoleAnswered()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    MemoryReadingStore memory;
    DatabaseReadingStore database(session);
    // The switch stands between the output and the two stores. Opening the database store is the
    // one step that makes the next replies reach the table.
    ReadingStoreSwitch stores(memory, database);
    ReadingStoreOutput output(stores);
    // Closed while the memory store serves: nothing goes to the database.
    output.take(StackUpdates::reply("pwrsys", consoleFixture("pwrsys.txt"), Start));
    database.open();
    output.take(StackUpdates::reply("stat 1", consoleFixture("stat-module.txt"), Start.addSecs(1)));
    output.take(StackUpdates::reply("soh 2", consoleFixture("soh-module.txt"), Start.addSecs(2)));
    // This arrives while the database is open, so its absence below is due to the answer and not
    // to the store.
    output.take(StackUpdates::reply("pwrsys", {"pwrsys", "@", "Unknown command 'pwrsys' - try 'help'", "$$"},
                                    Start.addSecs(3)));
    QStringList stored;
    for (const HealthRecord& row : storedRows(session))
        stored << HealthSchema::listingName(row.listing) + " " + QString::number(row.module) + " " +
                      row.stack;
    QCOMPARE(stored, QStringList({"stat 1 S1", "soh 2 S1"}));
}

// The database drivers and the waiting in QTRY_COMPARE need an application object, but nothing
// here needs a screen.
QTEST_GUILESS_MAIN(TestHealthStore)
#include "tst_healthstore.moc"
