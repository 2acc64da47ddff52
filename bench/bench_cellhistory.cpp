// Cell history on a year of 16 modules x 15 cells read every 5 minutes (about
// 25 million cell rows) in SQLite and PostgreSQL (when QVL_TEST_PG_* point at
// a server): one module's spread over a month and one cell's voltage over the
// year, 1000 columns each (median of five runs, and the first), the size of
// the table with its index (the database's growth per year of that sweep),
// and storing one live sweep into the full table.
//
//   bench_cellhistory [sqlite|postgresql] [rows]
//
// A smaller row count fills that many rows' worth of whole sweeps; the growth
// is then scaled to a year.
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "core/records/CellTable.h"
#include "core/storage/CellHistory.h"
#include "core/storage/CellSchema.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/ReadingTableScripts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int Modules = 16;
constexpr int CellsPerModule = 15;
constexpr int SweepSeconds = 300;
// Integer arithmetic: 31536000 seconds in 365 days divided by 300 gives 105120 sweeps, and with 16
// x 15 = 240 cells each, RowsPerYear comes to 25228800.
constexpr qint64 SweepsPerYear = 365LL * 24 * 3600 / SweepSeconds;
constexpr qint64 RowsPerYear = SweepsPerYear * Modules * CellsPerModule;

// Without values the text goes straight to the database in one call; with values it is prepared
// and they are bound by position, so their order must follow the question marks. A failure is
// printed and returned as false, and each caller decides whether to go on.
bool exec(QSqlDatabase db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    // PostgreSQL prepares no DDL.
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!values.isEmpty())
        ok = q.exec();
    if (!ok) {
        std::printf("  failed: %s\n  %s\n", qPrintable(q.lastError().text()), qPrintable(sql.left(300)));
        return false;
    }
    return true;
}

// Made by the database itself, sweep after sweep as the viewer would store
// them; the index after the rows, as a bulk load does.
bool fill(QSqlDatabase db, const QString& kind, qint64 sweeps, const QDateTime& first)
{
    // The first statement creates the table and is run before the insert; the rest wait until the
    // rows are in.
    const QStringList statements = ReadingTableScripts::statementsFor(kind, CellSchema::Table);
    exec(db, "DROP TABLE IF EXISTS " + CellSchema::Table);
    if (!exec(db, statements.first()))
        return false;
    // A slow drift per cell, a daily swing and some noise; one cell of module 3 sinks.
    const QString values =
        QString("m, c, 3300 + (c * 7 + m * 3) %% 20 + (i %% 288) / 4 - CASE WHEN m = 3 AND c = 9 THEN i / 2000 "
                "ELSE 0 END + (i * 31 + c * 17) %% 9, -1200 + (i %% 288) * 10, 21000 + c * 50 + (i %% 288) * 5, "
                "'Normal', 'Normal', 20 + (i %% 288) / 4, CASE WHEN c = (i / 12) %% %1 THEN 1 ELSE 0 END")
            .arg(CellsPerModule);
    // CREATED is filled by each branch's own time expression; the nine expressions in values
    // follow the remaining nine columns in this order, so a column added here needs its expression
    // at the same place there. 288 sweeps of 300 s make one day, and i / 12 moves the balancing
    // flag to the next cell every hour. Module 3's cell 9 has lost 105119 / 2000 = 52 mV by the
    // last sweep of a full year.
    const QString insert = "INSERT INTO VAVAVURIR_CELLS (CREATED, MODULE, CELL, VOLTAGE_MV, CURRENT_MA, "
                           "TEMPERATURE_MC, VOLTAGE_STATE, TEMPERATURE_STATE, CHARGE_PERCENT, BALANCING) ";
    QString sql;
    if (kind == "sqlite") {
        exec(db, "PRAGMA journal_mode = WAL");
        // The recursive tables include their upper limits: s runs from 0 to sweeps - 1, mm from 1
        // to 16 and cc from 0 to 14. The time format's percent signs survive arg() because no
        // digit follows them. The column expressions go in last, so nothing inside them is taken
        // for a marker.
        sql = insert + QString("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1), "
                               "mm(m) AS (SELECT 1 UNION ALL SELECT m + 1 FROM mm WHERE m < %2), "
                               "cc(c) AS (SELECT 0 UNION ALL SELECT c + 1 FROM cc WHERE c < %3) "
                               "SELECT strftime('%Y-%m-%dT%H:%M:%f', ? , '+' || (i * %4) || ' seconds'), %5 "
                               "FROM s, mm, cc ORDER BY i, m, c")
                           .arg(sweeps - 1)
                           .arg(Modules)
                           .arg(CellsPerModule - 1)
                           .arg(SweepSeconds)
                           .arg(values);
    } else {
        // The same numbering as for SQLite, since generate_series includes both ends. arg() fills
        // markers by number and not by place: %4 stands first in the text but takes the fourth
        // value.
        sql = insert + QString("SELECT CAST(? AS TIMESTAMP) + i * INTERVAL '%4 seconds', %5 "
                               "FROM generate_series(0, %1) AS i, generate_series(1, %2) AS m, "
                               "generate_series(0, %3) AS c ORDER BY i, m, c")
                           .arg(sweeps - 1)
                           .arg(Modules)
                           .arg(CellsPerModule - 1)
                           .arg(SweepSeconds)
                           .arg(values);
    }
    // The column expressions carry their modulo signs doubled; here each pair becomes the single
    // sign SQL expects. The single signs of the time format stay as they are.
    sql.replace("%%", "%");
    QElapsedTimer timer;
    timer.start();
    if (!exec(db, sql, {first.toString("yyyy-MM-dd HH:mm:ss.zzz")}))
        return false;
    std::printf("  rows written in %.1f s\n", timer.elapsed() / 1e3);
    timer.restart();
    for (const QString& statement : statements.mid(1)) {
        if (!exec(db, statement))
            return false;
    }
    // PostgreSQL gets fresh planner statistics before the queries are timed. SQLite's write-ahead
    // log is moved into the database file, because tableBytes() looks at that file alone.
    if (kind == "postgresql")
        exec(db, "VACUUM ANALYZE VAVAVURIR_CELLS");
    else
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::printf("  index made in %.1f s\n", timer.elapsed() / 1e3);
    return true;
}

// Runs the action five times and returns the middle time; the first run is handed out separately,
// since it may meet colder caches. Times of 40, 12, 10, 11 and 13 ms give a first of 40 and a
// median of 12.
double medianMs(const std::function<void()>& action, double* firstMs)
{
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        times << timer.nsecsElapsed() / 1e6;
    }
    *firstMs = times.first();
    std::sort(times.begin(), times.end());
    return times[2];
}

// For SQLite this is the size of the whole database file; for PostgreSQL the table with its
// indexes, named in lower case because unquoted names are folded to it.
qint64 tableBytes(DatabaseSession& session, const QString& kind, const QString& path)
{
    if (kind == "sqlite")
        return QFileInfo(path).size();
    QSqlQuery q(session.database());
    q.exec("SELECT pg_total_relation_size('vavavurir_cells')");
    return q.next() ? q.value(0).toLongLong() : 0;
}

void run(const QString& name, DatabaseSession& session, const QString& kind, qint64 rows, const QString& path)
{
    // Rounded down to whole sweeps, but at least one: 1000 rows asked for make 4 sweeps and 960
    // rows, and 100 make 1 sweep and 240 rows.
    const qint64 sweeps = std::max<qint64>(1, rows / (Modules * CellsPerModule));
    const qint64 filled = sweeps * Modules * CellsPerModule;
    const QDateTime now(QDate(2026, 6, 30), QTime(23, 55));
    // One step fewer than there are sweeps, so the last one falls exactly on now, where the
    // queried month ends.
    const QDateTime first = now.addSecs(-(sweeps - 1) * SweepSeconds);
    std::printf("%s: %lld cell rows (%.1f %% of a year), %s to %s\n", qPrintable(name), filled,
                100.0 * double(filled) / double(RowsPerYear), qPrintable(first.toString(Qt::ISODate)),
                qPrintable(now.toString(Qt::ISODate)));
    if (!fill(session.database(), kind, sweeps, first))
        return;
    const qint64 bytes = tableBytes(session, kind, path);
    // Scaled by bytes per row: at 100 bytes a row, 25228800 rows make 2.35 GiB a year.
    std::printf("  table and index: %.0f MiB, %.1f bytes per cell row: %.2f GiB per year of this sweep\n",
                bytes / 1048576.0, double(bytes) / double(filled),
                double(bytes) / double(filled) * double(RowsPerYear) / (1024.0 * 1048576.0));
    reportFigure(name + " cell rows", QString::number(filled));
    reportFigure(name + " growth per year of cells",
                 QString("%1 GiB").arg(double(bytes) / double(filled) * double(RowsPerYear) / (1024.0 * 1048576.0), 0,
                                       'f', 2));

    CellHistory history(session);
    history.setStack(QString()); // as the viewer reads it: one stack, here the rows' empty one
    constexpr int Columns = 1000;
    // The LL keeps the product in 64 bits: 2592000000 ms does not fit a 32-bit int.
    const qint64 monthMs = 30LL * 24 * 3600 * 1000;
    const HistoryWindow month{HistoryWindow::wallMs(now) - monthMs, HistoryWindow::wallMs(now), Columns};
    int points = 0;
    double firstMs = 0;
    double cpuBefore = cpuSeconds();
    double ms = medianMs(
        [&] {
            // Reset in each of the five runs, so the count printed is that of one query.
            points = 0;
            for (const UnitHistory& series : history.spread(3, month).units)
                points += series.points.size();
        },
        &firstMs);
    // The 5 is medianMs()'s number of runs, so the CPU figure is a mean that includes the first
    // run. SQLite works inside this process and is counted; a PostgreSQL server is not.
    std::printf("  module spread over a month, %d columns: %.1f ms (first %.1f ms), %d points, viewer CPU "
                "%.0f ms per query\n",
                Columns, ms, firstMs, points, (cpuSeconds() - cpuBefore) * 1000 / 5);
    reportFigure(name + " module spread over a month", QString("%1 ms").arg(ms, 0, 'f', 1), "<= 300 ms", ms <= 300);
    // Read anew, so the spread queries stay out of the next figure.
    cpuBefore = cpuSeconds();
    ms = medianMs(
        [&] {
            points = 0;
            // Cell 9 of module 3 is the one fill() lets sink.
            for (const UnitHistory& series : history.voltage(3, 9, HistoryRange::All, now, Columns).units)
                points += series.points.size();
        },
        &firstMs);
    std::printf("  one cell over everything (a year at full size), %d columns: %.1f ms (first %.1f ms), %d points "
                "(lowest and highest), viewer CPU %.0f ms per query\n",
                Columns, ms, firstMs, points, (cpuSeconds() - cpuBefore) * 1000 / 5);
    reportFigure(name + " one cell over the year", QString("%1 ms").arg(ms, 0, 'f', 1), "<= 300 ms", ms <= 300);

    // The next live sweep, one transaction per module's table, into the full table.
    DatabaseReadingStore store(session);
    // Opened before the timer starts, so only the storing is timed.
    store.open();
    QElapsedTimer timer;
    timer.start();
    for (int m = 1; m <= Modules; ++m) {
        CellTable table;
        table.module = m;
        for (int c = 0; c < CellsPerModule; ++c) {
            CellReading cell;
            cell.module = m;
            cell.cell = c;
            cell.voltageMv = 3300 + c;
            table.readings.append(cell);
        }
        // One sweep interval after the last filled row, so the new rows continue the series.
        store.appendCells(table, now.addSecs(SweepSeconds));
    }
    std::printf("  storing a live sweep of %d tables: %.1f ms (%d waiting)\n", Modules, timer.nsecsElapsed() / 1e6,
                store.waitingReadings());
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    // Declared before the sessions, so the folder is removed only after they have been destroyed.
    QTemporaryDir dir;
    const QStringList kinds =
        argc > 1 ? QStringList{QString::fromLocal8Bit(argv[1])} : QStringList{"sqlite", "postgresql"};
    // Text that is no number gives 0, which run() raises to a single sweep.
    const qint64 rows = argc > 2 ? QByteArray(argv[2]).toLongLong() : RowsPerYear;
    for (const QString& kind : kinds) {
        DatabaseSession session(dir.path());
        if (kind == "sqlite") {
            session.LogonDatabase = "sqlite:cells.db";
        } else if (qEnvironmentVariable("QVL_TEST_PG_PORT").isEmpty()) {
            std::printf("PostgreSQL: skipped (run through scripts/bench.sh to start a server)\n");
            continue;
        } else {
            session.LogonDatabase = "postgresql://" + qEnvironmentVariable("QVL_TEST_PG_HOST") + ":" +
                                    qEnvironmentVariable("QVL_TEST_PG_PORT") + "/" +
                                    qEnvironmentVariable("QVL_TEST_PG_DB");
            session.LogonUsername = qEnvironmentVariable("QVL_TEST_PG_USER");
            session.LogonPassword = qEnvironmentVariable("QVL_TEST_PG_PASSWORD");
        }
        session.connect();
        // The file name must match the one in the SQLite LogonDatabase above, as its size is read
        // through this path; for PostgreSQL the path goes unused.
        run(kind == "sqlite" ? "SQLite" : "PostgreSQL", session, kind, rows, dir.filePath("cells.db"));
    }
    return 0;
}
