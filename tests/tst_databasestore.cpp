#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/records/CellTable.h"
#include "core/storage/CellHistory.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/PendingReadings.h"
#include "ground/AppError.h"

#include "ReadOnlyFolder.h"
#include "StoreChangeCheck.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
ModuleReading reading(const QString& unit, const QString& volt = "49871", int msec = 250)
{
    return {
        unit, volt, "Normal", "Normal", "87", "85", QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, msec))};
}

QList<ModuleReading> reply(const QStringList& units, int msec)
{
    QList<ModuleReading> records;
    for (const QString& unit : units)
        records.append(reading(unit, "49871", msec));
    return records;
}

// Copies just the three logon fields before connecting. The program folder is not copied, so the
// caller has to construct the session with the right one.
void logOnLike(DatabaseSession& session, const DatabaseSession& like)
{
    session.LogonDatabase = like.LogonDatabase;
    session.LogonUsername = like.LogonUsername;
    session.LogonPassword = like.LogonPassword;
    session.connect();
}

// What another program sees in the table: "unit@created" per row, by identifier.
QStringList committed(const DatabaseSession& like)
{
    // A second connection sees only committed rows. Reading through the store's own connection
    // would also show inserts still inside an open transaction.
    DatabaseSession other(like.programDir());
    logOnLike(other, like);
    QSqlQuery q(other.database());
    // Identifier order stands for the order of insertion, which lets callers compare the whole
    // list to check that replies went in as they arrived.
    q.exec("SELECT UNIT, CREATED FROM VAVAVURIR ORDER BY VAVAVURIR_ID");
    QStringList rows;
    while (q.next()) {
        // The time comes back as ISO text from SQLite's TEXT column and as a date and time from
        // PostgreSQL, so both forms are brought to a QDateTime first.
        const QVariant t = q.value(1);
        const QDateTime created = t.typeId() == QMetaType::QString
                                      ? QDateTime::fromString(t.toString(), Qt::ISODateWithMs)
                                      : t.toDateTime();
        // Only the millisecond part is kept: 14:05:33.005 for unit 1 becomes "1@5". Replies a
        // whole second apart would look alike here.
        rows << q.value(0).toString() + "@" + QString::number(created.time().msec());
    }
    return rows;
}

// QVERIFY2 returns from this helper only. After a failed statement the test is marked as failed,
// but the calling method goes on to its next line.
void exec(const DatabaseSession& session, const QString& sql)
{
    QSqlQuery q(session.database());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
}

// A waiting file of `replies` replies of `units` units each, reply i at millisecond i.
void writeWaiting(const QString& programDir, int replies, int units)
{
    QByteArray content;
    for (int i = 0; i < replies; ++i) {
        QStringList names;
        for (int unit = 1; unit <= units; ++unit)
            names << QString::number(unit);
        QList<ModuleReading> r = reply(names, 0);
        for (ModuleReading& reading : r)
            reading.created = reading.created.addMSecs(i);
        content += PendingReadings::encode(r) + '\n';
    }
    writeFile(programDir + "/" + PendingReadings::FileName, content);
}

// Rows per (unit, time) and how many there are of the most frequent.
QPair<int, int> rowsAndMostRepeated(const DatabaseSession& session)
{
    QSqlQuery q(session.database());
    // The inner query gives one count per unit and time, so its own COUNT(*) is the number of
    // groups and only the maximum is used from it. A maximum of 1 means nothing was stored twice;
    // on an empty table it is NULL and reads as 0.
    q.exec("SELECT COUNT(*), MAX(N) FROM (SELECT COUNT(*) AS N FROM VAVAVURIR GROUP BY UNIT, CREATED) T");
    q.next();
    // The total needs a query of its own: 5 rows with one reading doubled form 4 groups, and the
    // result has to be {5, 2}.
    QSqlQuery all(session.database());
    all.exec("SELECT COUNT(*) FROM VAVAVURIR");
    all.next();
    return {all.value(0).toInt(), q.value(1).toInt()};
}

// Covers the rows the model has loaded so far, not the whole table. For a table longer than a
// page, fetch the rest first.
QStringList columnOf(const ReadingStore& store, ReadingColumn column)
{
    QStringList values;
    for (int row = 0; row < store.rowCount(); ++row)
        values << store.valueText(row, column);
    return values;
}
} // namespace

class TestDatabaseStore : public QObject
{
    Q_OBJECT
private slots:
    void backends_data();
    void appendsCommitsAndShowsNewestFirst_data() { backends_data(); }
    void appendsCommitsAndShowsNewestFirst();
    void ordersByAnyColumn_data() { backends_data(); }
    void ordersByAnyColumn();
    void pagesThroughTheTableInOrder_data();
    void pagesThroughTheTableInOrder();
    void filtersInTheDatabaseWithBoundValues_data() { backends_data(); }
    void filtersInTheDatabaseWithBoundValues();
    void aReplyIsStoredWholeOrWaits_data() { backends_data(); }
    void aReplyIsStoredWholeOrWaits();
    void showsWhatItsArchiveTakesAndReadsAgainOnceStored_data() { backends_data(); }
    void showsWhatItsArchiveTakesAndReadsAgainOnceStored();
    void readsOneStackAlongItsIndexes_data() { backends_data(); }
    void readsOneStackAlongItsIndexes();
    void existingSqliteFileGetsItsIndexes();
    void aLargeOldFileGetsItsIndexesWhileItsRowsShow();
    void readingsCommittedBeforeAStopAreNotStoredTwice();
    void serverRestartBetweenPollsLosesNothing();
    void readingsWaitAcrossARestartOfTheProgram();
    void manyWaitingRepliesAreStoredInSlicesOnceEach();
    void commitsTheServerLostBeforeReachingItsDiskAreStoredAgain();
    void aStopWhileStoringLosesAndDoublesNothing();
    void damagedWaitingLinesAreKeptAsideAndSaid();
    void aWaitingFileThatIsAFolderIsSaidAndRepliesWaitInMemory();
    void aFolderWithoutRightsKeepsRepliesInMemory();
    void notLoggedOnAndClosedStoreFail();
    void missingDriverIsADatabaseError();
    void addressesThatMayHoldASecretAreRefusedUnquoted_data();
    void addressesThatMayHoldASecretAreRefusedUnquoted();
};

void TestDatabaseStore::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestDatabaseStore::appendsCommitsAndShowsNewestFirst()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    StoreChangeCheck check(store);
    store.open();
    QCOMPARE(store.rowCount(), 0);
    QSignalSpy posted(&store, &ReadingStore::readingAdded);
    store.appendReadings({reading("1")});
    store.appendReadings({reading("2", QString(45, 'v')), reading("10")});
    QCOMPARE(posted.count(), 3);
    QCOMPARE(store.rowCount(), 3);
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"10", "2", "1"})); // shown at the top
    QCOMPARE(store.columnTitle(4), QString("Volt State"));
    QVERIFY(store.waitingReadings() == 0);

    // Every reply was committed: another session sees them, highest identifier first.
    DatabaseSession other(env.programDir());
    logOnLike(other, session);
    DatabaseReadingStore again(other);
    again.open();
    QCOMPARE(columnOf(again, ReadingColumn::Unit), QStringList({"10", "2", "1"}));
    QVERIFY(again.value(0, ReadingColumn::Id).toDouble() > again.value(1, ReadingColumn::Id).toDouble());
    QCOMPARE(store.value(0, ReadingColumn::Id).toLongLong(),
             again.value(0, ReadingColumn::Id).toLongLong()); // the new rows know their identifier
    QCOMPARE(again.valueText(1, ReadingColumn::Volt), QString(41, 'v'));
    QCOMPARE(again.value(0, ReadingColumn::Created).toDateTime(), reading("1").created);
}

void TestDatabaseStore::ordersByAnyColumn()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    QCOMPARE(store.order(), ReadingOrder::newestFirst());
    store.open();
    store.appendReadings({reading("2"), reading("10"), reading("1")});
    // The order is changed while the store is closed, and the next open() reads the table in the
    // new order.
    store.close();
    store.setOrder({ReadingColumn::Unit, ReadingOrder::Direction::Ascending});
    store.open();
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"1", "10", "2"})); // text order
    // Tries both directions of each column in the schema. Only the row count is checked, because
    // the readings are equal in nearly every column; the point is that each order makes a query
    // the database accepts.
    for (const ReadingColumnDef& def : ReadingSchema::columns()) {
        for (const auto direction :
             {ReadingOrder::Direction::Ascending, ReadingOrder::Direction::Descending}) {
            store.close();
            store.setOrder({def.column, direction});
            store.open();
            QCOMPARE(store.rowCount(), 3);
        }
    }
}

// The four columns differ in what makes paging hard: identifiers are unique, units contain NULLs,
// times repeat and volt states have long runs. With two backends and two directions that gives 16
// rows.
void TestDatabaseStore::pagesThroughTheTableInOrder_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    for (const char* backend : {"sqlite", "postgresql"}) {
        for (const ReadingColumn column :
             {ReadingColumn::Id, ReadingColumn::Unit, ReadingColumn::Created, ReadingColumn::VoltState}) {
            // The column travels as its position in the schema, a plain int, and the test turns it
            // back with ReadingSchema::at().
            for (const bool descending : {true, false})
                QTest::addRow("%s %s %s", backend, qPrintable(ReadingSchema::sqlName(column)),
                              descending ? "DESC" : "ASC")
                    << backend << ReadingSchema::position(column) << descending;
        }
    }
}

void TestDatabaseStore::pagesThroughTheTableInOrder()
{
    QFETCH(QString, backend);
    QFETCH(int, column);
    QFETCH(bool, descending);
    const ReadingOrder order{ReadingSchema::at(column), descending ? ReadingOrder::Direction::Descending
                                                                   : ReadingOrder::Direction::Ascending};
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    // More than two pages, with long runs of equal values and some NULLs, so
    // pages end inside a run and at the NULLs.
    const int rows = 2 * DatabaseReadingStore::PageSize + 93;
    QSqlDatabase db = session.database();
    {
        DatabaseReadingStore maker(session);
        maker.open(); // makes the SQLite table
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(
            "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH) "
            "VALUES (?, ?, '49871', ?, 'Normal', '87', '85')");
        const QDateTime start(QDate(2025, 3, 16), QTime(0, 0));
        for (int i = 0; i < rows; ++i) {
            const QDateTime t = start.addSecs((i * 7) % 300); // equal times too
            insert.addBindValue(backend == "sqlite" ? QVariant(t.toString(Qt::ISODateWithMs)) : QVariant(t));
            insert.addBindValue(i % 37 == 5 ? QVariant(QMetaType(QMetaType::QString))
                                            : QVariant(QString::number(i % 16)));
            insert.addBindValue(i % 3 == 0 ? "Normal" : i % 3 == 1 ? "Low" : "High");
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(db.commit());
    }
    QStringList expected;
    {
        QSqlQuery all(db);
        const QString sortColumn = ReadingSchema::sqlName(order.column);
        const QString direction = order.directionWord();
        const QString orderBy = order.column == ReadingColumn::Id
                                    ? sortColumn + " " + direction
                                    : sortColumn + " " + direction + ", VAVAVURIR_ID " + direction;
        QVERIFY(all.exec("SELECT VAVAVURIR_ID FROM VAVAVURIR ORDER BY " + orderBy));
        while (all.next())
            expected << all.value(0).toString();
    }
    QCOMPARE(expected.size(), rows);

    DatabaseReadingStore store(session);
    store.setOrder(order);
    store.open();
    QCOMPARE(store.rowCount(), DatabaseReadingStore::PageSize); // one page, not the table
    // Page after page, as a view scrolling down asks for them.
    StoreChangeCheck check(store);
    int fetches = 0;
    while (store.canFetchMore()) {
        store.fetchMore();
        QVERIFY(++fetches < 10);
    }
    QCOMPARE(columnOf(store, ReadingColumn::Id), expected); // every row once, in the database's order
    QVERIFY(store.statusText().isEmpty());
}

void TestDatabaseStore::filtersInTheDatabaseWithBoundValues()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    StoreChangeCheck check(store);
    store.open();
    QList<ModuleReading> records = reply({"1", "2", "10", "2"}, 100);
    records[1].voltState = "Low";
    records[3].created = records[3].created.addSecs(10);
    store.appendReadings(records);
    const ReadingColumn unit = ReadingColumn::Unit;
    QStringList units;
    for (const FilterValue& v : store.distinctValues(unit, 100))
        units << v.text;
    QCOMPARE(units, QStringList({"1", "10", "2"}));
    const QList<FilterValue> times = store.distinctValues(ReadingColumn::Created, 100);
    QCOMPARE(times.size(), 2);
    QCOMPARE(times[0].value.toDateTime(), records[3].created);             // newest first
    QCOMPARE(store.distinctValues(ReadingColumn::VoltState, 1).size(), 1); // bounded

    store.setFilters({{unit, "2"}});
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"2", "2"}));
    store.setFilters({{unit, "2"}, {ReadingColumn::Created, times[1].value}});
    QCOMPARE(columnOf(store, ReadingColumn::VoltState), QStringList({"Low"}));
    store.appendReadings(reply({"2", "3"}, 100)); // only what matches shows
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"2", "2"}));
    // An operator's value is data, never SQL.
    store.setFilters({{unit, "2' OR '1'='1"}});
    QCOMPARE(store.rowCount(), 0);
    store.setFilters({});
    QCOMPARE(store.rowCount(), 6);
}

void TestDatabaseStore::aReplyIsStoredWholeOrWaits()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    store.open();
    // The database refuses the second reading of the reply.
    QVERIFY(TestDatabase::refuseUnitBad(backend, session, true));
    QSignalSpy status(&store, &DatabaseReadingStore::statusChanged);
    store.appendReadings(reply({"1", "bad", "3"}, 1)); // no exception: nothing is lost
    QCOMPARE(committed(session), QStringList());       // none of the three
    QCOMPARE(store.waitingReadings(), 3);
    QVERIFY(QFile::exists(store.waitingFile()));
    QCOMPARE(status.count(), 1);
    QVERIFY2(store.statusText().contains("3 reading(s) wait"), qPrintable(store.statusText()));
    QVERIFY2(store.statusText().contains(backend == "sqlite" ? "unit refused by trigger" : "refuse",
                                         Qt::CaseInsensitive),
             qPrintable(store.statusText())); // the driver's own text
    QVERIFY(store.retryScheduled());
    store.appendReadings(reply({"4"}, 2)); // waits behind, in order
    QCOMPARE(store.waitingReadings(), 4);
    QVERIFY(!store.retryNow());
    QVERIFY(store.retryDelayMs() > DatabaseReadingStore::FirstRetryMs); // backs off

    QVERIFY(TestDatabase::refuseUnitBad(backend, session, false));
    QVERIFY(store.retryNow());
    QCOMPARE(committed(session), QStringList({"1@1", "bad@1", "3@1", "4@2"}));
    QCOMPARE(store.waitingReadings(), 0);
    QVERIFY(!QFile::exists(store.waitingFile()));
    QVERIFY(store.statusText().contains("4 waiting reading(s) stored"));
}

void TestDatabaseStore::showsWhatItsArchiveTakesAndReadsAgainOnceStored()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    ReadingArchive archive(session);
    DatabaseReadingStore store(archive);
    StoreChangeCheck check(store);
    store.open();
    QVERIFY(archive.isOpen());
    // Given to the archive, not to the store: the store shows them at the top.
    QSignalSpy added(&store, &ReadingStore::readingAdded);
    archive.appendReadings(reply({"1", "2"}, 1));
    QCOMPARE(added.count(), 2);
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"2", "1"}));
    QVERIFY(!store.value(0, ReadingColumn::Id).isNull());

    QVERIFY(TestDatabase::refuseUnitBad(backend, session, true));
    archive.appendReadings(reply({"bad"}, 2));
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"bad", "2", "1"})); // shown while it waits
    QVERIFY(store.value(0, ReadingColumn::Id).isNull());
    store.close();
    QVERIFY(!archive.isOpen());
    store.open();
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"2", "1"})); // the table without it
    QVERIFY(TestDatabase::refuseUnitBad(backend, session, false));
    QVERIFY(archive.retryNow());
    // Stored: the table is read again, with the identifier the database gave it.
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"bad", "2", "1"}));
    QVERIFY(!store.value(0, ReadingColumn::Id).isNull());
}

void TestDatabaseStore::readsOneStackAlongItsIndexes()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    DatabaseReadingStore store(session);
    store.open();
    // Two stacks with the same unit numbers, their readings and cells interleaved.
    const auto ofStack = [](QList<ModuleReading> readings, const QString& stack, const QString& coulomb) {
        for (ModuleReading& r : readings) {
            r.stack = stack;
            r.chargeText = coulomb;
            r.created = QDateTime::currentDateTime().addSecs(-60);
        }
        return readings;
    };
    QSignalSpy stacksChanged(&store, &DatabaseReadingStore::stacksChanged);
    store.appendReadings(ofStack(reply({"1", "2"}, 1), "tower-a", "40"));
    store.appendReadings(ofStack(reply({"1", "2", "3"}, 2), "tower-b", "90"));
    store.appendReadings(ofStack(reply({"1", "2"}, 3), "tower-a", "41"));
    QCOMPARE(store.stacks(), QStringList({"tower-a", "tower-b"}));
    QVERIFY(stacksChanged.count() >= 1);
    for (const QString stack : {"tower-a", "tower-b"}) {
        CellTable cells;
        cells.stack = stack;
        cells.module = 1;
        for (int cell = 0; cell < (stack == "tower-a" ? 2 : 3); ++cell) {
            CellReading reading;
            reading.module = 1;
            reading.cell = cell;
            reading.voltageMv = 3300 + cell;
            cells.readings.append(reading);
        }
        store.appendCells(cells, QDateTime::currentDateTime().addSecs(-30));
    }
    QCOMPARE(store.waitingReadings(), 0);

    store.setStack(QString("tower-a"));
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"2", "1", "2", "1"}));
    QCOMPARE(columnOf(store, ReadingColumn::Coulomb), QStringList({"41", "41", "40", "40"}));
    QCOMPARE(store.distinctValues(ReadingColumn::Unit, 10).size(), 2);
    store.close();
    store.setOrder({ReadingColumn::Coulomb, ReadingOrder::Direction::Descending});
    store.open();
    QCOMPARE(columnOf(store, ReadingColumn::Coulomb), QStringList({"41", "41", "40", "40"}));
    QCOMPARE(store.stacks(), QStringList({"tower-a", "tower-b"})); // read again at the open
    store.setStack(QString("tower-b"));
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"3", "2", "1"}));
    QCOMPARE(store.at(0).reading.stack, QString("tower-b"));
    store.setStack(std::nullopt);
    QCOMPARE(store.rowCount(), 7);

    // The history and the cells of one stack.
    DatabaseHistory history(session);
    CellHistory cellHistory(session);
    for (const auto& [stack, units, cells] :
         {std::tuple{"tower-a", QStringList({"1", "2"}), QList<int>({0, 1})},
          std::tuple{"tower-b", QStringList({"1", "2", "3"}), QList<int>({0, 1, 2})}}) {
        history.setStack(QString(stack));
        const HistoryResult result = history.query(HistoryRange::LastHour, QDateTime::currentDateTime(), 10);
        QStringList shown;
        for (const UnitHistory& unit : result.units)
            shown << unit.unit;
        QCOMPARE(shown, units);
        QCOMPARE(result.units[0].points.last().y(), stack == QString("tower-a") ? 41.0 : 90.0);
        cellHistory.setStack(QString(stack));
        QCOMPARE(cellHistory.modules(), QList<int>({1}));
        QCOMPARE(cellHistory.cells(1), cells);
    }

    if (backend != "sqlite")
        return;
    // One stack's page, sorted or not, reads along an index that begins with the stack.
    for (const ReadingColumn column : {ReadingColumn::Id, ReadingColumn::Volt}) {
        ReadingPageQuery pq;
        pq.stack = "tower-a";
        pq.order = {column, ReadingOrder::Direction::Descending};
        const ReadingPageQuery::Sql sql = pq.page(DatabaseReadingStore::PageSize);
        QSqlQuery q(session.database());
        QVERIFY(q.prepare("EXPLAIN QUERY PLAN " + sql.text));
        for (const QVariant& v : sql.values)
            q.addBindValue(v);
        QVERIFY(q.exec());
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + "\n";
        QVERIFY2(plan.contains("USING INDEX VAVAVURIR_STACK_") ||
                     plan.contains("USING COVERING INDEX VAVAVURIR_STACK_"),
                 qPrintable(plan));
        QVERIFY2(!plan.contains("TEMP B-TREE"), qPrintable(plan));
    }
}

void TestDatabaseStore::existingSqliteFileGetsItsIndexes()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    exec(session, "CREATE TABLE VAVAVURIR (VAVAVURIR_ID INTEGER PRIMARY KEY AUTOINCREMENT, CREATED TEXT, "
                  "UNIT VARCHAR(41), VOLT VARCHAR(41), VOLT_STATE VARCHAR(41), TEMP_STATE VARCHAR(41), "
                  "COULOMB VARCHAR(41), COULOMB_WH VARCHAR(41))");
    exec(session, "INSERT INTO VAVAVURIR (CREATED, UNIT) VALUES ('2025-03-16T14:05:33.000', '7')");
    DatabaseReadingStore store(session);
    store.open();
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"7"}));
    QSqlQuery q(session.database());
    QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VAVAVURIR' "
                   "AND name LIKE 'VAVAVURIR_%_IX' ORDER BY name"));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString();
    QCOMPARE(indexes.size(), 9);
    QVERIFY(indexes.contains("VAVAVURIR_STACK_VOLT_STATE_IX"));
    QVERIFY(indexes.contains("VAVAVURIR_STACK_UNIT_CREATED_IX"));
    // Sorting one stack's rows by a title reads along its index, not through the table.
    QVERIFY(q.exec(
        "EXPLAIN QUERY PLAN SELECT VAVAVURIR_ID FROM VAVAVURIR WHERE STACK = '' ORDER BY VOLT_STATE DESC, "
        "VAVAVURIR_ID DESC LIMIT 10"));
    QString plan;
    while (q.next())
        plan += q.value(3).toString() + "\n";
    QVERIFY2(plan.contains("VAVAVURIR_STACK_VOLT_STATE_IX") && !plan.contains("TEMP B-TREE"),
             qPrintable(plan));
}

void TestDatabaseStore::aLargeOldFileGetsItsIndexesWhileItsRowsShow()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    exec(session, "CREATE TABLE VAVAVURIR (VAVAVURIR_ID INTEGER PRIMARY KEY AUTOINCREMENT, CREATED TEXT, "
                  "UNIT VARCHAR(41), VOLT VARCHAR(41), VOLT_STATE VARCHAR(41), TEMP_STATE VARCHAR(41), "
                  "COULOMB VARCHAR(41), COULOMB_WH VARCHAR(41))");
    const int rows = int(DatabaseReadingStore::BackgroundIndexRows) + 20000;
    exec(session, QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE) "
                          "SELECT '2025-03-16T14:05:33.000', i % 16 + 1, 40000 + i % 9973, 'Normal' FROM n")
                      .arg(rows));
    DatabaseReadingStore store(session);
    QSignalSpy built(&store, &DatabaseReadingStore::indexesBuilt);
    QSignalSpy statuses(&store, &DatabaseReadingStore::statusChanged);
    store.open();
    // The rows show at once, newest first, while the indexes are made beside.
    QVERIFY(store.buildingIndexes());
    QCOMPARE(store.valueText(0, ReadingColumn::Id), QString::number(rows));
    QVERIFY2(store.statusText().contains("Building the indexes of VAVAVURIR"),
             qPrintable(store.statusText()));

    // A sort asked for meanwhile waits; a reply meanwhile waits in the file.
    store.close();
    store.setOrder({ReadingColumn::Volt, ReadingOrder::Direction::Ascending});
    store.open();
    QCOMPARE(store.order(), ReadingOrder::newestFirst());
    store.appendReadings(reply({"1", "2"}, 900));
    QCOMPARE(store.waitingReadings(), 2);

    QVERIFY(built.wait(60000));
    QVERIFY(!store.buildingIndexes());
    QCOMPARE(store.order(), ReadingOrder({ReadingColumn::Volt, ReadingOrder::Direction::Ascending}));
    QCOMPARE(store.valueText(0, ReadingColumn::Volt), QString("40000"));
    QCOMPARE(store.waitingReadings(), 0);
    QCOMPARE(rowsAndMostRepeated(session).first, rows + 2);
    QVERIFY2(!store.statusText().contains("Building"), qPrintable(store.statusText()));
    QStringList said;
    for (const QList<QVariant>& status : statuses)
        said << status.at(0).toString();
    QVERIFY2(said.filter("The indexes of VAVAVURIR are built").size() == 1, qPrintable(said.join('\n')));
    QSqlQuery q(session.database());
    QVERIFY(q.exec("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VAVAVURIR' "
                   "AND name LIKE 'VAVAVURIR_%_IX'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 9);
}

// The reply at millisecond 5 is both in the table and in the file, the one at 6 only in the file.
// Opening the store has to recognise the first by unit and time and insert just the second.
void TestDatabaseStore::readingsCommittedBeforeAStopAreNotStoredTwice()
{
    // The program stopped after the commit and before the reply left the file.
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    {
        DatabaseReadingStore store(session);
        store.open();
        store.appendReadings(reply({"1", "2"}, 5));
    }
    // A separate object on the same folder writes the file that the next store will read, as if an
    // earlier run had left it behind.
    PendingReadings file(env.programDir());
    file.append(reply({"1", "2"}, 5));
    file.append(reply({"1", "2"}, 6));
    DatabaseReadingStore store(session);
    QCOMPARE(store.waitingReadings(), 0); // not read before the store is used
    store.open();
    QCOMPARE(committed(session), QStringList({"1@5", "2@5", "1@6", "2@6"}));
    QCOMPARE(store.waitingReadings(), 0);
    QCOMPARE(columnOf(store, ReadingColumn::Unit).size(), 4);
}

void TestDatabaseStore::serverRestartBetweenPollsLosesNothing()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh("postgresql", session));
    DatabaseReadingStore store(session);
    store.open();
    store.appendReadings(reply({"1", "2"}, 1));
    TestPostgres::RestartGuard server;
    QVERIFY(server.stop());
    store.appendReadings(reply({"1", "2"}, 2));
    store.appendReadings(reply({"1", "2"}, 3));
    QCOMPARE(store.waitingReadings(), 4);
    // The model shows 2 stored readings and 4 waiting ones, so the screen stays current while the
    // server is down.
    QCOMPARE(store.rowCount(), 6); // shown, and kept
    QVERIFY2(store.statusText().contains("4 reading(s) wait"), qPrintable(store.statusText()));
    QVERIFY2(store.statusText().contains("server", Qt::CaseInsensitive), qPrintable(store.statusText()));
    // With the server still stopped, a retry by hand fails as well and leaves the readings
    // waiting.
    QVERIFY(!store.retryNow());
    QVERIFY(server.start());
    // The back-off timer reconnects and stores what waits.
    QTRY_COMPARE_WITH_TIMEOUT(store.waitingReadings(), 0, 3 * DatabaseReadingStore::LongestRetryMs);
    // Each reading is there once and in order of arrival, so neither the failed attempts nor the
    // reconnection left a partial or double reply.
    QCOMPARE(committed(session), QStringList({"1@1", "2@1", "1@2", "2@2", "1@3", "2@3"}));
    store.appendReadings(reply({"1", "2"}, 4)); // the next poll goes straight in
    QCOMPARE(store.waitingReadings(), 0);
    QCOMPARE(committed(session).size(), 8);
    // A title click after the restart reads the table again.
    store.close();
    store.setOrder({ReadingColumn::Unit, ReadingOrder::Direction::Descending});
    store.open();
    QCOMPARE(store.rowCount(), 8);
}

void TestDatabaseStore::readingsWaitAcrossARestartOfTheProgram()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::available());
    TestEnvironment env;
    // Declared outside the inner block because the server is stopped during the first run and
    // started only after that run has ended.
    TestPostgres::RestartGuard server;
    {
        DatabaseSession session(env.programDir());
        QVERIFY(TestDatabase::logOnAfresh("postgresql", session));
        DatabaseReadingStore store(session);
        store.open();
        store.appendReadings(reply({"1"}, 1));
        QVERIFY(server.stop());
        store.appendReadings(reply({"1", "2"}, 2));
        store.appendReadings(reply({"3"}, 3));
        QCOMPARE(store.waitingReadings(), 3);
    } // the program is closed
    // Closing the store with readings still waiting leaves them in the file, which is all the
    // second run has to go by.
    QVERIFY(QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    QVERIFY(server.start());
    DatabaseSession session(env.programDir());
    TestPostgres::logOn(session);
    DatabaseReadingStore store(session);
    QCOMPARE(store.waitingReadings(), 0); // not read before the store is used
    QVERIFY(store.statusText().isEmpty());
    store.open();
    QCOMPARE(store.waitingReadings(), 0);
    QCOMPARE(committed(session), QStringList({"1@1", "1@2", "2@2", "3@3"}));
    // The waiting readings are stored during open(), so the first page already contains them,
    // newest first.
    QCOMPARE(columnOf(store, ReadingColumn::Unit), QStringList({"3", "2", "1", "1"}));
    QVERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

// A store that cannot be used throws, unlike an open store whose database refuses a reply: that
// one keeps the reply and reports it in its status text.
void TestDatabaseStore::notLoggedOnAndClosedStoreFail()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    DatabaseReadingStore store(session);
    try {
        store.open();
        QFAIL("opened without a logon");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.text(), QString("Not logged on"));
    }
    QVERIFY(!store.isOpen());
    try {
        store.appendReadings({reading("1")});
        QFAIL("appended to a closed store");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains("closed dataset"), qPrintable(error.text()));
    }
    QCOMPARE(store.waitingReadings(), 0); // refused, not kept: nothing was taken
}

void TestDatabaseStore::missingDriverIsADatabaseError()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    session.LogonDatabase = "XE"; // Oracle, whose driver Debian does not ship
    try {
        session.connect();
        QFAIL("connected without a driver");
    } catch (const DatabaseError& error) {
        QVERIFY(error.text().contains("Driver not loaded"));
    }
    QVERIFY(!session.connected());
}

void TestDatabaseStore::addressesThatMayHoldASecretAreRefusedUnquoted_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("says");
    const QString refused = "The database address holds a password or a query part";
    QTest::newRow("password in the address") << "postgresql://qvl:s3cret@127.0.0.1/db" << refused;
    QTest::newRow("query part") << "postgresql://127.0.0.1/db?password=s3cret" << refused;
    QTest::newRow("connect string") << "host=127.0.0.1 password=s3cret" << refused;
    QTest::newRow("no driver for it") << "XE-s3cret" << "Driver not loaded";
}

void TestDatabaseStore::addressesThatMayHoldASecretAreRefusedUnquoted()
{
    QFETCH(QString, database);
    QFETCH(QString, says);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    session.LogonDatabase = database;
    try {
        session.connect();
        QFAIL("connected");
    } catch (const DatabaseError& error) {
        QVERIFY2(error.text().startsWith(says), qPrintable(error.text()));
        QVERIFY2(!error.text().contains("s3cret"), qPrintable(error.text()));
    }
    QVERIFY(!session.connected());
}

void TestDatabaseStore::manyWaitingRepliesAreStoredInSlicesOnceEach()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    {
        DatabaseReadingStore maker(session);
        maker.open();
    }
    const int replies = 1500;
    writeWaiting(env.programDir(), replies, 16);
    const QString file = env.programDir() + "/" + PendingReadings::FileName;
    const QByteArray before = readFile(file);
    DatabaseReadingStore store(session);
    StoreChangeCheck check(store);
    store.open();
    if (store.waitingReadings() > 0) {
        QVERIFY(store.storingWaiting()); // the rest follows on the event loop
        // Nothing rewritten per stored reply: at most a line saying how far it is stored.
        const QByteArray now = readFile(file);
        QVERIFY(now.startsWith(before));
        for (const QByteArray& line : now.mid(before.size()).split('\n'))
            QVERIFY2(line.isEmpty() || PendingReadings::progressOffset(line) > 0, line.constData());
        QVERIFY2(store.statusText().contains("reading(s) wait"), qPrintable(store.statusText()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!store.storingWaiting(), 60000);
    QCOMPARE(store.waitingReadings(), 0);
    QCOMPARE(rowsAndMostRepeated(session), qMakePair(replies * 16, 1));
    QVERIFY(!QFile::exists(file));
    QVERIFY2(store.statusText() == QString("%1 waiting reading(s) stored in the database").arg(replies * 16),
             qPrintable(store.statusText()));
    QCOMPARE(store.rowCount(), DatabaseReadingStore::PageSize); // shown, newest first
    QCOMPARE(store.valueText(0, ReadingColumn::Unit), QString("16"));
    QVERIFY(!store.value(0, ReadingColumn::Id).isNull());
}

// Puts the table into the state a failed server could leave: some commits are gone although the
// store saw them succeed. The readings concerned must still be in the waiting file and go in
// again.
void TestDatabaseStore::commitsTheServerLostBeforeReachingItsDiskAreStoredAgain()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh("postgresql", session));
    {
        DatabaseReadingStore maker(session);
        maker.open();
    }
    const int replies = 3000;
    writeWaiting(env.programDir(), replies, 16);
    DatabaseReadingStore store(session);
    store.open();
    // What left the waiting file is on the server's disk; what was committed
    // after it may not be. A server that fails loses such a tail, as here.
    int onDisk = 0;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents();
        // Readings no longer counted as waiting are those the store regards as safely on disk. A
        // table with more rows than that contains commits which are not yet confirmed in this way.
        onDisk = replies * 16 - store.waitingReadings();
        if (onDisk > 0 && rowsAndMostRepeated(session).first > onDisk)
            break;
        // Gives up if storing ends, or a minute passes, before such a moment is caught; without it
        // there would be no tail to delete.
        QVERIFY2(store.storingWaiting() && waited.elapsed() < 60000, "no commit beyond the last one on disk");
    }
    // Relies on identifiers that start at 1 without gaps in the fresh table. If 16000 had left the
    // file and 20800 were in the table, this would remove the last 4800.
    exec(session, QString("DELETE FROM VAVAVURIR WHERE VAVAVURIR_ID > %1").arg(onDisk));
    TestPostgres::RestartGuard server;
    QVERIFY(server.stop());
    QTRY_VERIFY(store.retryScheduled());
    QVERIFY2(store.statusText().contains("reading(s) wait"), qPrintable(store.statusText()));
    QVERIFY(server.start());
    // The statements kept from slice to slice died with the connection: new ones go on.
    QTRY_VERIFY_WITH_TIMEOUT(store.waitingReadings() == 0 && !store.storingWaiting(),
                             3 * DatabaseReadingStore::LongestRetryMs);
    // 48000 rows with none repeated: the deleted tail was stored again, and rows that had survived
    // were not doubled.
    QCOMPARE(rowsAndMostRepeated(session), qMakePair(replies * 16, 1));
    QVERIFY(!QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
}

// The first store is destroyed in the middle of its work, leaving some replies both in the table
// and in the file. The second must finish the rest without repeating those.
void TestDatabaseStore::aStopWhileStoringLosesAndDoublesNothing()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    const int replies = 3000;
    writeWaiting(env.programDir(), replies, 4);
    {
        // Committed just before a stop: the file still holds them.
        DatabaseReadingStore first(session);
        first.open();
        QCoreApplication::processEvents(); // a few slices more, then the program stops
        QCoreApplication::processEvents();
    }
    // The file has to be there still, otherwise the first store had finished and the test would
    // show nothing about a stop.
    QVERIFY(QFile::exists(env.programDir() + "/" + PendingReadings::FileName));
    DatabaseReadingStore store(session);
    store.open();
    QTRY_VERIFY_WITH_TIMEOUT(!store.storingWaiting(), 60000);
    QCOMPARE(store.waitingReadings(), 0);
    // 3000 replies of 4 units make 12000 rows, each of them once.
    QCOMPARE(rowsAndMostRepeated(session), qMakePair(replies * 4, 1));
}

void TestDatabaseStore::damagedWaitingLinesAreKeptAsideAndSaid()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    const QString file = env.programDir() + "/" + PendingReadings::FileName;
    // Cutting an encoded reply to 30 bytes leaves a line that cannot be decoded, like one whose
    // writing was broken off.
    const QByteArray damaged = PendingReadings::encode(reply({"9"}, 9)).left(30);
    // The damaged line stands between two good ones, to show that reading goes on after it.
    writeFile(file, PendingReadings::encode(reply({"1"}, 1)) + "\n" + damaged + "\n" +
                        PendingReadings::encode(reply({"2"}, 2)) + "\n");
    {
        DatabaseReadingStore store(session);
        store.open();
        QCOMPARE(committed(session), QStringList({"1@1", "2@2"}));
        QVERIFY(!QFile::exists(file));
        // arg() replaces both places marked %1, so the path appears as the file read and again in
        // the name of the file kept beside it.
        const QString expected =
            QString("1 damaged line(s) of %1 could not be read; kept in %1.damaged").arg(file);
        QVERIFY2(store.statusText().contains(expected), qPrintable(store.statusText()));
    }
    // Only the damaged line is set aside, byte for byte, so it can still be examined by hand.
    QCOMPARE(readFile(file + ".damaged"), damaged + "\n");
    // Said again while the file beside holds it.
    DatabaseReadingStore store(session);
    store.open();
    QVERIFY2(store.statusText().contains("1 damaged line(s)"), qPrintable(store.statusText()));
    // The second open() reports the line again but must not append it again, so the file beside is
    // unchanged.
    QCOMPARE(readFile(file + ".damaged"), damaged + "\n");
}

void TestDatabaseStore::aWaitingFileThatIsAFolderIsSaidAndRepliesWaitInMemory()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    // A folder at the path of the waiting file makes it impossible to write there, whatever rights
    // the user has.
    QVERIFY(QDir(env.programDir()).mkdir(PendingReadings::FileName));
    const QString file = env.programDir() + "/" + PendingReadings::FileName;
    DatabaseReadingStore store(session);
    store.open();
    QVERIFY2(store.statusText().contains(file) && store.statusText().contains("folder"),
             qPrintable(store.statusText())); // said at once
    // This trigger has no condition and refuses every insert, so both replies have to wait.
    exec(session, "CREATE TRIGGER REFUSE BEFORE INSERT ON VAVAVURIR "
                  "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    store.appendReadings(reply({"1", "2"}, 1));
    store.appendReadings(reply({"3"}, 2));
    QCOMPARE(store.waitingReadings(), 3);
    QVERIFY2(store.statusText().contains("3 reading(s) wait for the database, 3 of them only in memory"),
             qPrintable(store.statusText()));
    QVERIFY2(store.statusText().contains("folder"), qPrintable(store.statusText()));
    exec(session, "DROP TRIGGER REFUSE");
    QVERIFY(store.retryNow());
    // The replies are stored from memory in the order they came, just as they would be from the
    // file.
    QCOMPARE(committed(session), QStringList({"1@1", "2@1", "3@2"}));
    QCOMPARE(store.waitingReadings(), 0);
}

void TestDatabaseStore::aFolderWithoutRightsKeepsRepliesInMemory()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(TestDatabase::logOnAfresh("sqlite", session));
    DatabaseReadingStore store(session);
    store.open();
    {
        // Neither the database file's journal nor the waiting file can be written.
        ReadOnlyFolder readOnly(env.programDir());
        // The insert fails and the waiting file cannot be written either, so memory is the only
        // place left. The status has to say both that and the path concerned.
        store.appendReadings(reply({"1", "2"}, 1));
        QCOMPARE(store.waitingReadings(), 2);
        QVERIFY2(store.statusText().contains("only in memory"), qPrintable(store.statusText()));
        QVERIFY2(store.statusText().contains("Cannot keep the readings in \"" + store.waitingFile()),
                 qPrintable(store.statusText()));
    }
    // The guard's scope has ended and the folder can be written again, so the same readings go
    // from memory into the database.
    QVERIFY(store.retryNow());
    QCOMPARE(committed(session), QStringList({"1@1", "2@1"}));
    QVERIFY(store.statusText().contains("2 waiting reading(s) stored"));
}

// Gives the tests a QCoreApplication, whose event loop the timers and slices need, without
// requiring a display. The moc file is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseStore)
#include "tst_databasestore.moc"
