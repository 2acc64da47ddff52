/*
 * Reads SQL scripts from the Qt resources, splits them into statements and runs these on a given
 * connection to set up tables. statements() does the splitting for every path; statementsFor()
 * narrows the result to one table, and runSqlite() can leave out the indexes. Statements run one
 * by one with no transaction opened here, and the first that fails throws DatabaseError, so the
 * ones before it have already been executed.
 */
#include "ReadingTableScripts.h"

#include "DatabaseSession.h"
#include "SqliteIndexBuild.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

QStringList ReadingTableScripts::statements(const QString& kind)
{
    QFile file(QStringLiteral(":/sql/%1.sql").arg(kind));
    // A kind without a script gives an empty list, so the callers then run nothing and raise no
    // error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        // A statement ends only where a line ends in a semicolon; one in the middle of a line does
        // not split it.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            // Trimmed first because a newline was appended to each line: chop(1) would otherwise
            // remove that newline and keep the semicolon.
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
    // The last statement may lack its semicolon.
    if (!current.trimmed().isEmpty())
        result << current.trimmed();
    return result;
}

namespace {
void runSqlite(QSqlDatabase db, bool withIndexes)
{
    if (db.driverName() != QLatin1String("QSQLITE"))
        return;
    // Every statement is "IF NOT EXISTS": a no-op once the file has them all.
    for (const QString& statement : ReadingTableScripts::statements(QStringLiteral("sqlite"))) {
        // indexName() is empty for anything but a CREATE INDEX, so the table statements still run.
        if (!withIndexes && !SqliteIndexBuild::indexName(statement).isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw DatabaseError(QStringLiteral("Cannot set up the table VAVAVURIR: ") +
                                query.lastError().text().trimmed());
    }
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
    // The bracket after the name keeps out tables that merely begin with it: for table T, "CREATE
    // INDEX I ON T (A)" matches and "CREATE TABLE T2 (" does not. Matching is case-sensitive and
    // expects single spaces between the keywords, so the scripts must keep that form.
    const QRegularExpression names(QStringLiteral("^CREATE (TABLE (IF NOT EXISTS )?|INDEX [^(]* ON )%1\\s*\\(")
                                       .arg(QRegularExpression::escape(table)),
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList result;
    for (const QString& statement : statements(kind)) {
        if (names.match(statement).hasMatch())
            result << statement;
    }
    return result;
}

void ReadingTableScripts::ensureTable(QSqlDatabase db, const QString& table)
{
    const QString driver = db.driverName();
    const QString kind = driver == QLatin1String("QSQLITE")  ? QStringLiteral("sqlite")
                         : driver == QLatin1String("QPSQL") ? QStringLiteral("postgresql")
                                                            : QString();
    // Case is ignored because PostgreSQL folds unquoted names to lower case. A driver other than
    // the two above has an empty kind and is left alone.
    if (kind.isEmpty() || db.tables().contains(table, Qt::CaseInsensitive))
        return;
    for (const QString& statement : statementsFor(kind, table)) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw DatabaseError(QStringLiteral("Cannot set up the table %1: %2")
                                    .arg(table, query.lastError().text().trimmed()));
    }
}
