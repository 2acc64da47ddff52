// The database store over a table of N readings (SQLite, or PostgreSQL when
// QVL_TEST_PG_* point at a server): time from opening the store to the grid
// and chart shown, the memory the open adds, one sort by a column title, one
// 16-unit reply appended with grid and chart updated, and reading a page deep
// down the table. Usage: bench_database sqlite|postgresql [rows]
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "ui/replies/CapacityChart.h"
#include "ui/storage/BatteryGrid.h"
#include "core/storage/DatabaseReadingStore.h"
#include "ui/storage/GridSortMarker.h"
#include "ui/storage/ReadingTableModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Prints the start of a failed statement with the database's message, so callers need only stop.
bool exec(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::printf("failed: %s\n%s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
    return false;
}

// Made in the database itself: a million rows through the client would take minutes.
bool fill(DatabaseSession& session, const QString& kind, int rows)
{
    QSqlDatabase db = session.database();
    const QStringList statements = DatabaseReadingStore::tableStatements(kind);
    // The view of the readings hangs on the table on PostgreSQL.
    const QString drop =
        kind == "sqlite" ? "DROP TABLE IF EXISTS VAVAVURIR" : "DROP TABLE IF EXISTS VAVAVURIR CASCADE";
    if (!exec(db, drop) || !exec(db, statements.first()))
        return false;
    const QString fillSql =
        kind == "sqlite"
            ? QString(
                  "WITH RECURSIVE C(I) AS (SELECT 0 UNION ALL SELECT I + 1 FROM C WHERE I < %1) "
                  "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH) "
                  "SELECT strftime('%Y-%m-%dT%H:%M:%S.000', '2025-01-01', '+' || (I * 4) || ' seconds'), "
                  "CAST(1 + I % 16 AS TEXT), CAST(49700 + I % 300 AS TEXT), "
                  "CASE WHEN I % 50 = 0 THEN 'Low' ELSE 'Normal' END, 'Normal', "
                  "CAST(60 + I % 40 AS TEXT), CAST(58 + I % 40 AS TEXT) FROM C")
                  .arg(rows - 1)
            : QString(
                  "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH) "
                  "SELECT TIMESTAMP '2025-01-01' + I * INTERVAL '4 seconds', (1 + I % 16)::text, "
                  "(49700 + I % 300)::text, CASE WHEN I % 50 = 0 THEN 'Low' ELSE 'Normal' END, 'Normal', "
                  "(60 + I % 40)::text, (58 + I % 40)::text FROM generate_series(0, %1) I")
                  .arg(rows - 1);
    if (!exec(db, fillSql))
        return false;
    for (const QString& statement : statements.mid(1)) {
        if (!exec(db, statement))
            return false;
    }
    return exec(db, "ANALYZE");
}

// Taken from nanoseconds, as elapsed() would give whole milliseconds only.
double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

void run(const QString& name, DatabaseSession& session, const QString& kind, int rows)
{
    if (!fill(session, kind, rows)) {
        std::printf("%s: could not fill the table\n", qPrintable(name));
        return;
    }
    DatabaseReadingStore store(session);
    store.setStack(QString()); // as the viewer reads it: one stack, here the rows' empty one
    ReadingTableModel table(store);
    BatteryGrid grid;
    CapacityChart chart;
    grid.resize(900, 600);
    chart.resize(700, 500);
    grid.show();
    chart.show();
    QApplication::processEvents();
    const double rssBefore = memoryMiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    store.open();
    grid.setTable(&table);
    chart.bindTo(&table);
    chart.labels();
    grid.repaint();
    QApplication::processEvents();
    const double openMs = msSince(timer);
    const double rssAfter = memoryMiB("VmRSS:");

    // A title click: the store read again in the column's order, the marker set.
    double sortMs[3] = {};
    const ReadingColumn sortColumns[] = {ReadingColumn::VoltState, ReadingColumn::Created,
                                         ReadingColumn::Unit};
    for (int i = 0; i < 3; ++i) {
        const ReadingOrder order{sortColumns[i], ReadingOrder::Direction::Ascending};
        timer.restart();
        store.close();
        store.setOrder(order);
        store.open();
        setGridSortMarker(order, grid);
        grid.repaint();
        QApplication::processEvents();
        sortMs[i] = msSince(timer);
    }
    store.close();
    store.setOrder(ReadingOrder::newestFirst());
    store.open();
    QApplication::processEvents();

    // One poll of a 16-unit stack: one transaction, the grid and the chart redrawn.
    QObject::connect(&store, &ReadingStore::readingAdded, &chart, &CapacityChart::rebuild);
    double appendMs = 0;
    double storeMs = 0;
    const int polls = 20;
    for (int poll = 0; poll < polls; ++poll) {
        QList<ModuleReading> reply;
        for (int unit = 1; unit <= 16; ++unit)
            reply.append({QString::number(unit), "49871", "Normal", "Normal", "87", "85",
                          QDateTime::currentDateTime()});
        timer.restart();
        store.appendReadings(reply);
        storeMs += msSince(timer);
        // Painted as the window would: what changed, once.
        QApplication::processEvents();
        QApplication::processEvents();
        appendMs += msSince(timer);
    }

    // Scrolling far down: forty pages, the last one timed.
    for (int page = 0; page < 40 && store.canFetchMore(); ++page)
        store.fetchMore();
    timer.restart();
    store.fetchMore();
    const double deepPageMs = msSince(timer);

    std::printf("%-10s %8d rows: open to grid and chart shown %.1f ms, +%.1f MiB resident; sort by title "
                "Volt State %.1f ms, Date %.1f ms, Unit %.1f ms; 16-unit reply with grid and chart %.1f ms "
                "(mean of %d; storing %.1f ms); a page after %d rows %.1f ms\n",
                qPrintable(name), rows, openMs, rssAfter - rssBefore, sortMs[0], sortMs[1], sortMs[2],
                appendMs / polls, polls, storeMs / polls, store.rowCount() - DatabaseReadingStore::PageSize,
                deepPageMs);
    std::fflush(stdout);
    const QString at = QString("%1 %2 rows: ").arg(name).arg(rows);
    reportFigure(at + "open to grid and chart shown", QString("%1 ms").arg(openMs, 0, 'f', 1), "<= 300 ms",
                 openMs <= 300);
    reportFigure(at + "memory the open adds", QString("%1 MiB").arg(rssAfter - rssBefore, 0, 'f', 1),
                 "<= 50 MiB", rssAfter - rssBefore <= 50);
    const double slowestSort = std::max({sortMs[0], sortMs[1], sortMs[2]});
    reportFigure(at + "sort by a title (slowest)", QString("%1 ms").arg(slowestSort, 0, 'f', 1), "<= 500 ms",
                 slowestSort <= 500);
    reportFigure(at + "16-unit reply, grid and chart", QString("%1 ms").arg(appendMs / polls, 0, 'f', 1),
                 "<= 20 ms", appendMs / polls <= 20);
}
} // namespace

// Measures SQLite with 100000 rows unless told otherwise. A row count that is not a number reads
// as 0, and a kind other than "sqlite" is taken for PostgreSQL.
int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    // Qt picks its platform plugin when the application object is made, so this must come first;
    // the windows then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // One kind and size per process, so the resident memory of one does not hide the other's.
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    if (kind == "sqlite") {
        DatabaseSession sqlite(dir.path());
        sqlite.LogonDatabase = "sqlite:bench.db";
        sqlite.connect();
        run("SQLite", sqlite, "sqlite", rows);
    } else if (!qEnvironmentVariable("QVL_TEST_PG_PORT").isEmpty()) {
        DatabaseSession pg(dir.path());
        // One arg() call with three texts replaces them in a single pass, so a per cent sign in a
        // value is not taken for a marker.
        pg.LogonDatabase =
            QString("postgresql://%1:%2/%3")
                .arg(qEnvironmentVariable("QVL_TEST_PG_HOST"), qEnvironmentVariable("QVL_TEST_PG_PORT"),
                     qEnvironmentVariable("QVL_TEST_PG_DB"));
        pg.LogonUsername = qEnvironmentVariable("QVL_TEST_PG_USER");
        pg.LogonPassword = qEnvironmentVariable("QVL_TEST_PG_PASSWORD");
        pg.connect();
        run("PostgreSQL", pg, "postgresql", rows);
    } else {
        // Skipping is no failure, the exit code stays 0.
        std::printf("PostgreSQL: skipped (run through scripts/bench.sh to start a server)\n");
    }
    return 0;
}
