// With 100,000 rows in VAVAVURIR (SQLite; PostgreSQL when QVL_TEST_PG_* point
// at a server): time to open the store and show the grid, the memory it
// takes, and the time to append one 16-unit reply including the chart.
#include "BenchSupport.h"
#include "replies/CapacityChart.h"
#include "storage/BatteryGrid.h"
#include "storage/DatabaseReadingStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>
#include <cstdio>

namespace {
bool fill(DatabaseSession& session, const QString& kind, int rows)
{
    QSqlDatabase db = session.database();
    QSqlQuery q(db);
    q.exec("DROP TABLE IF EXISTS VAVAVURIR");
    for (const QString& statement : DatabaseReadingStore::tableStatements(kind)) {
        if (!q.exec(statement))
            return false;
    }
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        const QDateTime t = start.addSecs(i * 4);
        insert.addBindValue(kind == "sqlite" ? QVariant(t.toString(Qt::ISODateWithMs)) : QVariant(t));
        insert.addBindValue(QString::number(1 + i % 16));
        insert.addBindValue(QString::number(49700 + i % 300));
        insert.addBindValue("Normal");
        insert.addBindValue("Normal");
        insert.addBindValue(QString::number(60 + i % 40));
        insert.addBindValue(QString::number(58 + i % 40));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

void run(const QString& name, DatabaseSession& session, const QString& kind)
{
    const int rows = 100000;
    if (!fill(session, kind, rows)) {
        std::printf("%s: could not fill the table\n", qPrintable(name));
        return;
    }
    DatabaseReadingStore store(session);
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
    grid.setStore(&store);
    chart.bindTo(&store);
    chart.labels();
    QApplication::processEvents();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const double rssAfter = memoryMiB("VmRSS:");
    QObject::connect(&store, &ReadingStore::afterPost, &chart, &CapacityChart::rebuild);
    timer.restart();
    for (int unit = 1; unit <= 16; ++unit)
        store.append(
            {QString::number(unit), "49871", "Normal", "Normal", "87", "85", QDateTime::currentDateTime()});
    chart.labels();
    QApplication::processEvents();
    const double appendMs = timer.nsecsElapsed() / 1e6;
    // The same append on the store alone: what the commits cost.
    DatabaseReadingStore bare(session);
    bare.open();
    timer.restart();
    for (int unit = 1; unit <= 16; ++unit)
        bare.append(
            {QString::number(unit), "49871", "Normal", "Normal", "87", "85", QDateTime::currentDateTime()});
    const double bareMs = timer.nsecsElapsed() / 1e6;
    std::printf("%-10s without grid and chart the 16 appends (each committed) take %.1f ms\n",
                qPrintable(name), bareMs);
    std::printf("%-10s %d rows (after the append): open and show %.0f ms, +%.1f MiB resident, append a "
                "16-unit reply with the chart %.1f ms\n",
                qPrintable(name), store.rowCount(), openMs, rssAfter - rssBefore, appendMs);
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // One kind per process, so the resident memory of one does not hide the other's.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty() || only == "sqlite") {
        DatabaseSession sqlite(dir.path());
        sqlite.LogonDatabase = "sqlite:bench.db";
        sqlite.connect();
        run("SQLite", sqlite, "sqlite");
    }
    if (only == "sqlite")
        return 0;
    if (!qEnvironmentVariable("QVL_TEST_PG_PORT").isEmpty()) {
        DatabaseSession pg(dir.path());
        pg.LogonDatabase =
            QString("postgresql://%1:%2/%3")
                .arg(qEnvironmentVariable("QVL_TEST_PG_HOST"), qEnvironmentVariable("QVL_TEST_PG_PORT"),
                     qEnvironmentVariable("QVL_TEST_PG_DB"));
        pg.LogonUsername = qEnvironmentVariable("QVL_TEST_PG_USER");
        pg.LogonPassword = qEnvironmentVariable("QVL_TEST_PG_PASSWORD");
        pg.connect();
        run("PostgreSQL", pg, "postgresql");
    } else {
        std::printf("PostgreSQL: skipped (run through scripts/bench.sh to start a server)\n");
    }
    return 0;
}
