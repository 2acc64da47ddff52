#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "app/AppError.h"
#include "storage/DatabaseReadingStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {
UnitRecord reading(const QString& unit, const QString& volt = "49871")
{
    return {unit, volt, "Normal", "Normal", "87", "85", QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33, 250))};
}

// Connects a session to the backend of the current data row; false to skip.
bool connectTo(const QString& backend, DatabaseSession& session, const TestEnvironment& env)
{
    if (backend == "sqlite") {
        session.LogonDatabase = "sqlite:readings.db";
    } else {
        if (!TestPostgres::available() ||
            !TestPostgres::resetTable(DatabaseReadingStore::tableDefinition("postgresql")))
            return false;
        session.LogonDatabase = TestPostgres::databaseValue();
        session.LogonUsername = TestPostgres::user();
        session.LogonPassword = TestPostgres::password();
    }
    Q_UNUSED(env);
    session.connect();
    return true;
}
} // namespace

class TestDatabaseStore : public QObject
{
    Q_OBJECT
private slots:
    void backends_data();
    void appendsCommitsAndShowsNewestFirst_data() { backends_data(); }
    void appendsCommitsAndShowsNewestFirst();
    void ordersByAnyColumnAndRefusesAnythingElse_data() { backends_data(); }
    void ordersByAnyColumnAndRefusesAnythingElse();
    void notLoggedOnAndClosedStoreFail();
    void serverStoppedMidRunKeepsCommittedRows();
    void missingDriverIsADatabaseError();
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
    if (!connectTo(backend, session, env))
        QSKIP("no PostgreSQL test server (scripts/test.sh starts one)");
    DatabaseReadingStore store(session);
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
    store.open();
    QCOMPARE(store.rowCount(), 0);
    QSignalSpy posted(&store, &ReadingStore::afterPost);
    store.append(reading("1"));
    store.append(reading("2", QString(45, 'v')));
    store.append(reading("10"));
    QCOMPARE(posted.count(), 3);
    QCOMPARE(store.rowCount(), 3);
    QCOMPARE(store.valueText(0, "UNIT"), QString("10")); // shown at the top, no identifier yet
    QVERIFY(store.value(0, 0).isNull());
    QCOMPARE(store.headerData(4, Qt::Horizontal).toString(), QString("Volt State"));

    // Every row was committed at once: another session sees them, highest identifier first.
    DatabaseSession other(env.programDir());
    other.LogonDatabase = session.LogonDatabase;
    other.LogonUsername = session.LogonUsername;
    other.LogonPassword = session.LogonPassword;
    other.connect();
    DatabaseReadingStore again(other);
    again.open();
    QCOMPARE(again.rowCount(), 3);
    QStringList units;
    for (int row = 0; row < 3; ++row)
        units << again.valueText(row, "Unit");
    QCOMPARE(units, QStringList({"10", "2", "1"}));
    QVERIFY(again.value(0, 0).toDouble() > again.value(1, 0).toDouble());
    QCOMPARE(again.valueText(1, "VOLT"), QString(41, 'v'));
    QCOMPARE(again.value(0, 1).toDateTime(), reading("1").created);
}

void TestDatabaseStore::ordersByAnyColumnAndRefusesAnythingElse()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    if (!connectTo(backend, session, env))
        QSKIP("no PostgreSQL test server (scripts/test.sh starts one)");
    DatabaseReadingStore store(session);
    store.open();
    for (const char* unit : {"2", "10", "1"})
        store.append(reading(unit));
    store.close();
    store.setOrderBy(DatabaseReadingStore::orderClause("UNIT", "ASC"));
    store.open();
    QStringList units;
    for (int row = 0; row < store.rowCount(); ++row)
        units << store.valueText(row, "UNIT");
    QCOMPARE(units, QStringList({"1", "10", "2"})); // text order
    for (const QString& clause :
         {QString(" ORDER BY UNIT; DROP TABLE VAVAVURIR DESC"), QString(" ORDER BY PASSWORD DESC"),
          QString(" ORDER BY UNIT DESC, (SELECT 1)"), QString(" order by UNIT DESC")})
        QVERIFY_THROWS_EXCEPTION(AppError, store.setOrderBy(clause));
    QCOMPARE(store.orderBy(), DatabaseReadingStore::orderClause("UNIT", "ASC"));
    store.close();
    store.open();
    QCOMPARE(store.rowCount(), 3); // the table is still there
}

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
    QVERIFY_THROWS_EXCEPTION(AppError, store.append(reading("1")));
}

void TestDatabaseStore::serverStoppedMidRunKeepsCommittedRows()
{
    if (!TestPostgres::available())
        QSKIP("no PostgreSQL test server (scripts/test.sh starts one)");
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    QVERIFY(connectTo("postgresql", session, env));
    DatabaseReadingStore store(session);
    store.open();
    store.append(reading("1"));
    store.append(reading("2"));
    QVERIFY(TestPostgres::control("stop"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.append(reading("3")));
    QCOMPARE(store.rowCount(), 2);
    store.close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.open());
    QVERIFY(!store.isOpen());
    QVERIFY(TestPostgres::control("start"));
    DatabaseSession fresh(env.programDir());
    fresh.LogonDatabase = TestPostgres::databaseValue();
    fresh.LogonUsername = TestPostgres::user();
    fresh.LogonPassword = TestPostgres::password();
    fresh.connect();
    DatabaseReadingStore after(fresh);
    after.open();
    QCOMPARE(after.rowCount(), 2);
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

QTEST_GUILESS_MAIN(TestDatabaseStore)
#include "tst_databasestore.moc"
