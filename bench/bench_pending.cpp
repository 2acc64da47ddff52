// Readings that waited for the database (VAVAVURIR.PENDING) stored once it is
// back: a file of N replies of 16 readings, the store opened on an event loop
// that a 1-ms timer keeps busy. Reports the time until every reading is stored
// and the longest stall of the event loop meanwhile (the window's answer time).
// SQLite, or PostgreSQL when QVL_TEST_PG_* point at a server.
// Usage: bench_pending sqlite|postgresql [replies]
#include "ground/LocalTimeZone.h"
#include "BenchSupport.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/PendingReadings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// Each reply becomes one encoded line in the file the store reads its waiting readings from.
// Returns the size in bytes, or 0 when the file cannot be opened. The file closes on return, so it
// is complete before a store is made.
qint64 writeWaiting(const QString& programDir, int replies)
{
    QFile file(programDir + "/" + PendingReadings::FileName);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    const QDateTime start(QDate(2025, 3, 16), QTime(0, 0));
    for (int i = 0; i < replies; ++i) {
        PendingReadings::Reply reply;
        // Replies lie 5 s apart and the units of a reply 1 ms apart, so no two readings share a
        // time: reply 2, unit 3 gets 00:00:10.003.
        const QDateTime created = start.addSecs(qint64(i) * 5);
        for (int unit = 1; unit <= 16; ++unit)
            reply.append({QString::number(unit), QString::number(49700 + (i + unit) % 300), "Normal",
                          "Normal", QString::number(60 + (i + unit) % 40),
                          QString::number(58 + (i + unit) % 40), created.addMSecs(unit)});
        file.write(PendingReadings::encode(reply) + '\n');
    }
    return file.size();
}

// The order matters: the table is made empty and the file written before the store exists, so that
// opening the store finds the whole backlog and the row count at the end holds nothing from an
// earlier run.
void run(const QString& name, DatabaseSession& session, const QString& kind, int replies)
{
    {
        QSqlQuery q(session.database());
        // CASCADE also drops whatever depends on the table in PostgreSQL; SQLite's DROP TABLE has
        // no such word.
        q.exec(kind == "sqlite" ? "DROP TABLE IF EXISTS VAVAVURIR"
                                : "DROP TABLE IF EXISTS VAVAVURIR CASCADE");
        for (const QString& statement : DatabaseReadingStore::tableStatements(kind)) {
            if (!q.exec(statement)) {
                std::printf("%s: cannot make the table: %s\n", qPrintable(name),
                            qPrintable(q.lastError().text()));
                return;
            }
        }
    }
    const qint64 bytes = writeWaiting(session.programDir(), replies);
    DatabaseReadingStore store(session);
    QElapsedTimer total;
    QElapsedTimer sinceTick;
    qint64 longestNs = 0;
    int ticks = 0;
    bool opened = false;
    QTimer tick;
    tick.setInterval(1);
    // Each tick measures the gap since the one before. Work that holds the loop for 30 ms delays
    // the next tick, so the gap shows about 30 ms; the timer's own 1 ms is part of it.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
        ++ticks;
        // The flag keeps a tick from ending the run before open() has returned, when a store that
        // has not begun would look like one that has finished.
        if (opened && !store.storingWaiting())
            QCoreApplication::quit();
    });
    // Runs as the first work inside exec(), since a quit() before the loop runs would have no
    // effect. Both clocks start ahead of open(), so its own time counts in the total and, through
    // the first tick, in the longest stall.
    QTimer::singleShot(0, [&] {
        total.start();
        sinceTick.start();
        tick.start();
        store.open();
        opened = true;
    });
    const double cpuBefore = cpuSeconds();
    QCoreApplication::exec();
    const double seconds = total.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    QSqlQuery count(session.database());
    count.exec("SELECT COUNT(*) FROM VAVAVURIR");
    count.next();
    std::printf("%-10s %6d waiting replies (%d readings, %.1f MB): stored in %.2f s (CPU %.2f s), "
                "longest event-loop stall %.1f ms over %d turns; %d rows in the table, %d still waiting\n",
                qPrintable(name), replies, replies * 16, bytes / 1e6, seconds, cpu, longestNs / 1e6, ticks,
                count.value(0).toInt(), store.waitingReadings());
    std::fflush(stdout);
    const QString at = QString("%1 %2 waiting replies: ").arg(name).arg(replies);
    // The allowed time grows with the backlog: 10,000 replies may take 5 s, 2,000 replies 1 s.
    const double goal = 5.0 * replies / 10000;
    // Speed alone does not pass: readings still waiting at the end fail the figure, however soon
    // the loop ended.
    reportFigure(at + "stored in", QString("%1 s").arg(seconds, 0, 'f', 2), QString("<= %1 s").arg(goal),
                 seconds <= goal && store.waitingReadings() == 0);
    reportFigure(at + "longest event-loop stall", QString("%1 ms").arg(longestNs / 1e6, 0, 'f', 1),
                 "<= 50 ms", longestNs / 1e6 <= 50);
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    // The sessions live in the inner blocks below, so they are gone before this folder and the
    // database file in it are removed.
    QTemporaryDir dir;
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int replies = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    // Any kind but "sqlite" takes the server's way, and without QVL_TEST_PG_PORT that only prints
    // the skip line and still exits with 0.
    if (kind == "sqlite") {
        DatabaseSession sqlite(dir.path());
        sqlite.LogonDatabase = "sqlite:bench.db";
        sqlite.connect();
        run("SQLite", sqlite, "sqlite", replies);
    } else if (!qEnvironmentVariable("QVL_TEST_PG_PORT").isEmpty()) {
        DatabaseSession pg(dir.path());
        pg.LogonDatabase =
            QString("postgresql://%1:%2/%3")
                .arg(qEnvironmentVariable("QVL_TEST_PG_HOST"), qEnvironmentVariable("QVL_TEST_PG_PORT"),
                     qEnvironmentVariable("QVL_TEST_PG_DB"));
        pg.LogonUsername = qEnvironmentVariable("QVL_TEST_PG_USER");
        pg.LogonPassword = qEnvironmentVariable("QVL_TEST_PG_PASSWORD");
        pg.connect();
        run("PostgreSQL", pg, "postgresql", replies);
    } else {
        std::printf("PostgreSQL: skipped (run through scripts/bench.sh to start a server)\n");
    }
    return 0;
}
