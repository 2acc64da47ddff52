/*
 * Reads the SQL scripts from the program's resources, splits them into statements and runs those a
 * database still lacks. The SQLite and PostgreSQL paths share the step that adds missing columns,
 * which compares each CREATE TABLE statement with the live table. Order matters in both: columns
 * come before the views and indexes that may use them, and old indexes go only after the new ones
 * are made. A failing statement throws DatabaseError and ends the run.
 */
#include "ReadingTableScripts.h"

#include "DatabaseSession.h"
#include "ReadingSchema.h"
#include "SqliteIndexBuild.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QStringList ReadingTableScripts::statements(const QString& kind)
{
    QFile file(QStringLiteral(":/sql/%1.sql").arg(kind));
    // A kind without a script gives an empty list, so the callers' loops simply do nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        // A statement ends only where a line ends in a semicolon. One in the middle of a line does
        // not split, and a remark after the semicolon on the same line would join the statement to
        // the next.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            // Trimmed first, so that the character chopped is the semicolon and not a blank,
            // carriage return or line feed after it.
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    // The last statement is kept even without a semicolon.
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

QString ReadingTableScripts::kindOf(const QString& driverName)
{
    if (driverName == QLatin1String("QSQLITE"))
        return QStringLiteral("sqlite");
    if (driverName == QLatin1String("QPSQL"))
        return QStringLiteral("postgresql");
    return QString();
}

const QStringList& ReadingTableScripts::retiredIndexes()
{
    static const QStringList names = {
        QStringLiteral("VAVAVURIR_CREATED_IX"),       QStringLiteral("VAVAVURIR_UNIT_IX"),
        QStringLiteral("VAVAVURIR_VOLT_IX"),          QStringLiteral("VAVAVURIR_VOLT_STATE_IX"),
        QStringLiteral("VAVAVURIR_TEMP_STATE_IX"),    QStringLiteral("VAVAVURIR_COULOMB_IX"),
        QStringLiteral("VAVAVURIR_COULOMB_WH_IX"),    QStringLiteral("VAVAVURIR_UNIT_CREATED_IX"),
        QStringLiteral("VAVAVURIR_CELLS_CELL_IX"),    QStringLiteral("VAVAVURIR_ALARMS_KEY_IX"),
        QStringLiteral("VAVAVURIR_ALARMS_RAISED_IX"),
    };
    return names;
}

QStringList ReadingTableScripts::columnDefinitions(const QString& createTable)
{
    // The outermost brackets enclose the column list: the first one opened and the last one
    // closed.
    const qsizetype open = createTable.indexOf(QLatin1Char('('));
    const qsizetype close = createTable.lastIndexOf(QLatin1Char(')'));
    QStringList definitions;
    if (open < 0 || close < open)
        return definitions;
    int depth = 0;
    QString part;
    // The comma added at the end flushes the last definition through the same branch as the
    // others. Commas inside brackets do not split: "A NUMERIC(6,2), B TEXT" gives "A NUMERIC(6,2)"
    // and "B TEXT", because the depth is 1 at the inner comma.
    for (const QChar c : createTable.mid(open + 1, close - open - 1) + QLatin1Char(',')) {
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0) {
            // Blanks and line breaks are collapsed, so that the column's name is the text before
            // the first space, as addMissingColumns() takes it.
            definitions << part.simplified();
            part.clear();
        } else {
            part += c;
        }
    }
    return definitions;
}

namespace {
const QRegularExpression& createTablePattern()
{
    // Captures the table's name. The anchor works because statements() has already removed comment
    // lines and leading blanks.
    static const QRegularExpression pattern(QStringLiteral("^CREATE TABLE (?:IF NOT EXISTS )?(\\w+)\\s*\\("));
    return pattern;
}

QString tableIn(const QStringList& tables, const QString& name)
{
    // Case is ignored because PostgreSQL folds unquoted names to lower case. The name is returned
    // as the database spells it, which is the form used to ask for its record.
    for (const QString& table : tables) {
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    return QString();
}

void run(QSqlDatabase db, const QString& statement, const QString& what)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DatabaseError(what + QStringLiteral(": ") + query.lastError().text().trimmed());
}

// A table made by an older version gets the columns the script gives it since;
// their rows keep the column's default.
void addMissingColumns(QSqlDatabase db, const QString& kind)
{
    const QStringList tables = db.tables();
    for (const QString& statement : ReadingTableScripts::statements(kind)) {
        const QRegularExpressionMatch match = createTablePattern().match(statement);
        const QString table = match.hasMatch() ? tableIn(tables, match.captured(1)) : QString();
        // Either the statement makes no table or the table is not in the database yet; there is
        // nothing to add to in both cases.
        if (table.isEmpty())
            continue;
        const QSqlRecord record = db.record(table);
        for (const QString& definition : ReadingTableScripts::columnDefinitions(statement)) {
            const QString column = definition.section(QLatin1Char(' '), 0, 0);
            if (record.contains(column))
                continue;
            // The whole definition goes into the statement, type and default included. Only
            // PostgreSQL gets IF NOT EXISTS, a clause SQLite does not have for ADD COLUMN.
            run(db,
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2%3")
                    .arg(match.captured(1),
                         kind == QLatin1String("postgresql") ? QStringLiteral("IF NOT EXISTS ") : QString(),
                         definition),
                QStringLiteral("Cannot add the column %1 to %2").arg(column, match.captured(1)));
        }
    }
}

void dropRetiredIndexes(QSqlDatabase db)
{
    for (const QString& index : ReadingTableScripts::retiredIndexes())
        run(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(index),
            QStringLiteral("Cannot drop the index ") + index);
}

void runSqlite(QSqlDatabase db, bool withIndexes)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return;
    const QString what = QStringLiteral("Cannot set up the table VAVAVURIR");
    const QStringList statements = ReadingTableScripts::statements(QStringLiteral("sqlite"));
    // Every statement is "IF NOT EXISTS": a no-op once the file has them all.
    for (const QString& statement : statements) {
        // Only the tables at first: views and indexes may name columns that an older file lacks
        // until addMissingColumns() has run.
        if (createTablePattern().match(statement).hasMatch())
            run(db, statement, what);
    }
    addMissingColumns(db, QStringLiteral("sqlite"));
    // Over the columns, once they are all there.
    for (const QString& statement : ReadingTableScripts::viewStatements(QStringLiteral("sqlite")))
        run(db, statement, what);
    // Leaves the old indexes in place too, since their replacements may not be there yet.
    if (!withIndexes)
        return;
    for (const QString& statement : statements) {
        if (!SqliteIndexBuild::indexName(statement).isEmpty())
            run(db, statement, what);
    }
    // Only once the indexes that replace them are there.
    dropRetiredIndexes(db);
}
} // namespace

void ReadingTableScripts::ensureSqlite(QSqlDatabase db)
{
    runSqlite(db, true);
}

void ReadingTableScripts::ensureSqliteTables(QSqlDatabase db)
{
    runSqlite(db, false);
}

QStringList ReadingTableScripts::statementsFor(const QString& kind, const QString& table)
{
    // After the name there must be a bracket or ADD, so a table whose name merely begins with this
    // one does not match: asking for VAVAVURIR leaves out VAVAVURIR_CELLS. The name is escaped to
    // be taken literally.
    const QRegularExpression names(
        QStringLiteral(
            "^(CREATE TABLE (IF NOT EXISTS )?|CREATE INDEX [^(]* ON |ALTER TABLE )%1(\\s*\\(|\\s+ADD )")
            .arg(QRegularExpression::escape(table)),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList result;
    for (const QString& statement : statements(kind)) {
        if (names.match(statement).hasMatch())
            result << statement;
    }
    return result;
}

QStringList ReadingTableScripts::viewStatements(const QString& kind)
{
    static const QRegularExpression view(QStringLiteral("^CREATE (OR REPLACE )?VIEW "));
    QStringList result;
    for (const QString& statement : statements(kind)) {
        if (view.match(statement).hasMatch())
            result << statement;
    }
    return result;
}

void ReadingTableScripts::ensureTable(QSqlDatabase db, const QString& table)
{
    const QString kind = kindOf(db.driverName());
    // An existing table is left as it is; missing columns are not added here.
    if (kind.isEmpty() || db.tables().contains(table, Qt::CaseInsensitive))
        return;
    for (const QString& statement : statementsFor(kind, table))
        run(db, statement, QStringLiteral("Cannot set up the table ") + table);
}

void ReadingTableScripts::upgradeServer(QSqlDatabase db)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return;
    const QString what = QStringLiteral("Cannot bring the tables of VAVAVURIR up to date");
    // Many loggers may start at once: one upgrades, the others then find nothing to do.
    constexpr qint64 UpgradeLock = 0x5641564156555249; // "VAVAVURI"
    // Waits until no other session holds the lock. It belongs to the session, not to a statement
    // or transaction, so each way out below has to release it.
    run(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(UpgradeLock), what);
    try {
        const QString kind = QStringLiteral("postgresql");
        addMissingColumns(db, kind);
        QSqlQuery present(db);
        QStringList indexes;
        if (!present.exec(QStringLiteral(
                "SELECT UPPER(indexname) FROM pg_indexes WHERE schemaname = current_schema()")))
            throw DatabaseError::of(what, present.lastError());
        while (present.next())
            indexes << present.value(0).toString();
        const QStringList tables = db.tables();
        for (const QString& statement : statements(kind)) {
            const QString index = SqliteIndexBuild::indexName(statement);
            // Names are compared in upper case on both sides, as the query above returns them.
            if (index.isEmpty() || indexes.contains(index.toUpper()))
                continue;
            // A table not there yet gets its indexes when it is made on first use.
            const QString table =
                statement.section(QStringLiteral(" ON "), 1).section(QLatin1Char(' '), 0, 0);
            // The table is the word after " ON ": "CREATE INDEX A_IX ON T (B)" gives T. This needs
            // a space before the bracket in the script.
            if (!tableIn(tables, table).isEmpty())
                run(db, statement, QStringLiteral("Cannot make the index ") + index);
        }
        for (const QString& index : retiredIndexes()) {
            // One old index is enough, as dropRetiredIndexes() goes through the whole list with IF
            // EXISTS. When none is left, no DROP is sent at all.
            if (indexes.contains(index)) {
                dropRetiredIndexes(db);
                break;
            }
        }
        QSqlQuery views(db);
        if (!views.exec(QStringLiteral("SELECT 1 FROM pg_views WHERE schemaname = current_schema() AND "
                                       "viewname = LOWER('%1')")
                            .arg(ReadingsView)))
            throw DatabaseError::of(what, views.lastError());
        // Looks only at whether the view exists, so a changed definition in the script does not
        // replace a view already there. Without the readings table the view could not be made.
        if (!views.next() && !tableIn(tables, ReadingSchema::Table).isEmpty()) {
            for (const QString& statement : viewStatements(kind))
                run(db, statement, QStringLiteral("Cannot make the view ") + ReadingsView);
        }
    } catch (...) {
        // The result is ignored on purpose, so that the caller gets the error that stopped the
        // upgrade.
        QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(UpgradeLock));
        throw;
    }
    run(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(UpgradeLock), what);
}
