/*
 * Holds the table scripts, the schema descriptions and real databases against each other, so that
 * a column or index changed in one place and not in another is noticed. Some tests only read the
 * statements as text, which also covers Oracle without a server; others make the tables on SQLite
 * or PostgreSQL and ask the database for its columns and indexes. Two more bring tables of an
 * earlier version up to date, and the last stores readings and looks at them through the view. The
 * helpers bring names to upper case and a fixed order, so that lists from different sources can be
 * compared.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/storage/AlarmSchema.h"
#include "core/storage/CellSchema.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/HealthSchema.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingArchive.h"
#include "core/storage/ReadingSchema.h"
#include "core/storage/ReadingTableScripts.h"
#include "core/storage/SqliteIndexBuild.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {
QStringList schemaColumns(const QString& table = ReadingSchema::Table)
{
    QStringList names;
    if (table == CellSchema::Table) {
        for (const CellColumnDef& def : CellSchema::columns())
            names << def.sqlName;
    } else if (table == AlarmSchema::Table) {
        for (const AlarmColumnDef& def : AlarmSchema::columns())
            names << def.sqlName;
    } else if (table == HealthSchema::Table) {
        for (const HealthColumnDef& def : HealthSchema::columns())
            names << def.sqlName;
    } else {
        // Any name other than the three above ends here and gets the columns of the readings
        // table.
        names = ReadingSchema::tableColumns();
    }
    return names;
}

const QStringList Tables = {ReadingSchema::Table, CellSchema::Table, AlarmSchema::Table, HealthSchema::Table};
// The tables of the version before the stack was kept; the health table came later.
const QStringList EarlierTables = {ReadingSchema::Table, CellSchema::Table, AlarmSchema::Table};

// The script as it was before the tables kept a stack: no STACK column nor
// offsets from UTC, the indexes without the stack under their old names.
QStringList earlierScript(const QString& kind)
{
    // Derived from the current script instead of kept as a copy, so a column added to the tables
    // later appears in these earlier tables too, unless it is filtered here.
    QStringList result;
    for (QString statement : ReadingTableScripts::statements(kind)) {
        // Leaves out what the earlier version did not have: the health table, the statements that
        // add columns, the view and two indexes that have no counterpart without the stack.
        if (statement.contains(HealthSchema::Table) || statement.startsWith("ALTER") || statement.contains(" VIEW ") ||
            statement.contains("_STACK_ID_IX") || statement.contains("_CELLS_STACK_CREATED_IX"))
            continue;
        // Cuts a column from the comma before it up to the next comma or line end. The blank
        // required after the name keeps the STACK in an index list such as "(STACK, CELL)" out of
        // this; the next line handles that.
        statement.remove(QRegularExpression(",\\s*(STACK|\\w*UTC_OFFSET)\\s[^,\n]*"));
        // An index name with _CELLS_STACK_CELL_IX becomes _CELLS_CELL_IX, and its columns "(STACK,
        // CELL" become "(CELL".
        statement.replace("_STACK_", "_").replace("(STACK, ", "(");
        result << statement;
    }
    return result;
}

QStringList indexesOf(QSqlDatabase db, const QString& kind)
{
    QSqlQuery q(db);
    // The patterns leave out indexes the database makes by itself: SQLite names those
    // sqlite_autoindex and so on, and the one PostgreSQL makes for a primary key ends in _pkey
    // instead of _ix.
    q.exec(kind == "sqlite"
               ? "SELECT UPPER(name) FROM sqlite_master WHERE type = 'index' AND name LIKE 'VAVAVURIR%'"
               : "SELECT UPPER(indexname) FROM pg_indexes WHERE indexname LIKE 'vavavurir%_ix'");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // Sorted because neither catalogue query asks for an order.
    names.sort();
    return names;
}

// The column names of a CREATE TABLE statement, in their order.
QStringList createdColumns(const QString& statement)
{
    // From the first opening to the last closing bracket, so brackets of types and defaults stay
    // inside the part that is split.
    const qsizetype open = statement.indexOf('(');
    const qsizetype close = statement.lastIndexOf(')');
    QStringList names;
    int depth = 0;
    QString part;
    // The added comma closes the last column like the others. Only commas outside brackets split:
    // "A INT, B NUMERIC(5, 2)" gives A and B, since the depth is 1 at the comma between 5 and 2.
    // The first word of each part is taken as the name, so a constraint on the whole table would
    // turn up in the list as a column.
    for (const QChar c : statement.mid(open + 1, close - open - 1) + ',') {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c == ',' && depth == 0) {
            names << part.simplified().section(' ', 0, 0);
            part.clear();
        } else {
            part += c;
        }
    }
    return names;
}

QStringList tableColumns(QSqlDatabase db, const QString& wanted = ReadingSchema::Table)
{
    // PostgreSQL folds unquoted names to lower case.
    QString table;
    // Looks the name up as the database spells it, because record() needs that spelling. If no
    // table matches, the name stays empty and so does the list, which the tests use to see that a
    // table is missing.
    for (const QString& name : db.tables()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            table = name;
    }
    const QSqlRecord record = db.record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toUpper();
    return names;
}
} // namespace

class TestReadingSchema : public QObject
{
    Q_OBJECT
private slots:
    void columnsStandInTheirPlaces();
    void storesNameTheSameColumnsApartFromLetterCase();
    void scriptsMakeTheSchemasColumns_data();
    void scriptsMakeTheSchemasColumns();
    void scriptsMakeNothingButTheTables_data();
    void scriptsMakeNothingButTheTables();
    // Serves the two data slots below and belongs to no test itself.
    void tables_data();
    void sqliteTableHasTheSchemasColumns_data() { tables_data(); }
    void sqliteTableHasTheSchemasColumns();
    void postgresqlTableHasTheSchemasColumns_data() { tables_data(); }
    void postgresqlTableHasTheSchemasColumns();
    void postgresqlDatabaseOfAnEarlierVersionGetsTheNewTables();
    void tablesOfAnEarlierVersionGetTheStack_data();
    void tablesOfAnEarlierVersionGetTheStack();
    void theViewGivesNumbersAndUnits_data() { tablesOfAnEarlierVersionGetTheStack_data(); }
    void theViewGivesNumbersAndUnits();
};

void TestReadingSchema::columnsStandInTheirPlaces()
{
    QCOMPARE(ReadingSchema::columns().size(), ReadingSchema::ColumnCount);
    for (int i = 0; i < ReadingSchema::ColumnCount; ++i) {
        const ReadingColumnDef& def = ReadingSchema::columns()[i];
        QCOMPARE(ReadingSchema::position(def.column), i);
        // Compares addresses: the lookup must return the very entry of the list, not an equal
        // copy.
        QCOMPARE(&ReadingSchema::column(ReadingSchema::at(i)), &def);
        // Every text column names the reading's text it shows.
        QCOMPARE(def.type == ReadingColumnDef::Type::Text, def.text != nullptr);
        QVERIFY(def.gridWidth > 0);
    }
    QStringList described;
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        described << def.sqlName;
    // Written out in full so that a change of name or order in the schema has to be made here too.
    QCOMPARE(described, QStringList({"VAVAVURIR_ID", "CREATED", "UNIT", "VOLT", "VOLT_STATE", "TEMP_STATE",
                                     "COULOMB", "COULOMB_WH"}));
    // Beside them the table keeps whose reading it is and its time's offset from UTC.
    QCOMPARE(schemaColumns(), described + QStringList({"STACK", "UTC_OFFSET"}));
}

void TestReadingSchema::storesNameTheSameColumnsApartFromLetterCase()
{
    // The grid's columns serve both stores.
    TestEnvironment env;
    // Never connected: the names and titles must be known without a database.
    DatabaseSession session(env.programDir());
    MemoryReadingStore memory;
    DatabaseReadingStore database(session);
    QCOMPARE(memory.columnCount(), database.columnCount());
    // The memory store may spell a name in mixed case, but in upper case it must be the name the
    // database uses.
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        QCOMPARE(memory.columnName(def.column).toUpper(), database.columnName(def.column));
    QCOMPARE(database.columnTitle(0), QString("VAVAVURIR_ID"));
    // Position 5 is TEMP_STATE. The titles are allowed to differ between the stores, where the
    // names are not.
    QCOMPARE(database.columnTitle(5), QString("Temp. State"));
    QCOMPARE(memory.columnTitle(5), QString("Temp_State"));
}

void TestReadingSchema::scriptsMakeTheSchemasColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    for (const char* kind : {"sqlite", "postgresql", "oracle"}) {
        for (const QString& table : Tables)
            QTest::addRow("%s %s", kind, qPrintable(table)) << kind << table;
    }
}

void TestReadingSchema::scriptsMakeTheSchemasColumns()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    const QStringList statements = ReadingTableScripts::statementsFor(kind, table);
    // A table always comes with at least one statement after its CREATE TABLE, an index or an
    // added column.
    QVERIFY(statements.size() > 1);
    QVERIFY2(statements.first().startsWith("CREATE TABLE"), qPrintable(statements.first()));
    QCOMPARE(createdColumns(statements.first()), schemaColumns(table));
    // The indexes cover columns of the table and nothing else; a table of an
    // earlier version is given columns of the table.
    const QRegularExpression indexed("ON " + table + " \\(([^)]*)\\)( INCLUDE \\(([^)]*)\\))?$");
    const QRegularExpression added("^ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS (\\w+) ");
    for (const QString& statement : statements.mid(1)) {
        // Statements that add a column must repeat its definition from CREATE TABLE word for word,
        // apart from the name check. A table that was upgraded and one made anew would otherwise
        // differ in type or default.
        if (const QRegularExpressionMatch column = added.match(statement); column.hasMatch()) {
            QVERIFY2(schemaColumns(table).contains(column.captured(1)), qPrintable(statement));
            QVERIFY2(ReadingTableScripts::columnDefinitions(statements.first())
                         .contains(statement.mid(column.capturedStart(1))),
                     qPrintable(statement));
            continue;
        }
        const QRegularExpressionMatch match = indexed.match(statement);
        // What is neither an added column nor an index on this very table fails here, so no other
        // kind of statement can slip into a table's script.
        QVERIFY2(match.hasMatch(), qPrintable(statement));
        QStringList columns = match.captured(1).split(',');
        if (!match.captured(3).isEmpty())
            columns += match.captured(3).split(',');
        for (const QString& column : columns)
            QVERIFY2(schemaColumns(table).contains(column.trimmed()), qPrintable(statement));
    }
}

void TestReadingSchema::scriptsMakeNothingButTheTables_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
    QTest::newRow("Oracle") << "oracle";
}

void TestReadingSchema::scriptsMakeNothingButTheTables()
{
    QFETCH(QString, kind);
    const QStringList statements = DatabaseReadingStore::tableStatements(kind);
    QStringList ofTables;
    for (const QString& table : Tables)
        ofTables += ReadingTableScripts::statementsFor(kind, table);
    // And the view of the readings, last.
    const QStringList views = ReadingTableScripts::viewStatements(kind);
    QCOMPARE(views.size(), 1);
    QCOMPARE(statements.last(), views.first());
    // Equal counts mean that no statement belongs to something other than the four tables and the
    // view.
    QCOMPARE(ofTables.size() + views.size(), statements.size());
    // VAVAVURIR comes first: a tool that runs the first statement makes the readings table.
    QCOMPARE(statements.first(), ReadingTableScripts::statementsFor(kind, ReadingSchema::Table).first());
}

void TestReadingSchema::tables_data()
{
    QTest::addColumn<QString>("table");
    for (const QString& table : Tables)
        QTest::newRow(qPrintable(table)) << table;
}

void TestReadingSchema::sqliteTableHasTheSchemasColumns()
{
    QFETCH(QString, table);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    // The database has to be named before connect(), and the tables exist only after the store is
    // opened.
    session.LogonDatabase = "sqlite:readings.db";
    session.connect();
    DatabaseReadingStore store(session);
    store.open(); // makes the tables from the script
    QCOMPARE(tableColumns(session.database(), table), schemaColumns(table));
}

void TestReadingSchema::postgresqlTableHasTheSchemasColumns()
{
    QFETCH(QString, table);
    // The reset comes before the logon. No store is opened here, unlike in the SQLite test, so the
    // tables must already be there when the columns are read.
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    session.LogonDatabase = TestPostgres::databaseValue();
    session.LogonUsername = TestPostgres::user();
    session.LogonPassword = TestPostgres::password();
    session.connect();
    QCOMPARE(tableColumns(session.database(), table), schemaColumns(table));
}

void TestReadingSchema::postgresqlDatabaseOfAnEarlierVersionGetsTheNewTables()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    TestPostgres::logOn(session);
    // Leaves only the readings table, as in a database from before the other three existed. The
    // result of the statement is not looked at; the two checks after it tell whether the tables
    // are gone.
    QSqlQuery(session.database()).exec("DROP TABLE VAVAVURIR_CELLS, VAVAVURIR_ALARMS, VAVAVURIR_HEALTH");
    QVERIFY(tableColumns(session.database(), CellSchema::Table).isEmpty());
    QVERIFY(tableColumns(session.database(), HealthSchema::Table).isEmpty());
    for (const QString& table : {CellSchema::Table, AlarmSchema::Table, HealthSchema::Table}) {
        // Each table is made on its own and compared at once, so a failure names the table it
        // belongs to.
        ReadingTableScripts::ensureTable(session.database(), table);
        QCOMPARE(tableColumns(session.database(), table), schemaColumns(table));
    }
    // With its index, which the cell history walks.
    QSqlQuery index(session.database());
    // The name is in lower case because PostgreSQL stores unquoted names that way.
    QVERIFY(index.exec("SELECT 1 FROM pg_indexes WHERE indexname = 'vavavurir_cells_stack_cell_ix'"));
    QVERIFY(index.next());
    QVERIFY(index.exec("SELECT 1 FROM pg_indexes WHERE indexname = 'vavavurir_health_stack_module_ix'"));
    QVERIFY(index.next());
}

void TestReadingSchema::tablesOfAnEarlierVersionGetTheStack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestReadingSchema::tablesOfAnEarlierVersionGetTheStack()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(kind, session));
    // The server already has the current tables at this point, so they go first, and CASCADE takes
    // the view that depends on them along. The SQLite database starts without tables.
    if (kind != "sqlite")
        QVERIFY(QSqlQuery(session.database())
                    .exec("DROP TABLE VAVAVURIR, VAVAVURIR_CELLS, VAVAVURIR_ALARMS, VAVAVURIR_HEALTH CASCADE"));
    QSqlQuery q(session.database());
    for (const QString& statement : earlierScript(kind))
        QVERIFY2(q.exec(statement), qPrintable(statement + ": " + q.lastError().text()));
    // One row per table, written before the upgrade and without a stack, to see what becomes of
    // existing rows.
    QVERIFY(q.exec("INSERT INTO VAVAVURIR (CREATED, UNIT) VALUES ('2025-03-16 14:05:33', '3')"));
    QVERIFY(q.exec("INSERT INTO VAVAVURIR_CELLS (CREATED, MODULE, CELL, VOLTAGE_MV) VALUES ('2025-03-16 "
                   "14:05:33', 3, 0, 3300)"));
    QVERIFY(q.exec("INSERT INTO VAVAVURIR_ALARMS (RAISED, KIND, ALARM_KEY) VALUES ('2025-03-16 14:05:33', "
                   "'Module state', 'k')"));
    // Makes sure that earlierScript() did remove the column; with it still there the upgrade would
    // have nothing to do and the test would pass for nothing.
    QVERIFY(!tableColumns(session.database()).contains("STACK"));

    ReadingArchive archive(session);
    archive.open(); // on first use
    for (const QString& table : EarlierTables) {
        // Equal lists also mean equal order: the added columns must stand where CREATE TABLE has
        // them, at the end of the table.
        QCOMPARE(tableColumns(session.database(), table), schemaColumns(table));
        // Rows of the earlier version keep an empty stack and no offset.
        const QString offset = table == AlarmSchema::Table ? "RAISED_UTC_OFFSET" : "UTC_OFFSET";
        QVERIFY(
            q.exec(QString("SELECT COUNT(*) FROM %1 WHERE STACK = '' AND %2 IS NULL").arg(table, offset)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }
    // The indexes now begin with the stack; those they replace are gone. A
    // server gets the tables that came later on their first use.
    const QStringList present = session.database().tables();
    // Opening makes the health table on SQLite but not on PostgreSQL, so the expected indexes
    // depend on which tables are present.
    QCOMPARE(present.contains(HealthSchema::Table, Qt::CaseInsensitive), kind == "sqlite");
    QStringList wanted;
    for (const QString& statement : ReadingTableScripts::statements(kind)) {
        // Takes the word after " ON ", so an index on "VAVAVURIR_CELLS (STACK, CELL)" yields
        // VAVAVURIR_CELLS. Statements that make no index have an empty index name and are passed
        // over.
        const QString table = statement.section(" ON ", 1).section(' ', 0, 0);
        if (!SqliteIndexBuild::indexName(statement).isEmpty() && present.contains(table, Qt::CaseInsensitive))
            wanted << SqliteIndexBuild::indexName(statement).toUpper();
    }
    wanted.sort();
    // The whole lists are compared, so an old index left behind fails as surely as a new one that
    // is missing.
    QCOMPARE(indexesOf(session.database(), kind), wanted);
    // The database holds exactly the wanted indexes by now, so a retired name absent from that
    // list is absent from the database too.
    for (const QString& retired : ReadingTableScripts::retiredIndexes())
        QVERIFY2(!wanted.contains(retired), qPrintable(retired));

    // And they take readings of a stack.
    ModuleReading reading{
        "3", "49871", "Normal", "Normal", "87", "85", QDateTime(QDate(2025, 3, 16), QTime(14, 6))};
    reading.stack = "tower-2";
    archive.appendReadings({reading});
    // A reading the database refused would still be waiting in the archive.
    QCOMPARE(archive.waitingReadings(), 0);
    QVERIFY(q.exec("SELECT STACK FROM VAVAVURIR ORDER BY VAVAVURIR_ID"));
    QStringList stacks;
    while (q.next())
        stacks << q.value(0).toString();
    QCOMPARE(stacks, QStringList({"", "tower-2"}));
    // With the view of the readings, made on first use too.
    QVERIFY2(q.exec("SELECT COUNT(*) FROM VAVAVURIR_READINGS") && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestReadingSchema::theViewGivesNumbersAndUnits()
{
    QFETCH(QString, kind);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(kind, session));
    ReadingArchive archive(session);
    archive.open();
    // An explicit offset of one hour, so 14:05:33.250 must come out as 13:05:33.250 in UTC
    // whatever the time zone of the machine.
    const QDateTime at(QDate(2025, 3, 16), QTime(14, 5, 33, 250), Qt::OffsetFromUTC, 3600);
    // The first reading is well formed: the voltage text 49871 becomes 49.871 volts. The second
    // has blanks around the unit and a decimal comma, which count, and two texts that are no
    // number. In the third no field is a number. The milliseconds keep the three times apart.
    QList<ModuleReading> reply = {{"3", "49871", "Normal", "Normal", "87", "85.5", at},
                               {" 12 ", "n/a", "Low", "Normal", "87,5", "", at.addMSecs(1)},
                               {"x", "", "", "", "-", "1.2.3", at.addMSecs(2)}};
    for (ModuleReading& reading : reply)
        reading.stack = "tower-a";
    archive.appendReadings(reply);
    QSqlQuery q(session.database());
    QVERIFY2(q.exec("SELECT STACK, UNIT, VOLTS, VOLT_STATE, AH_PERCENT, WH_PERCENT, CREATED_UTC "
                    "FROM VAVAVURIR_READINGS ORDER BY VAVAVURIR_ID"),
             qPrintable(q.lastError().text()));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 6; ++i) {
            const QVariant v = q.value(i);
            // Numbers are numbers, not texts to cast.
            if (i == 1 || i == 2 || i >= 4)
                QVERIFY2(v.isNull() || v.typeId() != QMetaType::QString, qPrintable(v.toString()));
            values << (v.isNull() ? "NULL" : v.toString());
        }
        const QVariant utc = q.value(6);
        // SQLite returns the time as text, which already shows UTC and is read as it stands.
        // PostgreSQL returns a date-time, which has to be converted to UTC before it is printed.
        const QDateTime trueTime = utc.typeId() == QMetaType::QString
                                       ? QDateTime::fromString(utc.toString(), Qt::ISODateWithMs)
                                       : utc.toDateTime().toUTC();
        values << trueTime.toString("HH:mm:ss.zzz");
        rows << values.join(' ');
    }
    // A text that is no number becomes NULL, not 0. The empty state of the third reading stays an
    // empty text, hence the two blanks in a row.
    QCOMPARE(rows, QStringList({"tower-a 3 49.871 Normal 87 85.5 13:05:33.250",
                                "tower-a 12 NULL Low 87.5 NULL 13:05:33.251",
                                "tower-a NULL NULL  NULL NULL 13:05:33.252"}));
    // Summed by the database without a cast.
    QVERIFY(q.exec("SELECT SUM(VOLTS), MAX(AH_PERCENT) FROM VAVAVURIR_READINGS WHERE STACK = 'tower-a'"));
    QVERIFY(q.next());
    // Only the first reading has a voltage, and NULL is left out of the sum; a 0 in its place
    // would go unnoticed here but not in the rows above. The maximum is 87.5 from the text with
    // the comma, against 87.
    QCOMPARE(q.value(0).toDouble(), 49.871);
    QCOMPARE(q.value(1).toDouble(), 87.5);
}

QTEST_GUILESS_MAIN(TestReadingSchema)
#include "tst_readingschema.moc"
