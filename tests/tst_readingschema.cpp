#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingSchema.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

namespace {
QStringList schemaColumns()
{
    QStringList names;
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        names << def.sqlName;
    return names;
}

// The column names of a CREATE TABLE statement, in their order.
QStringList createdColumns(const QString& statement)
{
    const qsizetype open = statement.indexOf('(');
    const qsizetype close = statement.lastIndexOf(')');
    QStringList names;
    int depth = 0;
    QString part;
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

QStringList tableColumns(QSqlDatabase db)
{
    // PostgreSQL folds unquoted names to lower case.
    QString table;
    for (const QString& name : db.tables()) {
        if (name.compare("VAVAVURIR", Qt::CaseInsensitive) == 0)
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
    void sqliteTableHasTheSchemasColumns();
    void postgresqlTableHasTheSchemasColumns();
};

void TestReadingSchema::columnsStandInTheirPlaces()
{
    QCOMPARE(ReadingSchema::columns().size(), ReadingSchema::ColumnCount);
    for (int i = 0; i < ReadingSchema::ColumnCount; ++i) {
        const ReadingColumnDef& def = ReadingSchema::columns()[i];
        QCOMPARE(ReadingSchema::position(def.column), i);
        QCOMPARE(&ReadingSchema::column(ReadingSchema::at(i)), &def);
        // Every text column names the reading's text it shows.
        QCOMPARE(def.type == ReadingColumnDef::Type::Text, def.text != nullptr);
        QVERIFY(def.gridWidth > 0);
    }
    QCOMPARE(schemaColumns(), QStringList({"VAVAVURIR_ID", "CREATED", "UNIT", "VOLT", "VOLT_STATE",
                                           "TEMP_STATE", "COULOMB", "COULOMB_WH"}));
}

void TestReadingSchema::storesNameTheSameColumnsApartFromLetterCase()
{
    // The grid's columns serve both stores.
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    MemoryReadingStore memory;
    DatabaseReadingStore database(session);
    QCOMPARE(memory.columnCount(), database.columnCount());
    for (const ReadingColumnDef& def : ReadingSchema::columns())
        QCOMPARE(memory.columnName(def.column).toUpper(), database.columnName(def.column));
    QCOMPARE(database.headerData(0, Qt::Horizontal).toString(), QString("VAVAVURIR_ID"));
    QCOMPARE(database.headerData(5, Qt::Horizontal).toString(), QString("Temp. State"));
    QCOMPARE(memory.headerData(5, Qt::Horizontal).toString(), QString("Temp_State"));
}

void TestReadingSchema::scriptsMakeTheSchemasColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
    QTest::newRow("Oracle") << "oracle";
}

void TestReadingSchema::scriptsMakeTheSchemasColumns()
{
    QFETCH(QString, kind);
    const QStringList statements = DatabaseReadingStore::tableStatements(kind);
    QVERIFY(!statements.isEmpty());
    QVERIFY2(statements.first().startsWith("CREATE TABLE"), qPrintable(statements.first()));
    QCOMPARE(createdColumns(statements.first()), schemaColumns());
    // The indexes cover columns of the table and nothing else.
    static const QRegularExpression indexed("ON VAVAVURIR \\(([^)]*)\\)");
    for (const QString& statement : statements.mid(1)) {
        const QRegularExpressionMatch match = indexed.match(statement);
        QVERIFY2(match.hasMatch(), qPrintable(statement));
        for (const QString& column : match.captured(1).split(','))
            QVERIFY2(schemaColumns().contains(column.trimmed()), qPrintable(statement));
    }
}

void TestReadingSchema::sqliteTableHasTheSchemasColumns()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    session.LogonDatabase = "sqlite:readings.db";
    session.connect();
    DatabaseReadingStore store(session);
    store.open(); // makes the table from the script
    QCOMPARE(tableColumns(session.database()), schemaColumns());
}

void TestReadingSchema::postgresqlTableHasTheSchemasColumns()
{
    SKIP_WITHOUT_POSTGRES(TestPostgres::resetTable());
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    session.LogonDatabase = TestPostgres::databaseValue();
    session.LogonUsername = TestPostgres::user();
    session.LogonPassword = TestPostgres::password();
    session.connect();
    QCOMPARE(tableColumns(session.database()), schemaColumns());
}

QTEST_GUILESS_MAIN(TestReadingSchema)
#include "tst_readingschema.moc"
