/*
 * Deletes one stack's expired rows in small slices driven by two timers. The hourly timer begins a
 * run, which resets the count and takes a first slice; as long as a slice reports more, the
 * single-shot timer schedules the next after a pause. A run ends with pruned and the total, or
 * with failed when a slice throws an AppError. The stack has to be set first: without it, without
 * a connection or with no positive number of days, a slice deletes nothing and reports no more.
 */
#include "ReadingPruner.h"

#include "AlarmSchema.h"
#include "CellSchema.h"
#include "HealthSchema.h"
#include "ReadingArchive.h"
#include "ReadingSchema.h"
#include "ReadingWriter.h"

#include <QSqlError>
#include <QSqlQuery>

// Only wires the timers; nothing is deleted until start() or pruneNow(). The session is kept by
// reference and must outlive the pruner.
ReadingPruner::ReadingPruner(int keepDays, DatabaseSession& session, QObject* parent)
    : QObject(parent), m_keepDays(keepDays), m_session(session)
{
    m_every.setInterval(PruneEveryMs);
    connect(&m_every, &QTimer::timeout, this, &ReadingPruner::run);
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(PauseMs);
    connect(&m_nextSlice, &QTimer::timeout, this, &ReadingPruner::next);
}

// The first slice runs inside this call, so signals can be emitted before it returns; connect to
// them beforehand.
void ReadingPruner::start()
{
    stop();
    m_every.start();
    run();
}

// Drops a slice that is still pending, and that run then ends without a signal.
void ReadingPruner::stop()
{
    m_every.stop();
    m_nextSlice.stop();
}

void ReadingPruner::run()
{
    m_deleted = 0;
    next();
}

void ReadingPruner::next()
{
    // Waiting on a timer instead of looping gives the thread back to its event loop between
    // slices. After a failure, slices already committed stay deleted.
    try {
        if (pruneSlice(QDateTime::currentDateTime())) {
            m_nextSlice.start();
            return;
        }
    } catch (const AppError& error) {
        // The next run tries again.
        emit failed(QStringLiteral("Old readings are not pruned: ") + error.text());
        return;
    }
    emit pruned(m_deleted, m_keepDays);
}

int ReadingPruner::deleteSlice(const QString& sql, const QVariantList& values)
{
    QSqlDatabase db = m_session.database();
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DatabaseError::of(QStringLiteral("Cannot prune"), query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError::of(QStringLiteral("Cannot prune"), query.lastError());
    // Qt returns -1 when the number of rows is not known, which the caller has to allow for.
    return query.numRowsAffected();
}

bool ReadingPruner::pruneSlice(const QDateTime& now)
{
    const QString& stack = m_stack;
    if (stack.isEmpty() || m_keepDays <= 0 || !m_session.connected())
        return false;
    const QString driver = m_session.driverName();
    // All the statements below share these two values, so each needs exactly two question marks,
    // the stack first and then the time. With 30 days, a run on 31 March at 12:00 deletes rows
    // from before 1 March at 12:00.
    const QVariantList values{ReadingSchema::stackValue(stack),
                              ReadingWriter::boundTime(driver, now.addDays(-m_keepDays))};
    const QString row = driver == QLatin1String("QPSQL") ? QStringLiteral("ctid") : QStringLiteral("rowid");
    const QString limit = QStringLiteral(" LIMIT %1").arg(m_sliceRows);
    // The limit sits in an inner SELECT because PostgreSQL's DELETE takes no LIMIT, and SQLite's
    // does only when built with that option.
    const QString readings =
        QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %1 WHERE %3 = ? AND %4 < ?%5)")
            .arg(ReadingSchema::Table, ReadingSchema::sqlName(ReadingColumn::Id), ReadingSchema::StackColumn,
                 ReadingSchema::sqlName(ReadingColumn::Created), limit);
    // Tables without an identifier of their own are sliced by the row's place.
    const auto byPlace = [&](const QString& table, const QString& stackColumn, const QString& timeColumn) {
        // On PostgreSQL, "= ANY(ARRAY(...))" lets the server fetch the rows straight by their
        // ctid; the extra bracket at the end closes ANY.
        return QStringLiteral("DELETE FROM %1 WHERE %2 %6 (SELECT %2 FROM %1 WHERE %3 = ? AND %4 < ?%5)%7")
            .arg(table, row, stackColumn, timeColumn, limit,
                 driver == QLatin1String("QPSQL") ? QStringLiteral("= ANY(ARRAY") : QStringLiteral("IN"),
                 driver == QLatin1String("QPSQL") ? QStringLiteral(")") : QString());
    };
    const QString cells = byPlace(CellSchema::Table, CellSchema::sqlName(CellColumn::Stack),
                                  CellSchema::sqlName(CellColumn::Created));
    const QString health = byPlace(HealthSchema::Table, HealthSchema::sqlName(HealthColumn::Stack),
                                   HealthSchema::sqlName(HealthColumn::Created));
    // An alarm still active stays, however old.
    const QString alarms =
        QStringLiteral(
            "DELETE FROM %1 WHERE %2 IN (SELECT %2 FROM %1 WHERE %3 = ? AND %4 < ? AND %5 IS NOT NULL%6)")
            .arg(AlarmSchema::Table, AlarmSchema::sqlName(AlarmColumn::Id),
                 AlarmSchema::sqlName(AlarmColumn::Stack), AlarmSchema::sqlName(AlarmColumn::Raised),
                 AlarmSchema::sqlName(AlarmColumn::Cleared), limit);
    // The slice is one bounded call: a hanging server holds the archive's thread no longer.
    const auto watched = m_session.watch(ReadingArchive::CallLimitMs);
    // A table that does not exist is passed over, as its DELETE would throw and end the slice for
    // the tables after it. Case is ignored because PostgreSQL folds unquoted names to lower case.
    const QStringList tables = m_session.database().tables();
    bool more = false;
    for (const auto& [table, sql] :
         {std::pair{ReadingSchema::Table, readings}, std::pair{CellSchema::Table, cells},
          std::pair{AlarmSchema::Table, alarms}, std::pair{HealthSchema::Table, health}}) {
        if (!tables.contains(table, Qt::CaseInsensitive))
            continue;
        // Each statement commits by itself: a short transaction per slice and table.
        const int deleted = deleteSlice(sql, values);
        m_deleted += std::max(0, deleted);
        // A full slice means more may wait: 12000 old rows at 5000 a slice go as 5000, 5000 and
        // 2000. Exactly 5000 cost one more slice that finds nothing.
        more = more || deleted >= m_sliceRows;
    }
    ++m_slices;
    return more;
}
