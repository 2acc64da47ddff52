// soak_logger: the logger polling every second against the simulator for a
// long run (default 30 minutes) with a fault every minute in turn: the device
// vanishes, garbage on the line, a silent console, a broker restart, a
// database restart. Prints polls answered of those the device could answer,
// readings stored and published of those read, the logger's RSS at 5 minutes
// and at the end, and in a separate short run its CPU at a 10 s interval. The
// cells are swept every minute and published with the rest.
//
// Usage: soak_logger [MINUTES [CPU-SECONDS]]
// The database restart needs the PostgreSQL test server
// (source scripts/postgres-test-server.sh; start_test_postgres); without it
// the run uses a SQLite file and leaves that fault out.

#include "BenchSupport.h"
#include "LoggerProcess.h"
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "SimulatorProcess.h"
#include "TestPostgres.h"
#include "core/storage/CredentialCipher.h"
#include "core/storage/CredentialFile.h"
#include "ground/LocalTimeZone.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// Runs the logger as a child process against a simulator, a broker and a database, disturbs them
// minute by minute, and at the end compares three sources. The logger's own counts come from its
// "Counts:" lines, the stored rows from a query on the database, and the published readings from a
// separate subscriber. Polls that fell into a fault the device could not answer are subtracted
// before the percentages are printed. The order matters: the logger is ended before its last
// counts are parsed and the rows are counted, and the CPU run follows with its own set of
// processes.
const QString PassPhrase = QStringLiteral("soak pass phrase");
constexpr int Modules = 16;
// Scenario faults last this long; those that take a process away last half of it, 10 s.
constexpr int FaultSeconds = 20;

// Flushed line by line, so progress shows at once even when the output goes to a file or pipe.
void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// parseCounts() fills this by position, so the order of the fields must match the groups of its
// pattern. A started of -1 means no counts were had.
struct Counts
{
    qint64 started = -1;
    qint64 answered = 0;
    qint64 read = 0;
    qint64 waiting = 0;
    qint64 handed = 0;
};

// A line that does not match gives the default Counts. With 16 modules, 60 polls started and 58
// answered in full would go with 58 * 16 = 928 readings read.
Counts parseCounts(const QString& line)
{
    static const QRegularExpression pattern(
        "Counts: (\\d+) poll\\(s\\) started, (\\d+) answered; (\\d+) reading\\(s\\) read, (\\d+) waiting for the "
        "database; (\\d+) module state\\(s\\) published");
    const QRegularExpressionMatch m = pattern.match(line);
    Counts c;
    if (m.hasMatch())
        c = {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
             m.captured(4).toLongLong(), m.captured(5).toLongLong()};
    return c;
}

// Asks by signal and looks for the answer from the present end of the log on, so an earlier
// "Counts:" line is not taken for it. After 10 s without one the default Counts come back.
Counts askCounts(LoggerProcess& logger)
{
    const int from = int(logger.lines().size());
    logger.signal(SIGUSR1);
    const int line = logger.waitForLine(QStringLiteral("Counts:"), from, 10000);
    return line < 0 ? Counts() : parseCounts(logger.lines().at(line));
}

// Waits with the event loop running, so sockets and child processes are still served; a plain
// sleep would hold them up.
void pause(int ms)
{
    QTest::qWait(ms);
}

// A total of zero or less gives a dash instead of a division by it; 3 of 4 gives "75.000 %".
QString percent(qint64 part, qint64 whole)
{
    return whole > 0 ? QString::number(100.0 * double(part) / double(whole), 'f', 3) + QStringLiteral(" %")
                     : QStringLiteral("-");
}

// Distinct module readings that reached a subscriber: (topic, time) pairs.
class PublishedReadings
{
public:
    // Keeps a reference, so the broker must outlive this object. The harvest inside renew() finds
    // no subscriber yet and returns.
    explicit PublishedReadings(MosquittoBroker& broker) : m_broker(broker) { renew(); }
    // Goes through the subscriber's whole list on each call; the set drops what it already holds,
    // so harvesting often does no harm.
    void harvest()
    {
        if (!m_subscriber)
            return;
        for (const MqttSubscriber::Message& m : m_subscriber->messages()) {
            if (!m.topic.contains(QLatin1String("/module/")))
                continue;
            const QString time = QJsonDocument::fromJson(m.payload).object().value("time").toString();
            // Payloads without a readable time give an empty string, so several of them on one
            // topic count as one reading.
            m_seen.insert(m.topic + QLatin1Char(' ') + time);
        }
    }
    // A new subscription after the broker came back.
    void renew()
    {
        // The old subscriber's messages go with it, so they are taken in first.
        harvest();
        // make_unique() would build the new subscriber before the assignment freed the old one;
        // the reset ends the old one first.
        m_subscriber.reset();
        m_subscriber = std::make_unique<MqttSubscriber>(m_broker, QStringLiteral("qvl/+/module/+/state"));
    }
    qint64 count()
    {
        harvest();
        return m_seen.size();
    }

private:
    MosquittoBroker& m_broker;
    std::unique_ptr<MqttSubscriber> m_subscriber;
    // Outlives the subscribers, so readings seen before a broker restart still count and repeats
    // after it do not.
    QSet<QString> m_seen;
};

// Gives -1 when the connection or the query fails, which sets a failure apart from an empty table.
qint64 serverCount(const QString& sql)
{
    qint64 n = -1;
    {
        // The inner block ends the life of db and the query before removeDatabase(); Qt warns of a
        // connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "soak-count");
        db.setHostName(qEnvironmentVariable("QVL_TEST_PG_HOST"));
        db.setPort(qEnvironmentVariableIntValue("QVL_TEST_PG_PORT"));
        db.setDatabaseName(qEnvironmentVariable("QVL_TEST_PG_DB"));
        if (db.open(TestPostgres::user(), TestPostgres::password())) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("soak-count");
    return n;
}

// Uses the same connection name as serverCount(), which works because each removes it before
// returning.
qint64 sqliteCount(const QString& file, const QString& sql)
{
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "soak-count");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                n = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("soak-count");
    return n;
}

// The soak run calls this again with the same paths after the device vanished, so the new
// simulator gets the link the logger was told to open.
QStringList simulatorArguments(const QString& link, const QString& scenarioFile)
{
    return {"--units", QString::number(Modules), "--link", link, "--scenario-file", scenarioFile};
}

// Switches a running simulator over by rewriting the file it was started with; a file that cannot
// be opened leaves the scenario unchanged.
void setScenario(const QString& file, const char* name)
{
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QByteArray(name) + '\n');
}

// The CPU a logger polling every 10 s uses: its ticks over `seconds`, after a start-up.
void cpuRun(int seconds)
{
    QTemporaryDir work;
    const QString link = work.filePath("console");
    SimulatorProcess simulator(simulatorArguments(link, work.filePath("scenario")));
    MosquittoBroker broker;
    broker.start();
    LoggerProcess logger({"--port", link, "--interval", "10", "--cell-interval", "1", "--state-dir",
                          work.filePath("state"), "--mqtt", broker.url(), "--config", "/dev/null"});
    logger.waitForLine("MQTT connected to");
    // Leaves connecting and the first polls out of the measurement, which starts with the tick
    // count below.
    pause(15000);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const qint64 before = processCpuTicks(logger.pid());
    QElapsedTimer clock;
    clock.start();
    pause(seconds * 1000);
    const qint64 used = processCpuTicks(logger.pid()) - before;
    // Ticks become seconds and are divided by the time that really passed, not the time asked for:
    // 12 ticks at 100 per second over 120 s are 0.1 %.
    const double share = 100.0 * double(used) / double(ticksPerSecond) / (double(clock.elapsed()) / 1000.0);
    const Counts counts = askCounts(logger);
    say(QStringLiteral("CPU at a 10 s interval: %1 % of one core over %2 s (%3 polls answered of %4)")
            .arg(share, 0, 'f', 3)
            .arg(clock.elapsed() / 1000)
            .arg(counts.answered)
            .arg(counts.started));
    logger.signal(SIGTERM);
    logger.waitForExit(15000);
}
} // namespace

int main(int argc, char* argv[])
{
    readLocalTimeZoneOnce();
    QCoreApplication app(argc, argv);
    // At least 2, because the last minute has no fault and a shorter run would test none. Text
    // that is not a number reads as 0 and so becomes 2.
    const int minutes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 30;
    const int cpuSeconds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 120;
    if (!MosquittoBroker::installed()) {
        say("soak_logger: mosquitto is not installed (scripts/install-deps.sh installs it)");
        return 1;
    }
    const bool postgres = TestPostgres::available() && TestPostgres::resetTable();
    QTemporaryDir work;
    const QString state = work.filePath("state");
    QDir().mkpath(state);
    const QString link = work.filePath("console");
    const QString scenarioFile = work.filePath("scenario");
    setScenario(scenarioFile, "normal");

    MosquittoBroker broker;
    if (!broker.start()) {
        say("soak_logger: the broker did not start: " + broker.output());
        return 1;
    }
    auto simulator = std::make_unique<SimulatorProcess>(simulatorArguments(link, scenarioFile));
    QStringList arguments{"--port", link, "--interval", "1", "--cell-interval", "1", "--state-dir", state,
                          "--mqtt", broker.url(), "--config", "/dev/null"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (postgres) {
        // The logger gets the pass phrase by environment and the logon from the file written below
        // into its state directory; both must use the same phrase, and the file must be there
        // before the logger starts.
        environment.insert("QVL_CIPHER_PASSPHRASE", PassPhrase);
        const CredentialCipher cipher(PassPhrase);
        CredentialFile(QDir(state).filePath(CredentialFile::FileName), cipher)
            .write({TestPostgres::databaseValue(), TestPostgres::user(), CredentialCipher::DefaultPrefix,
                    TestPostgres::password()});
        arguments << "--database" << TestPostgres::databaseValue();
    }
    QStringList faults{"device vanishes", "garbage on the line", "silent console", "broker restart"};
    if (postgres)
        faults << "database restart";
    say(QStringLiteral("soak: %1 min, a poll every 1 s, %2 modules, %3; a fault every minute in turn: %4")
            .arg(minutes)
            .arg(Modules)
            .arg(postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite (no PostgreSQL test server)"),
                 faults.join(QStringLiteral(", "))));

    LoggerProcess logger(arguments, environment);
    if (logger.waitForLine("MQTT connected to", 0, 30000) < 0) {
        say("soak_logger: the logger did not connect:\n" + logger.journal());
        return 1;
    }
    PublishedReadings published(broker);
    QElapsedTimer clock;
    clock.start();
    qint64 excludedStarted = 0;
    qint64 excludedAnswered = 0;
    qint64 rssAt5 = -1;
    // Waits for a point on the run's clock, not for a length of time, so a slow fault does not
    // push back the later ones. It returns false once it sees the logger gone, and takes the 5
    // minute RSS at the first check past that mark; a run that ends sooner keeps -1.
    const auto untilMinute = [&](int minute) {
        while (clock.elapsed() < qint64(minute) * 60000) {
            pause(500);
            if (rssAt5 < 0 && clock.elapsed() >= 5 * 60000)
                rssAt5 = processMemoryKiB(logger.pid());
            if (!logger.isRunning())
                return false;
        }
        return true;
    };

    for (int minute = 1; minute < minutes; ++minute) {
        if (!untilMinute(minute))
            break;
        // Minute 1 takes the first fault. With five faults minute 6 starts over; without the
        // database fault minute 5 does.
        const QString fault = faults.at((minute - 1) % faults.size());
        const Counts before = askCounts(logger);
        bool excluded = false;
        if (fault == "device vanishes") {
            simulator.reset();
            pause(FaultSeconds * 1000 / 2);
            simulator = std::make_unique<SimulatorProcess>(simulatorArguments(link, scenarioFile));
            excluded = true;
        } else if (fault == "garbage on the line") {
            // Not excluded: the device keeps running, so polls lost to the garbage lower the
            // logger's share. The broker and database restarts are treated the same way.
            setScenario(scenarioFile, "garbage");
            pause(FaultSeconds * 1000);
            setScenario(scenarioFile, "normal");
        } else if (fault == "silent console") {
            setScenario(scenarioFile, "silent");
            pause(FaultSeconds * 1000);
            setScenario(scenarioFile, "normal");
            excluded = true;
        } else if (fault == "broker restart") {
            published.harvest();
            broker.stop();
            pause(FaultSeconds * 1000 / 2);
            broker.start();
            published.renew();
        } else if (fault == "database restart") {
            TestPostgres::control("stop");
            pause(FaultSeconds * 1000 / 2);
            TestPostgres::control("start");
        }
        if (excluded) {
            // Polls that met the fault, and those while the logger found the device
            // again (reconnect, the silence time) were never the device's to answer.
            pause(10000 + 3000);
            // For a vanished device the difference spans about 10 + 13 = 23 s, for a silent one 20
            // + 13 = 33 s, so both end before the next minute's fault.
            const Counts after = askCounts(logger);
            excludedStarted += after.started - before.started;
            excludedAnswered += after.answered - before.answered;
        }
        say(QStringLiteral("minute %1: %2").arg(minute).arg(fault));
    }
    // The last minute passes without a fault, which gives the logger time to work off what the
    // last one held up.
    untilMinute(minutes);
    // Memory and survival are read before SIGTERM, while there is still a process to ask.
    const qint64 rssEnd = processMemoryKiB(logger.pid());
    const bool survived = logger.isRunning();
    logger.signal(SIGTERM);
    logger.waitForExit(20000);
    const QStringList countLines = logger.lines().filter(QStringLiteral("Counts:"));
    // With no counts line at all the index is -1; value() then gives an empty string and
    // parseCounts() the default Counts, where at() would fail.
    const Counts total = parseCounts(countLines.value(countLines.size() - 1));
    // Lets messages still on their way through the broker reach the subscriber before it is
    // counted.
    pause(2000);
    const qint64 publishedCount = published.count();

    const qint64 stored = postgres ? serverCount("SELECT COUNT(*) FROM VAVAVURIR")
                                   : sqliteCount(QDir(state).filePath("readings.db"), "SELECT COUNT(*) FROM VAVAVURIR");
    // One module has one row per time, so stored minus distinct is the number of rows written more
    // than once.
    const QString distinctSql = "SELECT COUNT(*) FROM (SELECT DISTINCT CREATED, UNIT FROM VAVAVURIR) d";
    const qint64 distinct =
        postgres ? serverCount(distinctSql) : sqliteCount(QDir(state).filePath("readings.db"), distinctSql);
    // With 1790 polls started and 56 of them in excluded spans, 1734 remain as the base for the
    // percentage.
    const qint64 couldAnswer = total.started - excludedStarted;
    const qint64 answered = total.answered - excludedAnswered;

    say(QStringLiteral("logger %1 the run; exit code %2").arg(survived ? "survived" : "DID NOT SURVIVE").arg(logger.exitCode()));
    say(QStringLiteral("polls answered: %1 of %2 the device could answer (%3); %4 started in all, %5 of them "
                       "while the device was away or silent")
            .arg(answered)
            .arg(couldAnswer)
            .arg(percent(answered, couldAnswer))
            .arg(total.started)
            .arg(excludedStarted));
    say(QStringLiteral("readings stored: %1 of %2 read (%3); %4 distinct, %5 still waiting")
            .arg(stored)
            .arg(total.read)
            .arg(percent(stored, total.read))
            .arg(distinct)
            .arg(total.waiting));
    say(QStringLiteral("readings published: %1 of %2 read handed to the broker client (%3); %4 distinct ones "
                       "arrived at a subscriber (%5)")
            .arg(total.handed)
            .arg(total.read)
            .arg(percent(total.handed, total.read))
            .arg(publishedCount)
            .arg(percent(publishedCount, total.read)));
    say(QStringLiteral("RSS: %1 KiB at 5 min, %2 KiB at %3 min; growth %4 KiB")
            .arg(rssAt5)
            .arg(rssEnd)
            .arg(minutes)
            .arg(rssEnd - rssAt5));
    if (cpuSeconds > 0)
        cpuRun(cpuSeconds);
    // The exit code tells whether the logger lived through the run; the percentages are printed
    // for the reader and do not change it.
    return survived ? 0 : 1;
}
