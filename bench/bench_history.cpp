// History of 1,000,000 readings (16 units polled every 5 s, about 3.6 days)
// on SQLite and PostgreSQL (when QVL_TEST_PG_* point at a server): time of
// the reduced query per range (and the CPU time it takes in this process; the
// server's own is not counted), and of the page "History" querying and drawing
// everything at a plot width of about 1000 pixels. Each figure is the median
// of five runs.
#include "BenchSupport.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "ground/Environment.h"
#include "ground/LocalTimeZone.h"
#include "ui/replies/HistoryPage.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {
// Divides evenly by the units into 62500 polls, so the last poll is complete too.
constexpr int Readings = 1000000;
constexpr int Units = 16;
constexpr int PollSeconds = 5;

// Keeps the page's time at the moment the made-up readings end. With the real clock its ranges
// would move on while the bench runs.
class FixedClock : public SystemEnvironment
{
public:
    explicit FixedClock(const QDateTime& now) : m_now(now) {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Filled by the database itself; row-by-row inserts would take longer than the queries by far.
bool fill(QSqlDatabase db, const QString& kind, const QDateTime& first)
{
    QSqlQuery q(db);
    // SQLite knows no CASCADE; on PostgreSQL it also drops what depends on the table.
    q.exec(kind == "sqlite" ? "DROP TABLE IF EXISTS VAVAVURIR" : "DROP TABLE IF EXISTS VAVAVURIR CASCADE");
    // Only the first statement is run, so the time for the index is not part of the fill but shows
    // in run's first query.
    if (!q.exec(DatabaseReadingStore::tableStatements(kind).first()))
        return false;
    // Whole-number division makes i / 16 the poll and i % 16 the unit's place in it. For i = 35
    // that is poll 2 and place 3: unit '4', COULOMB 20 + (2 + 21) % 80 = 43. Every 997th row has
    // '-' instead, so the queries meet values that are not numbers.
    const QString values = QString("CAST(1 + i %% %1 AS VARCHAR(41)), '49871', 'Normal', 'Normal', "
                                   "CASE WHEN i %% 997 = 0 THEN '-' ELSE CAST(20 + (i / %1 + (i %% %1) * 7) "
                                   "%% 80 AS VARCHAR(41)) END, '80'")
                               .arg(Units);
    const QString insert =
        "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH) ";
    QString sql;
    // Both forms count i from 0 to Readings - 1 and give the 16 rows of a poll one time: i = 0 to
    // 15 fall on `first`, i = 16 to 31 five seconds later. SQLite reckons in days, hence the
    // division by 86400.0, whose decimal point keeps it from rounding down to 0.
    if (kind == "sqlite")
        sql =
            insert +
            QString("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    "SELECT strftime('%Y-%m-%dT%H:%M:%f', julianday(?) + (i / %2) * %3 / 86400.0), %4 FROM n")
                .arg(Readings - 1)
                .arg(Units)
                .arg(PollSeconds)
                .arg(values);
    else
        sql = insert + QString("SELECT CAST(? AS TIMESTAMP) + (i / %2) * INTERVAL '%3 seconds', %4 "
                               "FROM generate_series(0, %1) AS i")
                           .arg(Readings - 1)
                           .arg(Units)
                           .arg(PollSeconds)
                           .arg(values);
    // The doubled signs kept SQL's modulo out of the way of arg(); the single ones of the strftime
    // format stay as they are.
    sql.replace("%%", "%");
    q.prepare(sql);
    q.addBindValue(first.toString("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (!q.exec()) {
        std::printf("fill: %s\n", qPrintable(q.lastError().text()));
        return false;
    }
    // Statistics for the planner, which would otherwise know nothing yet of the rows just written.
    if (kind == "postgresql")
        q.exec("ANALYZE VAVAVURIR");
    return true;
}

// CPU seconds the server process of this connection has used (PostgreSQL).
double serverCpuSeconds(QSqlDatabase db)
{
    QSqlQuery q(db);
    // Asked on the connection that runs the queries, so it names the backend doing their work.
    // SQLite works inside this process, where cpuSeconds() already counts it, so 0 is added.
    if (db.driverName() != "QPSQL" || !q.exec("SELECT pg_backend_pid()") || !q.next())
        return 0;
    QFile stat(QString("/proc/%1/stat").arg(q.value(0).toInt()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The text behind the last ')' begins with a space, so item 0 is empty and item 1 is field 3.
    // Item 12 is therefore field 14 and item 13 field 15.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    // After the name: state is field 3, utime and stime fields 14 and 15.
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) / sysconf(_SC_CLK_TCK);
}

// Runs the action five times, and callers divide their CPU time by the same 5. The middle value
// ignores a slow outlier: 40, 12, 11, 13 and 12 ms give 12.
double medianMs(const std::function<void()>& action)
{
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        action();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

void run(const QString& name, DatabaseSession& session, const QString& kind)
{
    // Taken once and used for the fill, the queries and the page, so every range ends where the
    // data ends.
    const QDateTime now = QDateTime::currentDateTime();
    // 62500 polls have 62499 steps between them, so the first lies 312495 s back and the last
    // falls exactly on `now`.
    const QDateTime first = now.addSecs(-qint64(Readings / Units - 1) * PollSeconds);
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(session.database(), kind, first)) {
        std::printf("%s: could not fill the table\n", qPrintable(name));
        return;
    }
    std::printf("%-10s %d readings written in %.1f s\n", qPrintable(name), Readings,
                fillTimer.elapsed() / 1e3);
    DatabaseHistory history(session);
    history.setStack(QString()); // as the viewer reads it: one stack, here the rows' empty one
    QElapsedTimer indexTimer;
    indexTimer.start();
    history.query(HistoryRange::LastHour, now, 1000); // a table without the index gets it now
    std::printf("%-10s first query, making the index on (STACK, UNIT, CREATED): %.1f s\n", qPrintable(name),
                indexTimer.elapsed() / 1e3);
    const std::pair<const char*, HistoryRange> ranges[] = {{"last hour", HistoryRange::LastHour},
                                                           {"last day", HistoryRange::LastDay},
                                                           {"last week", HistoryRange::LastWeek},
                                                           {"all", HistoryRange::All}};
    for (const auto& [label, range] : ranges) {
        int points = 0;
        const double cpuBefore = cpuSeconds() + serverCpuSeconds(session.database());
        // `points` is set back in each run, so it holds the count of one query, not of five.
        // `range` is copied in by name because C++17 lambdas cannot capture a structured binding
        // itself.
        const double ms = medianMs([&, range = range] {
            points = 0;
            for (const UnitHistory& unit : history.query(range, now, 1000).units)
                points += unit.points.size();
        });
        // A mean over the five runs, unlike the median beside it, so one slow run does show here.
        const double cpuMs = (cpuSeconds() + serverCpuSeconds(session.database()) - cpuBefore) * 1000 / 5;
        std::printf(
            "%-10s query %-9s 1000 columns: %7.1f ms, %d points (CPU per query, server included: %.0f ms)\n",
            qPrintable(name), label, ms, points, cpuMs);
    }

    FixedClock clock(now);
    HistoryPage page([&history] { return &history; }, clock);
    page.resize(1100, 600);
    page.show();
    // Lets the page be laid out before anything is timed, since the width of the plot decides how
    // many columns are queried.
    QApplication::processEvents();
    // Found by the value of the range, so the order of the entries in the box does not matter.
    page.rangeBox()->setCurrentIndex(page.rangeBox()->findData(int(HistoryRange::All)));
    const double cpuBefore = cpuSeconds() + serverCpuSeconds(session.database());
    const double drawMs = medianMs([&] {
        // The refresh alone would leave the painting for later; grabbing the view makes it happen
        // within the measured time.
        page.refresh();
        page.plotView()->grab(); // paints the chart
    });
    const double cpuMs = (cpuSeconds() + serverCpuSeconds(session.database()) - cpuBefore) * 1000 / 5;
    // The same painting without a new query: 120 ms above and 40 ms here leave about 80 ms for the
    // query.
    const double paintMs = medianMs([&] { page.plotView()->grab(); });
    std::printf("%-10s page History, all, %d columns: query and draw %.1f ms (CPU %.0f ms), of which "
                "drawing %.1f ms\n",
                qPrintable(name), page.plotColumns(), drawMs, cpuMs, paintMs);
    reportFigure(name + ": page History, all, query and draw", QString("%1 ms").arg(drawMs, 0, 'f', 1),
                 "<= 300 ms", drawMs <= 300);
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    // Must come before the QApplication, which picks its platform when it is made; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // One kind per process when named, so the figures of one do not disturb the other's.
    const QStringList kinds =
        argc > 1 ? QStringList{QString::fromLocal8Bit(argv[1])} : QStringList{"sqlite", "postgresql"};
    for (const QString& kind : kinds) {
        // Lives for one round of the loop, so the session of one database is gone before the next
        // is measured.
        DatabaseSession session(dir.path());
        if (kind == "sqlite") {
            session.LogonDatabase = "sqlite:bench.db";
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
        run(kind == "sqlite" ? "SQLite" : "PostgreSQL", session, kind);
    }
    return 0;
}
