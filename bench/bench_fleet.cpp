// bench_fleet: a fleet of stacks on one PostgreSQL server and one broker.
// STACKS simulated stacks of 16 modules (default 100), each with a logger of
// its own polling every 5 s and sweeping its cells every minute, all writing
// into one PostgreSQL server and publishing to one mosquitto on this machine
// for MINUTES (default 10). Prints whether every reading read was stored once
// under its own stack, each logger's CPU and memory, the server's CPU and the
// rows it took a second, and how many the server takes at most (pgbench with
// the loggers' statements). Then fills the table to READINGS readings of the
// same stacks (default 10 million) and times one stack's grid page, sorts,
// filter list and history in it, as the viewer reads them.
//
// Usage: bench_fleet [MINUTES [STACKS [READINGS]]]; MINUTES 0: the big table alone.
// Needs the PostgreSQL test server (source scripts/postgres-test-server.sh;
// start_test_postgres) and mosquitto; raises the server's max_connections.

#include "BenchSupport.h"
#include "LoggerProcess.h"
#include "MosquittoBroker.h"
#include "SimulatorProcess.h"
#include "TestPostgres.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "ground/AppError.h"
#include "ground/LocalTimeZone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {
// Goes to keepLoggerCredentials for each logger and, in main, into QVL_CIPHER_PASSPHRASE; both
// uses must keep the same phrase.
const QString PassPhrase = QStringLiteral("fleet pass phrase");
// Sizes the simulated stacks, the made-up rows and the expected rate alike: 100 stacks * 16
// modules / 5 s is 320 readings a second.
constexpr int Modules = 16;
constexpr int IntervalS = 5;
// The loggers' two goals are held against the worst logger of the fleet, not the mean. 0.2 % of a
// core is 1.2 s of CPU time in a run of ten minutes.
constexpr double GoalLoggerCorePercent = 0.2;
constexpr double GoalLoggerMiB = 30;
constexpr double GoalReadMs = 300;

void say(const QString& text)
{
    // Flushed line by line, so progress shows at once even when the output goes to a pipe or a
    // file.
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Pads to three digits, 7 giving FLEET-007. The SQL in readOneStack builds the same names with
// LPAD, so the two must change together, and main keeps the stacks at 999 or fewer so that three
// digits suffice.
QString stackName(int i)
{
    return QStringLiteral("FLEET-%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A connection of the bench's own to the test server.
class Server
{
public:
    // Replaces a session left from before, so it serves the first logon and the one after the
    // restart. A logon that throws AppError is printed and not passed on; callers learn of it from
    // the session not being connected.
    bool open()
    {
        m_session.reset();
        m_session.emplace(QDir::tempPath(), QStringLiteral("fleet-bench"));
        try {
            TestPostgres::logOn(*m_session);
        } catch (const AppError& error) {
            say(error.text());
        }
        return m_session->connected();
    }
    void close() { m_session.reset(); }
    // This and db() dereference the optional, so they may be used only between a call of open()
    // and the next close().
    DatabaseSession& session() { return *m_session; }
    QSqlDatabase db() { return m_session->database(); }
    bool exec(const QString& sql)
    {
        QSqlQuery q(db());
        if (q.exec(sql))
            return true;
        // Only the start of the statement is printed, since the generated INSERTs are long.
        say(QStringLiteral("%1: %2").arg(sql.left(80), q.lastError().text()));
        return false;
    }
    // Gives every value as text. A failed statement and one without rows both return an empty
    // list; only the printed message tells them apart.
    QList<QStringList> rows(const QString& sql)
    {
        QSqlQuery q(db());
        QList<QStringList> result;
        if (!q.exec(sql)) {
            say(QStringLiteral("%1: %2").arg(sql.left(80), q.lastError().text()));
            return result;
        }
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            result << row;
        }
        return result;
    }
    // The first column of the first row. The defaults of value(0) make an empty or failed result
    // 0, so a count that could not be read looks like an empty table.
    qint64 number(const QString& sql) { return rows(sql).value(0).value(0).toLongLong(); }

private:
    std::optional<DatabaseSession> m_session;
};

// The server's processes: the postmaster and everything it started.
QList<qint64> serverProcesses()
{
    QFile pidFile(qEnvironmentVariable("QVL_TEST_PG_DATA") + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return {};
    // The first line of postmaster.pid holds the process id of the postmaster.
    const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
    QList<qint64> pids{postmaster};
    // Directories with a number for a name are processes; the other entries of /proc are passed
    // over.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open, and is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The process name stands in parentheses and may hold spaces, so the split starts behind
        // the last one. "812 (postgres) S 790 ..." leaves "S", "790", ..., and value(1) is the
        // parent. The postmaster forks its backends itself, so looking at direct children is
        // enough.
        if (text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == postmaster)
            pids << pid;
    }
    return pids;
}

// Sums the CPU ticks of the processes. A negative count is taken as 0, so it cannot lower the sum
// of the others.
qint64 ticksOf(const QList<qint64>& pids)
{
    qint64 sum = 0;
    for (const qint64 pid : pids)
        sum += std::max<qint64>(0, processCpuTicks(pid));
    return sum;
}

// The server with room for every logger's connection and the bench's own.
bool allowConnections(Server& server, int connections)
{
    // PostgreSQL reads max_connections only when it starts, so a reload would not do. ALTER SYSTEM
    // keeps the value across restarts, which is why main resets it at the end.
    if (!server.exec(QStringLiteral("ALTER SYSTEM SET max_connections = %1").arg(connections)))
        return false;
    // Stopping the server ends every connection, so the bench drops its own first and logs on anew
    // once the server is back.
    server.close();
    return TestPostgres::control(QStringLiteral("stop")) && TestPostgres::control(QStringLiteral("start")) &&
           server.open();
}

struct Logger
{
    // Members are destroyed in reverse order: the logger process first, then its state directory,
    // then the simulator whose device it reads. Keep this order, or a logger could lose its
    // directory or device while it still exists.
    std::unique_ptr<SimulatorProcess> simulator;
    std::unique_ptr<QTemporaryDir> state;
    std::unique_ptr<LoggerProcess> process;
    qint64 ticksAtStart = 0;
    // Stays -1 until the logger has been stopped and its readings counted.
    qint64 read = -1;
};

// How many replies of 16 readings a second the server takes at most, each in
// a transaction of its own as the loggers write them, from `clients` writers.
double serverReplyCeiling(int clients, int seconds)
{
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("reply.sql")));
    script.open(QIODevice::WriteOnly);
    // The stack number is drawn once for a transaction, so all 16 rows of a reply carry the same
    // stack, one of a hundred.
    script.write("\\set s random(0, 99)\nBEGIN;\n");
    // A table of its own like the readings', so the one measured later holds no dead rows.
    for (int unit = 1; unit <= Modules; ++unit)
        script.write(
            QStringLiteral(
                "INSERT INTO VAVAVURIR_CEILING (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, "
                "COULOMB_WH, STACK, UTC_OFFSET) VALUES (LOCALTIMESTAMP, '%1', '49871', 'Normal', "
                "'Normal', '87', '85', 'CEILING-' || :s, 60) RETURNING VAVAVURIR_ID;\n")
                .arg(unit)
                .toUtf8());
    // One commit for 16 rows makes a transaction the same as a reply: 250 transactions a second
    // are 4000 readings a second.
    script.write("COMMIT;\n");
    // Closing writes out what is still buffered, so pgbench finds the whole script.
    script.close();
    QProcess bench;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Handed over in the environment, so pgbench neither asks for it nor shows it on its command
    // line.
    env.insert(QStringLiteral("PGPASSWORD"), TestPostgres::password());
    bench.setProcessEnvironment(env);
    // pgbench is taken from the directory of the server's pg_ctl, so that it comes from the same
    // installation.
    const QString binDir = QFileInfo(qEnvironmentVariable("QVL_TEST_PG_CTL")).absolutePath();
    // -n leaves out the vacuum of pgbench's standard tables, which this script does not use. The
    // writers are spread over at most four threads, and never more threads than writers: 8 clients
    // run on 4 threads, 2 clients on 2.
    bench.start(binDir + QStringLiteral("/pgbench"),
                {QStringLiteral("-n"), QStringLiteral("-h"), qEnvironmentVariable("QVL_TEST_PG_HOST"),
                 QStringLiteral("-p"), qEnvironmentVariable("QVL_TEST_PG_PORT"), QStringLiteral("-U"),
                 TestPostgres::user(), QStringLiteral("-c"), QString::number(clients), QStringLiteral("-j"),
                 QString::number(std::min(clients, 4)), QStringLiteral("-T"), QString::number(seconds),
                 QStringLiteral("-f"), script.fileName(), qEnvironmentVariable("QVL_TEST_PG_DB")});
    // A minute on top of the run leaves time to connect and to finish the last transactions. -1
    // stands for no figure, here and when the output holds no rate.
    if (!bench.waitForFinished((seconds + 60) * 1000))
        return -1;
    const QString out = QString::fromUtf8(bench.readAllStandardOutput());
    // Takes the rate that leaves out the time for connecting, from a line such as "tps = 812.4
    // (without initial connection time)".
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("tps = ([0-9.]+) \\(without initial")).match(out);
    if (!m.hasMatch())
        say(QStringLiteral("pgbench: ") + out + QString::fromUtf8(bench.readAllStandardError()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Every read of the big table is judged by the same goal; exactly 300 ms still meets it.
void reportRead(const QString& what, double ms)
{
    reportFigure(QStringLiteral("one stack of the big table: ") + what,
                 QStringLiteral("%1 ms").arg(ms, 0, 'f', 1), QStringLiteral("<= %1 ms").arg(GoalReadMs),
                 ms <= GoalReadMs);
}

// One stack's reads in a table of `readings` from `stacks` stacks, as the viewer does them.
// The readings made up end `endAgoS` before now (where the fleet's begin).
void readOneStack(Server& server, int stacks, qint64 readings, int endAgoS)
{
    // The fleet's rows count towards the target. With 200000 of them, 10 million wanted and 100
    // stacks, each stack gets 98000 more, which is 6125 polls of 16. A table already larger than
    // the target gets none.
    const qint64 before = server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"));
    const qint64 perStack = std::max<qint64>(0, (readings - before) / stacks);
    const qint64 polls = perStack / Modules;
    QElapsedTimer fill;
    fill.start();
    // Polls every 5 s before the fleet's, every stack's at each, a slice of
    // polls to a statement with a checkpoint after it, so the write-ahead log
    // stays small on a small disk.
    server.exec(QStringLiteral("ALTER SYSTEM SET max_wal_size = '256MB'"));
    // max_wal_size takes effect on a reload, without a restart that would end the bench's
    // connection.
    server.exec(QStringLiteral("SELECT pg_reload_conf()"));
    // For 100 stacks a slice is 500 * 100 * 16 = 800000 rows.
    constexpr qint64 SlicePolls = 500;
    bool filled = true;
    for (qint64 first = 0; filled && first < polls; first += SlicePolls) {
        // Rows are the product of polls, stacks and units. p counts back in time, so p = 0 is the
        // newest poll, endAgoS before now, and p = 3 lies 15 s earlier. u adds its milliseconds,
        // so the units of one poll differ in CREATED. Series include their end, hence the "- 1"
        // for polls and stacks, which both start at 0. The doubled percent signs keep SQL's modulo
        // apart from the place markers of arg() and become single ones at the end.
        filled = server.exec(
            QStringLiteral(
                "INSERT INTO VAVAVURIR (CREATED, UNIT, VOLT, VOLT_STATE, TEMP_STATE, COULOMB, COULOMB_WH, "
                "STACK, UTC_OFFSET) "
                "SELECT LOCALTIMESTAMP - (%6 + p * %2) * INTERVAL '1 second' "
                "+ u * INTERVAL '1 millisecond', CAST(u AS VARCHAR(41)), CAST(48000 + (p + s + u) %% 2000 AS "
                "VARCHAR(41)), CASE WHEN (p + u) %% 500 = 0 THEN 'Low' ELSE 'Normal' END, 'Normal', "
                "CAST(20 + (p / 40 + u * 3 + s) %% 80 AS VARCHAR(41)), CAST(20 + (p / 40 + u) %% 80 AS "
                "VARCHAR(41)), 'FLEET-' || LPAD(CAST(s AS TEXT), 3, '0'), 60 "
                "FROM generate_series(%5, %1 - 1) p, generate_series(0, %3 - 1) s, generate_series(1, %4) u")
                .arg(std::min(polls, first + SlicePolls))
                .arg(IntervalS)
                .arg(stacks)
                .arg(Modules)
                .arg(first)
                .arg(endAgoS)
                .replace(QLatin1String("%%"), QLatin1String("%")));
        server.exec(QStringLiteral("CHECKPOINT"));
    }
    // Taken back before the check of `filled` below, so the setting does not outlast a fill that
    // failed.
    server.exec(QStringLiteral("ALTER SYSTEM RESET max_wal_size"));
    server.exec(QStringLiteral("SELECT pg_reload_conf()"));
    // Gives the planner statistics that include the rows just loaded; without them it could choose
    // its plans for the smaller table.
    server.exec(QStringLiteral("ANALYZE VAVAVURIR"));
    const qint64 total = server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"));
    say(QStringLiteral("table filled to %1 readings of %2 stacks in %3 s")
            .arg(total)
            .arg(stacks)
            .arg(fill.elapsed() / 1000));
    // Times from a table filled only in part would not be comparable, so none are reported.
    if (!filled)
        return;
    // One percent of slack, because the divisions above round down: a stack can miss up to 15
    // readings of a last poll.
    reportFigure(QStringLiteral("readings in the big table"), QString::number(total),
                 QString::number(readings), total >= readings * 99 / 100);
    // The size takes in the indexes as well. Bytes a reading are whole numbers, and the divisor is
    // at least 1 so that an empty table does not divide by zero.
    reportFigure(
        QStringLiteral("size of the big table with its indexes"),
        QStringLiteral("%1 GiB, %2 bytes a reading")
            .arg(double(server.number(QStringLiteral("SELECT pg_total_relation_size('vavavurir')"))) /
                     (1024.0 * 1048576.0),
                 0, 'f', 2)
            .arg(server.number(QStringLiteral("SELECT pg_total_relation_size('vavavurir')")) /
                 std::max<qint64>(1, total)));

    // A stack from the middle of the names: FLEET-050 of 100, and FLEET-000 when there is only
    // one.
    const QString stack = stackName(stacks / 2);
    DatabaseReadingStore store(server.session());
    store.setStack(stack);
    QElapsedTimer timer;
    timer.start();
    // Reported on its own without a goal, since it carries work done once in a run. The store is
    // then closed and opened again, and that second open is the one judged.
    store.open();
    reportFigure(QStringLiteral("one stack of the big table: first open of the run (the tables looked at)"),
                 QStringLiteral("%1 ms").arg(msSince(timer), 0, 'f', 1));
    store.close();
    timer.restart();
    store.open();
    reportRead(QStringLiteral("grid's first page, newest first"), msSince(timer));
    timer.restart();
    store.fetchMore();
    reportRead(QStringLiteral("grid's next page"), msSince(timer));
    // Each time covers closing, setting the order and opening again. Created comes last, so the
    // filter below is timed with the newest readings first, as in the first page.
    for (const ReadingColumn column :
         {ReadingColumn::VoltState, ReadingColumn::Coulomb, ReadingColumn::Created}) {
        timer.restart();
        store.close();
        store.setOrder({column, ReadingOrder::Direction::Descending});
        store.open();
        reportRead(QStringLiteral("grid sorted by ") + ReadingSchema::sqlName(column), msSince(timer));
    }
    timer.restart();
    const QList<FilterValue> units =
        store.distinctValues(ReadingColumn::Unit, DatabaseReadingStore::FilterValueLimit);
    reportRead(QStringLiteral("filter list of the units (%1)").arg(units.size()), msSince(timer));
    timer.restart();
    // Nothing is opened after this call, so its own duration is what is reported. The fill writes
    // the units as text from '1' to '16', so '7' has rows.
    store.setFilters({{ReadingColumn::Unit, QStringLiteral("7")}});
    reportRead(QStringLiteral("grid filtered to one unit"), msSince(timer));
    store.close();

    DatabaseHistory history(server.session());
    history.setStack(stack);
    // The number of columns the history is asked for, like a plot about 1000 pixels wide.
    constexpr int Columns = 1000;
    for (const auto& [name, range] :
         {std::pair{"the last hour", HistoryRange::LastHour},
          std::pair{"the last day", HistoryRange::LastDay}, std::pair{"everything", HistoryRange::All}}) {
        timer.restart();
        const HistoryResult result = history.query(range, QDateTime::currentDateTime(), Columns);
        reportRead(
            QStringLiteral("history of %1 (%2 units)").arg(QLatin1String(name)).arg(result.units.size()),
            msSince(timer));
    }
    // Another stack's rows stay out of it.
    history.setStack(QStringLiteral("no-such-stack"));
    // Both the number of units and isEmpty() are looked at, the first for the text and the second
    // for the verdict.
    reportFigure(QStringLiteral("history of a stack without readings"),
                 QStringLiteral("%1 units")
                     .arg(history.query(HistoryRange::All, QDateTime::currentDateTime(), 100).units.size()),
                 QStringLiteral("0 units"),
                 history.query(HistoryRange::All, QDateTime::currentDateTime(), 100).isEmpty());
}
// The fleet on the server and a broker of its own for `minutes`; false when it cannot be started.
bool runFleet(Server& server, int stacks, int minutes)
{
    // Clock ticks a second, which turn the CPU ticks of processes into seconds.
    const double tick = double(sysconf(_SC_CLK_TCK));
    // Declared before the fleet, so it is destroyed after it and outlives the loggers publishing
    // to it.
    MosquittoBroker broker;
    if (!broker.start()) {
        say(QStringLiteral("mosquitto does not start"));
        return false;
    }

    // The fleet: a simulated stack and its logger each, all at once.
    std::vector<Logger> fleet(stacks);
    for (int i = 0; i < stacks; ++i) {
        Logger& l = fleet[i];
        // The simulated stack gets its name as barcode, and the counts below look for that name in
        // STACK. The seed differs from stack to stack but is the same in every run.
        l.simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("--units"), QString::number(Modules), QStringLiteral("--barcode"),
                        stackName(i), QStringLiteral("--seed"), QString::number(i + 1)});
        l.state = std::make_unique<QTemporaryDir>();
        // The credentials have to be in the state directory before the logger is created with it.
        TestPostgres::keepLoggerCredentials(l.state->path(), PassPhrase);
        l.process = std::make_unique<LoggerProcess>(
            QStringList{QStringLiteral("--port"), l.simulator->devicePath(), QStringLiteral("--interval"),
                        QString::number(IntervalS), QStringLiteral("--cell-interval"), QStringLiteral("1"),
                        QStringLiteral("--state-dir"), l.state->path(), QStringLiteral("--database"),
                        TestPostgres::databaseValue(), QStringLiteral("--mqtt"), broker.url()});
    }
    int ready = 0;
    // The waits follow one another, but all processes exist by now, so the later loggers get ready
    // during the waits for the first. One that fails to does not stop the run; it only lowers the
    // count reported below.
    for (Logger& l : fleet) {
        if (l.process->waitForLine(QStringLiteral("stored under the stack"), 0, 60000) >= 0 &&
            l.process->waitForLine(QStringLiteral("logged on"), 0, 60000) >= 0)
            ++ready;
    }
    say(QStringLiteral("%1 of %2 loggers logged on and named their stack").arg(ready).arg(stacks));
    // Past the start: what is measured is the steady polling.
    QTest::qWait(15000);

    // Listed once the loggers have had time to log on, so the backends serving them are included.
    // The same list is used after the window; a process the server starts in between is not
    // counted.
    const QList<qint64> serverPids = serverProcesses();
    const qint64 serverTicksBefore = ticksOf(serverPids);
    const qint64 brokerTicksBefore = ticksOf({broker.pid()});
    for (Logger& l : fleet)
        l.ticksAtStart = processCpuTicks(l.process->pid());
    const qint64 rowsBefore = server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"));
    QElapsedTimer window;
    window.start();
    for (int m = 0; m < minutes; ++m) {
        QTest::qWait(60000);
        say(QStringLiteral("minute %1 of %2: %3 readings stored")
                .arg(m + 1)
                .arg(minutes)
                .arg(server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"))));
    }
    // The measured time, not minutes * 60, because the waits and the counts between them take
    // somewhat longer.
    const double seconds = double(window.elapsed()) / 1000.0;
    const qint64 rowsAfter = server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR"));
    // Ticks to seconds, then to a share of the window: 6000 ticks at 100 a second are 60 s, and
    // over 600 s that is 10 % of one core. Several busy processes together can pass 100 %.
    const double serverCore = double(ticksOf(serverPids) - serverTicksBefore) / tick / seconds * 100.0;
    const double brokerCore = double(ticksOf({broker.pid()}) - brokerTicksBefore) / tick / seconds * 100.0;
    double worstCore = 0;
    double sumCore = 0;
    double worstMiB = 0;
    double sumMiB = 0;
    for (Logger& l : fleet) {
        const double core =
            double(processCpuTicks(l.process->pid()) - l.ticksAtStart) / tick / seconds * 100.0;
        // VmHWM is the highest resident memory since the process began, so the start counts too.
        // It must be read while the logger still runs, as its /proc entry goes with it.
        const double mib = double(processMemoryKiB(l.process->pid(), "VmHWM:")) / 1024.0;
        worstCore = std::max(worstCore, core);
        sumCore += core;
        worstMiB = std::max(worstMiB, mib);
        sumMiB += mib;
    }

    // Every logger ends as systemd ends it and says what it read.
    qint64 readTotal = 0;
    qint64 waitingTotal = 0;
    for (Logger& l : fleet) {
        qint64 waiting = 0;
        l.read = l.process->stopAndCountReadings(&waiting);
        // A count of -1 must not take away from the total of the others.
        readTotal += std::max<qint64>(0, l.read);
        waitingTotal += waiting;
    }
    int storedAsRead = 0;
    QStringList unlike;
    // Asked only after every logger has been stopped, so no more rows arrive from them during the
    // comparison.
    const QList<QStringList> perStack =
        server.rows(QStringLiteral("SELECT STACK, COUNT(*) FROM VAVAVURIR GROUP BY STACK ORDER BY STACK"));
    for (int i = 0; i < stacks; ++i) {
        const QString name = stackName(i);
        qint64 stored = 0;
        for (const QStringList& row : perStack) {
            if (row.value(0) == name)
                stored = row.value(1).toLongLong();
        }
        // A logger that read nothing does not pass, although 0 stored would equal 0 read. Ten
        // minutes of polling alone make 120 * 16 = 1920 readings, and a single missing row puts
        // the stack on the list, which names five at most.
        if (fleet[i].read > 0 && stored == fleet[i].read)
            ++storedAsRead;
        else if (unlike.size() < 5)
            unlike << QStringLiteral("%1 read %2, stored %3").arg(name).arg(fleet[i].read).arg(stored);
    }
    // Counts the combinations of stack, unit and time that occur more than once, not the surplus
    // rows: a reading stored three times counts as one.
    const qint64 twice = server.number(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM VAVAVURIR GROUP "
                                                      "BY STACK, UNIT, CREATED HAVING COUNT(*) > 1) T"));
    // Stacks in the table beyond those of the fleet: 101 names for 100 loggers leave one stranger.
    const qint64 strangers = perStack.size() - stacks;
    const qint64 cells = server.number(QStringLiteral("SELECT COUNT(*) FROM VAVAVURIR_CELLS"));

    reportFigure(QStringLiteral("loggers that logged on and named their stack"), QString::number(ready),
                 QString::number(stacks), ready == stacks);
    reportFigure(
        QStringLiteral("stacks whose every reading read is stored, under their own stack"),
        QStringLiteral("%1 (%2 readings read, %3 waiting)%4")
            .arg(storedAsRead)
            .arg(readTotal)
            .arg(waitingTotal)
            .arg(unlike.isEmpty() ? QString() : QStringLiteral("; ") + unlike.join(QStringLiteral(", "))),
        QString::number(stacks), storedAsRead == stacks && waitingTotal == 0);
    reportFigure(QStringLiteral("readings stored twice, or under a stack no logger had"),
                 QStringLiteral("%1 twice, %2 strangers").arg(twice).arg(strangers), QStringLiteral("none"),
                 twice == 0 && strangers == 0);
    reportFigure(QStringLiteral("cell rows stored meanwhile"), QString::number(cells));
    reportFigure(
        QStringLiteral("CPU of each logger, worst (mean)"),
        QStringLiteral("%1 % of a core (%2 %)").arg(worstCore, 0, 'f', 3).arg(sumCore / stacks, 0, 'f', 3),
        QStringLiteral("< %1 %").arg(GoalLoggerCorePercent), worstCore < GoalLoggerCorePercent);
    reportFigure(QStringLiteral("peak memory of each logger, worst (mean)"),
                 QStringLiteral("%1 MiB (%2 MiB)").arg(worstMiB, 0, 'f', 1).arg(sumMiB / stacks, 0, 'f', 1),
                 QStringLiteral("< %1 MiB").arg(GoalLoggerMiB), worstMiB < GoalLoggerMiB);
    // Only rows added within the window count, not those from the start. For 100 stacks 320 a
    // second are expected, and 304, or 95 %, are enough, since polls at the edges may fall
    // outside.
    const double rowsPerSecond = double(rowsAfter - rowsBefore) / seconds;
    reportFigure(QStringLiteral("readings the server took a second"), QString::number(rowsPerSecond, 'f', 1),
                 QStringLiteral("%1").arg(double(stacks) * Modules / IntervalS, 0, 'f', 0),
                 rowsPerSecond >= 0.95 * stacks * Modules / IntervalS);
    reportFigure(QStringLiteral("CPU of the PostgreSQL server"),
                 QStringLiteral("%1 % of a core").arg(serverCore, 0, 'f', 2));
    reportFigure(QStringLiteral("CPU of mosquitto"),
                 QStringLiteral("%1 % of a core").arg(brokerCore, 0, 'f', 2));

    // What the server takes at most, written as the loggers write.
    const int clients = std::max(4, QThread::idealThreadCount() / 2);
    // INCLUDING ALL copies the indexes and defaults too, so an insert costs the server the same
    // upkeep as one into the real table.
    server.exec(QStringLiteral("CREATE TABLE VAVAVURIR_CEILING (LIKE VAVAVURIR INCLUDING ALL)"));
    // The loggers have been stopped by now, so pgbench does not share the server with them.
    const double replies = serverReplyCeiling(clients, 30);
    server.exec(QStringLiteral("DROP TABLE VAVAVURIR_CEILING"));
    // 1000 replies a second are 16000 readings, 50 times a fleet that writes 320. The divisor is
    // at least 1, in case no rows were stored in the window.
    reportFigure(QStringLiteral("replies of 16 readings the server takes at most (%1 writers)").arg(clients),
                 QStringLiteral("%1 a second, %2 readings a second, %3 times this fleet")
                     .arg(replies, 0, 'f', 0)
                     .arg(replies * Modules, 0, 'f', 0)
                     .arg(replies * Modules / std::max(1.0, rowsPerSecond), 0, 'f', 1));

    return true;
}
} // namespace

int main(int argc, char** argv)
{
    readLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    // atoi makes 0 of text that is no number, which here means the big table alone; for the stacks
    // the clamp turns it into 1.
    const int minutes = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10;
    const int stacks = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 999) : 100;
    const qint64 readings = argc > 3 ? std::max<qint64>(0, std::atoll(argv[3])) : 10000000;
    if (!TestPostgres::available() || !MosquittoBroker::installed()) {
        say(QStringLiteral("bench_fleet needs the PostgreSQL test server and mosquitto"));
        return 1;
    }
    // Set before runFleet starts the loggers, because a child process gets its environment when it
    // starts.
    qputenv("QVL_CIPHER_PASSPHRASE", PassPhrase.toUtf8());
    Server server;
    // The order matters: the setting needs a connection, and the table is reset on the restarted
    // server. The 50 connections beyond the loggers' leave room for the bench and the pgbench
    // writers.
    if (!server.open() || !allowConnections(server, stacks + 50) || !TestPostgres::resetTable()) {
        say(QStringLiteral("the test server cannot be prepared"));
        return 1;
    }
    if (minutes > 0 && !runFleet(server, stacks, minutes))
        return 1;
    // Before the fleet's readings, or up to now without them.
    readOneStack(server, stacks, readings, minutes > 0 ? 3600 : IntervalS);
    // The first three fields of /proc/loadavg are the load over 1, 5 and 15 minutes, which helps
    // to judge figures from a busy machine.
    say(QStringLiteral("machine: %1 cores, load %2").arg(QThread::idealThreadCount()).arg([] {
        QFile load(QStringLiteral("/proc/loadavg"));
        load.open(QIODevice::ReadOnly);
        return QString::fromLatin1(load.readAll()).section(QLatin1Char(' '), 0, 2);
    }()));
    // The server as the tests expect it, and the big table gone.
    TestPostgres::resetTable();
    // Removes the stored setting; the running server keeps its limit until its next start.
    server.exec(QStringLiteral("ALTER SYSTEM RESET max_connections"));
    // Goals that were missed show only in the printed figures, not in the exit code.
    return 0;
}
