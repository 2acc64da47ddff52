/*
 * Reads the readings table into the model and inserts new readings into it. Opening checks the
 * session, creates the table where the driver is SQLite, runs one SELECT with the current order
 * and hands over the rows once all are read. Storing builds an INSERT from the values that are set
 * and shows the row only after the database took it. The column list at the top ties these steps
 * together: its positions are the field indexes of every row.
 */
#include "DatabaseReadingStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The order is binding: SELECT, INSERT and fields() all rely on it, with the identifier at 0 and
// CREATED at 1. The list also decides which names setOrderBy() accepts, so a new column must be
// added here and in fields() at the same position.
const QStringList Columns = {"VAVAVURIR_ID", "CREATED",    "UNIT",    "VOLT",
                             "VOLT_STATE",   "TEMP_STATE", "COULOMB", "COULOMB_WH"};

DatabaseError queryError(const QString& what, const QSqlError& error)
{
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unknown database error");
    return DatabaseError(what + QStringLiteral(": ") + text);
}
} // namespace

DatabaseReadingStore::DatabaseReadingStore(DatabaseSession& session, QObject* parent)
    : ReadingStore(parent), m_session(session)
{
}

const QList<FieldDef>& DatabaseReadingStore::fields() const
{
    static const QList<FieldDef> list = {
        {"VAVAVURIR_ID", "", false, 0},
        {"CREATED", "Date", true, 0},
        {"UNIT", "Unit", false, TextWidth},
        {"VOLT", "Volt", false, TextWidth},
        {"VOLT_STATE", "Volt State", false, TextWidth},
        {"TEMP_STATE", "Temp. State", false, TextWidth},
        {"COULOMB", "Coulomb AH %", false, TextWidth},
        {"COULOMB_WH", "Coulomb WH %", false, TextWidth},
    };
    return list;
}

QString DatabaseReadingStore::orderClause(const QString& column, const QString& direction)
{
    return QStringLiteral(" ORDER BY ") + column + QLatin1Char(' ') + direction;
}

// The clause is later joined to the SELECT as text, because a column name cannot be a bound value.
// It must therefore have exactly the form orderClause() builds, leading space and capitals
// included: " ORDER BY VOLT DESC" passes, " order by volt desc" throws. A refused clause leaves
// the former order in place, and an accepted one is used by the next open() that reads the table.
void DatabaseReadingStore::setOrderBy(const QString& clause)
{
    static const QRegularExpression form(QStringLiteral("^ ORDER BY ([A-Z_]+) (ASC|DESC)$"));
    const QRegularExpressionMatch match = form.match(clause);
    if (!match.hasMatch() || !Columns.contains(match.captured(1)))
        throw AppError(QStringLiteral("Refused to sort by \"%1\": not a column of the readings table")
                           .arg(clause.trimmed()));
    m_orderBy = clause;
}

// A kind without a matching resource gives an empty string, not an error.
QString DatabaseReadingStore::tableDefinition(const QString& kind)
{
    QFile file(QStringLiteral(":/sql/%1.sql").arg(kind));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Acts on SQLite only; with another driver the table must already be there, or the SELECT in
// open() fails. The name is compared without regard to case, so a table created in small letters
// is not created again.
void DatabaseReadingStore::createTableIfSqlite()
{
    QSqlDatabase db = m_session.database();
    if (db.driverName() != QLatin1String("QSQLITE") ||
        db.tables().contains(QStringLiteral("VAVAVURIR"), Qt::CaseInsensitive))
        return;
    QSqlQuery query(db);
    if (!query.exec(tableDefinition(QStringLiteral("sqlite"))))
        throw queryError(QStringLiteral("Cannot create the table VAVAVURIR"), query.lastError());
}

void DatabaseReadingStore::open()
{
    // An open store keeps its rows, so calling this again neither reads the table anew nor applies
    // a changed order.
    if (isOpen())
        return;
    if (!m_session.connected())
        throw DatabaseError(QStringLiteral("Not logged on"));
    createTableIfSqlite();
    QSqlQuery query(m_session.database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT ") + Columns.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM VAVAVURIR") + m_orderBy))
        throw queryError(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    QList<Row> rows;
    while (query.next()) {
        Row row(Columns.size());
        for (int i = 0; i < Columns.size(); ++i)
            row[i] = query.value(i);
        // SQLite has no date type and returns CREATED as text. It is turned back into a date and
        // time here, so the field has the same type as from a driver that returns one; the format
        // must stay the one storeRecord() writes.
        if (row[1].typeId() == QMetaType::QString)
            row[1] = QDateTime::fromString(row[1].toString(), Qt::ISODateWithMs);
        rows.append(std::move(row));
    }
    // next() returns false at the end of the rows and also on a failure. Without this check a read
    // that broke off halfway would be shown as the whole table.
    if (query.lastError().isValid())
        throw queryError(QStringLiteral("Cannot read the table VAVAVURIR"), query.lastError());
    openWith(std::move(rows));
}

void DatabaseReadingStore::storeRecord(const Row& values)
{
    // Only the columns that hold a value: the identifier is the database's.
    QStringList columns;
    QStringList marks;
    QList<QVariant> bound;
    // The three lists grow together, so each mark lines up with its value. With only CREATED and
    // VOLT set, the statement becomes INSERT INTO VAVAVURIR (CREATED, VOLT) VALUES (?, ?); columns
    // left out get the database's default.
    for (int i = 1; i < Columns.size(); ++i) {
        if (values[i].isNull())
            continue;
        columns << Columns[i];
        marks << QStringLiteral("?");
        bound << (i == 1 && m_session.driverName() == QLatin1String("QSQLITE")
                      ? QVariant(values[i].toDateTime().toString(Qt::ISODateWithMs))
                      : values[i]);
    }
    QSqlQuery query(m_session.database());
    query.prepare(QStringLiteral("INSERT INTO VAVAVURIR (") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    for (const QVariant& v : bound)
        query.addBindValue(v);
    // A failed insert throws before insertRow(), so the model does not show a reading the database
    // refused.
    if (!query.exec())
        throw queryError(QStringLiteral("The reading was not stored"), query.lastError());
    // Shown at the top, without its identifier until the table is read again.
    Row row = values;
    row[0] = QVariant();
    insertRow(0, row);
}
