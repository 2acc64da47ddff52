#include "ReadingTableScripts.h"

#include "DatabaseSession.h"
#include "SqliteIndexBuild.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

QStringList ReadingTableScripts::statements(const QString& kind)
{
    QFile file(QStringLiteral(":/sql/%1.sql").arg(kind));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            result << current;
            current.clear();
        }
    }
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
