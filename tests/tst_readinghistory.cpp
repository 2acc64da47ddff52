/*
 * Runs the charge history query against SQLite, PostgreSQL and the readings held in memory for one
 * run, and expects the same points and window from each. A shared test opens a Backend for its
 * data row, stores samples dated backwards from Now, queries a range with a number of chart
 * columns and compares the result. The backend has to be opened before samples are added or the
 * history is asked for. Two tests do without a Backend: one queries a session that never logged
 * on, the other fills RunHistory directly to check its memory bound and what survives it.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/RunHistory.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
// A fixed time instead of the clock, so that column edges and drawn times can be written as
// constants: the last hour in four columns has its edges at 13:00, 13:15, 13:30, 13:45 and 14:00.
const QDateTime Now(QDate(2025, 3, 16), QTime(14, 0));

// A reading cut down to what the history depends on. An age of 20 * 60 means a reading of 13:40.
// The charge stays text because the tests also store texts that are no number.
struct Sample
{
    QString unit;
    qint64 secondsBeforeNow;
    QString chargeText;
};

// One backend of the history: the readings table on SQLite or PostgreSQL,
// written the way the program writes it, or the readings of this run.
class Backend
{
public:
    explicit Backend(const QString& kind) : m_kind(kind), m_session(m_env.programDir()) {}

    // False when the backend is not available here.
    bool open(bool withTable = true)
    {
        // The readings of this run need neither a logon nor a table, so withTable has no effect
        // here. Only m_run is set, and add(), addMany() and history() tell the backends apart by
        // it.
        if (m_kind == "memory") {
            m_run = std::make_unique<RunHistory>();
            return true;
        }
        if (!TestDatabase::logOnAfresh(m_kind, m_session))
            return false;
        m_store = std::make_unique<DatabaseReadingStore>(m_session);
        // Without this call the store never makes its tables, and the history has to answer from a
        // database that has none.
        if (withTable)
            m_store->open();
        m_history = std::make_unique<DatabaseHistory>(m_session);
        return true;
    }

    void add(const QList<Sample>& samples)
    {
        for (const Sample& s : samples) {
            const ModuleReading record{
                s.unit, "49871", "Normal", "Normal", s.chargeText, "85", Now.addSecs(-s.secondsBeforeNow)};
            if (m_run)
                m_run->add(record);
            else
                m_store->appendReadings({record});
        }
    }

    // Many readings in one transaction, CREATED written as the store writes it
    // (a commit per reading would make the test slow, not better).
    void addMany(const QList<Sample>& samples)
    {
        // The session was never logged on for this kind, so there is no database to open a
        // transaction on; the readings go in one by one.
        if (m_run)
            return add(samples);
        QSqlDatabase db = m_session.database();
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO VAVAVURIR (CREATED, UNIT, COULOMB) VALUES (?, ?, ?)");
        for (const Sample& s : samples) {
            const QDateTime created = Now.addSecs(-s.secondsBeforeNow);
            // SQLite gets the time as text with milliseconds, such as 2025-03-16T13:00:00.000 for
            // a reading an hour old, while PostgreSQL gets a date-time value. Text of this fixed
            // width sorts in the order of time, so it can be compared as a range.
            insert.addBindValue(m_kind == "sqlite" ? QVariant(created.toString(Qt::ISODateWithMs)) : created);
            insert.addBindValue(s.unit);
            insert.addBindValue(s.chargeText);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        QVERIFY(db.commit());
    }

    // PostgreSQL keeps unquoted names in lower case, hence the LOWER there. A query that fails
    // counts as no index.
    bool hasIndex(const QString& name)
    {
        QSqlQuery q(m_session.database());
        q.prepare(m_kind == "sqlite" ? "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"
                                     : "SELECT 1 FROM pg_indexes WHERE indexname = LOWER(?)");
        q.addBindValue(name);
        return q.exec() && q.next();
    }

    // The two pointers have different types, so one side is cast to the common base and the other
    // follows. For a database kind m_history exists only after open() has returned true.
    ReadingHistory& history() { return m_run ? static_cast<ReadingHistory&>(*m_run) : *m_history; }

private:
    QString m_kind;
    // Declared before the session, which is constructed with its program directory. Members are
    // destroyed in reverse order, so the history and the store go before the session, and the
    // session before the environment.
    TestEnvironment m_env;
    DatabaseSession m_session;
    std::unique_ptr<DatabaseReadingStore> m_store;
    std::unique_ptr<DatabaseHistory> m_history;
    std::unique_ptr<RunHistory> m_run;
};

// Keeps the order of the result, so comparing the list checks how the units are sorted as well as
// which ones are there.
QStringList unitsOf(const HistoryResult& result)
{
    QStringList units;
    for (const UnitHistory& unit : result.units)
        units << unit.unit;
    return units;
}
} // namespace

class TestReadingHistory : public QObject
{
    Q_OBJECT
private slots:
    // Has no test of its own name. Qt Test does not run slots ending in _data as tests, so this
    // one only serves the data slots below that call it.
    void backends_data();
    void emptyStoreHasNoHistory_data();
    void emptyStoreHasNoHistory();
    void takesTheLastNumberOfEachUnitPerColumn_data() { backends_data(); }
    void takesTheLastNumberOfEachUnitPerColumn();
    void makesTheIndexATableLacks_data();
    void makesTheIndexATableLacks();
    void rangeSelectsTheReadings_data();
    void rangeSelectsTheReadings();
    void manyReadingsReduceToAtMostOnePointPerColumn_data() { backends_data(); }
    void manyReadingsReduceToAtMostOnePointPerColumn();
    void notLoggedOnIsAnError();
    void runHistoryHoldsItsByteBound_data();
    void runHistoryHoldsItsByteBound();
};

void TestReadingHistory::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
    QTest::newRow("this run") << "memory";
}

// The readings of this run are left out, as they have no table that could carry an index.
void TestReadingHistory::makesTheIndexATableLacks_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestReadingHistory::emptyStoreHasNoHistory_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<int>("range");
    // Counts through the enum by number and takes All as its last value; a range added after All
    // would not be covered.
    for (int range = 0; range <= int(HistoryRange::All); ++range) {
        QTest::addRow("SQLite, empty table, range %d", range) << "sqlite" << true << range;
        QTest::addRow("SQLite, no table yet, range %d", range) << "sqlite" << false << range;
        QTest::addRow("PostgreSQL, range %d", range) << "postgresql" << true << range;
        QTest::addRow("this run, range %d", range) << "memory" << true << range;
    }
}

void TestReadingHistory::emptyStoreHasNoHistory()
{
    QFETCH(QString, backend);
    QFETCH(bool, withTable);
    QFETCH(int, range);
    Backend store(backend);
    SKIP_WITHOUT_POSTGRES(store.open(withTable));
    // Even the range All must end at Now when nothing is stored, since there is no last reading to
    // take the end from. The number of columns comes back as it was asked for.
    const HistoryResult result = store.history().query(HistoryRange(range), Now, 300);
    QVERIFY(result.isEmpty());
    QCOMPARE(result.window.columns, 300);
    QCOMPARE(result.window.toMs, HistoryWindow::wallMs(Now));
}

// Each sample covers one rule. Unit 10 has two readings in column 2, and the one read at 13:40
// wins over the one of 13:35 although it was added first. Unit 1 has 40 at 13:10 and 60 at 13:11,
// so column 0 shows 60. Unit 2 has 70 at 13:28 and "70%" at 13:29: the text that is no number does
// not displace the number before it. " 87,5 " counts as 87.5, so blanks and a decimal comma are
// accepted.
void TestReadingHistory::takesTheLastNumberOfEachUnitPerColumn()
{
    QFETCH(QString, backend);
    Backend store(backend);
    SKIP_WITHOUT_POSTGRES(store.open());
    // Four columns of a quarter of an hour each.
    store.add({{"10", 20 * 60, "90.5"},
               {"10", 25 * 60, "11"}, // stored later, read earlier
               {"1", 50 * 60, "40"},
               {"1", 49 * 60, "60"},
               {"1", 40 * 60, "n/a"}, // not a number: column 1 stays empty
               {"1", 39 * 60, ""},
               {"1", 10 * 60, " 87,5 "},
               {"1", 2 * 3600, "10"}, // before the hour
               {"2", 32 * 60, "70"},
               {"2", 31 * 60, "70%"},
               {"2", 30 * 60, "1.2.3"},
               {"3", 30 * 60, "-"}});
    const HistoryResult result = store.history().query(HistoryRange::LastHour, Now, 4);
    const HistoryWindow& window = result.window;
    QCOMPARE(window.toMs - window.fromMs, qint64(3600 * 1000));
    // Sorted as numbers, not as texts, which would put 10 before 2, and not in the order of
    // storing, where 10 came first.
    QCOMPARE(unitsOf(result), QStringList({"1", "2", "10"})); // unit 3 has no number at all

    const QList<QPointF> one = result.units[0].points;
    // Columns without a number get no point at all instead of a zero, so unit 1 has two points for
    // four columns.
    QCOMPARE(one, QList<QPointF>({{window.columnTime(0), 60}, {window.columnTime(3), 87.5}}));
    QCOMPARE(result.units[1].points, QList<QPointF>({{window.columnTime(1), 70}}));
    QCOMPARE(result.units[2].points, QList<QPointF>({{window.columnTime(2), 90.5}}));
    // Drawn at the middle of its quarter hour.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(one[0].x())).time(), QTime(13, 7, 30));
}

void TestReadingHistory::makesTheIndexATableLacks()
{
    QFETCH(QString, backend);
    Backend store(backend);
    SKIP_WITHOUT_POSTGRES(store.open());
    store.history().query(HistoryRange::LastDay, Now, 10);
    // Asked for after the query, because the history is what makes sure of the index. The second
    // query below then meets a table that already has it.
    QVERIFY(store.hasIndex(DatabaseHistory::IndexName));
    store.history().query(HistoryRange::LastDay, Now, 10); // there already: no error
}

void TestReadingHistory::rangeSelectsTheReadings_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("range");
    QTest::addColumn<QList<qreal>>("values");
    // The four expected lists grow by one older reading each. The values are numbered from the
    // oldest, so 1 is 30 days old, 2 is 3 days, 3 is 5 hours and 4 is 30 minutes.
    const QList<std::pair<const char*, QString>> backends = {
        {"SQLite", "sqlite"}, {"PostgreSQL", "postgresql"}, {"this run", "memory"}};
    for (const auto& [name, kind] : backends) {
        QTest::addRow("%s, last hour", name) << kind << int(HistoryRange::LastHour) << QList<qreal>{4};
        QTest::addRow("%s, last day", name) << kind << int(HistoryRange::LastDay) << QList<qreal>{3, 4};
        QTest::addRow("%s, last week", name) << kind << int(HistoryRange::LastWeek) << QList<qreal>{2, 3, 4};
        QTest::addRow("%s, all", name) << kind << int(HistoryRange::All) << QList<qreal>{1, 2, 3, 4};
    }
}

void TestReadingHistory::rangeSelectsTheReadings()
{
    QFETCH(QString, backend);
    QFETCH(int, range);
    QFETCH(QList<qreal>, values);
    Backend store(backend);
    SKIP_WITHOUT_POSTGRES(store.open());
    // With 500 columns even the two closest readings, 4.5 hours apart, stay in separate columns
    // for the range All: 30 days make columns of about 86 minutes. So each reading in the range
    // keeps a point of its own.
    store.add({{"5", 30 * 86400, "1"}, {"5", 3 * 86400, "2"}, {"5", 5 * 3600, "3"}, {"5", 30 * 60, "4"}});
    const HistoryResult result = store.history().query(HistoryRange(range), Now, 500);
    QCOMPARE(unitsOf(result), QStringList({"5"}));
    QList<qreal> got;
    for (const QPointF& point : result.units[0].points)
        got << point.y();
    QCOMPARE(got, values);
    if (HistoryRange(range) == HistoryRange::All) {
        // From the first reading to the last.
        QCOMPARE(result.window.fromMs, HistoryWindow::wallMs(Now.addDays(-30)));
        // Only All fits its window to the readings. It ends at 13:30 here, half an hour before
        // Now, where the other ranges keep their fixed length and end at Now.
        QCOMPARE(result.window.toMs, HistoryWindow::wallMs(Now.addSecs(-30 * 60)));
    } else {
        QCOMPARE(result.window.toMs, HistoryWindow::wallMs(Now));
        QCOMPARE(result.window.toMs - result.window.fromMs, HistoryWindow::spanOf(HistoryRange(range)));
    }
}

void TestReadingHistory::manyReadingsReduceToAtMostOnePointPerColumn()
{
    QFETCH(QString, backend);
    Backend store(backend);
    SKIP_WITHOUT_POSTGRES(store.open());
    // Two units every 6 s for an hour, unit 8 one above unit 7.
    QList<Sample> samples;
    // The first sample lies exactly on the start of the window and the last one 6 s before Now.
    // The charge runs from 0 to 89 and starts again, so neighbouring readings differ and a wrong
    // choice within a column shows up.
    for (int i = 0; i < 600; ++i)
        for (const char* unit : {"7", "8"})
            samples.append({unit, 3600 - 6 * i, QString::number(i % 90 + (unit == QString("8") ? 1 : 0))});
    store.addMany(samples);
    const int columns = 50;
    // An hour in 50 columns gives 72 s each, which is 12 readings per unit to be reduced to one.
    const HistoryResult result = store.history().query(HistoryRange::LastHour, Now, columns);
    QCOMPARE(unitsOf(result), QStringList({"7", "8"}));

    // What each column must hold: the last reading that falls into it.
    QList<double> last(columns, -1);
    QList<qint64> lastMs(columns, 0);
    // Works out the expected points in plain code from the samples of unit 7; unit 8 follows by
    // adding one. The column comes from the window of the result, so both sides cut the hour at
    // the same places.
    for (const Sample& s : samples) {
        if (s.unit != "7")
            continue;
        const qint64 ms = HistoryWindow::wallMs(Now.addSecs(-s.secondsBeforeNow));
        const int column = result.window.columnOf(ms);
        if (ms >= lastMs[column]) {
            lastMs[column] = ms;
            last[column] = s.chargeText.toDouble();
        }
    }
    for (const UnitHistory& unit : result.units) {
        // With readings every 6 s no column of 72 s is empty, so "at most one point" becomes
        // exactly one here, and points[column] can be indexed by column.
        QCOMPARE(unit.points.size(), columns);
        for (int column = 0; column < columns; ++column) {
            QCOMPARE(unit.points[column].x(), result.window.columnTime(column));
            QCOMPARE(unit.points[column].y(), last[column] + (unit.unit == "8" ? 1 : 0));
        }
    }
}

void TestReadingHistory::notLoggedOnIsAnError()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    // The session is constructed but never connected. The query has to throw instead of returning
    // an empty result, which would look like a store without readings.
    DatabaseHistory history(session);
    try {
        history.query(HistoryRange::LastDay, Now, 100);
        QFAIL("read the history without a logon");
    } catch (const DatabaseError& error) {
        QCOMPARE(error.text(), QString("Not logged on"));
    }
}

void TestReadingHistory::runHistoryHoldsItsByteBound_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("hours");
    QTest::addColumn<qsizetype>("byteLimit");
    QTest::addColumn<bool>("weekWhole");
    // 2 units at 5 s take half of an eighth of the default bound in a week once thinned.
    QTest::newRow("a week thinned") << 2 << 7 * 24 + 1 << RunHistory::DefaultByteLimit / 8 << true;
    // Too many readings even when thinned: the oldest go, the newest stay whole.
    QTest::newRow("more than fits") << 8 << 24 << qsizetype(256 * 1024) << false;
}

void TestReadingHistory::runHistoryHoldsItsByteBound()
{
    QFETCH(int, units);
    QFETCH(int, hours);
    QFETCH(qsizetype, byteLimit);
    QFETCH(bool, weekWhole);
    RunHistory history(byteLimit);
    RunHistory recent; // the last three hours only, never thinned
    const qint64 polls = qint64(hours) * 3600 / 5;
    // Counts down so that the oldest reading is added first and the last one falls on Now, the
    // order in which a running program would add them.
    for (qint64 poll = polls - 1; poll >= 0; --poll) {
        const QDateTime created = Now.addSecs(-5 * poll);
        for (int unit = 1; unit <= units; ++unit) {
            const ModuleReading record{QString::number(unit),
                                    "49871",
                                    "Normal",
                                    "Normal",
                                    QString::number((poll + unit) % 100) + ".3",
                                    "85",
                                    created};
            history.add(record);
            // Three hours are kept for comparison although only the last hour is queried.
            if (poll * 5 <= 3 * 3600)
                recent.add(record);
        }
        // Checked while the history grows and, as 0 is a multiple of 1000, once more after the
        // last poll.
        if (poll % 1000 == 0)
            QVERIFY2(history.bytes() <= byteLimit, qPrintable(QString::number(history.bytes())));
    }
    // Proves that the bound made the history drop readings; otherwise the comparisons below would
    // say nothing about thinning.
    QVERIFY(history.size() < polls * units);
    // The last hour is as it came, at any chart width.
    for (int columns : {300, 1200, 4000}) {
        // At 4000 columns each is 0.9 s wide, less than the 5 s between polls, so every reading of
        // the hour has its own column and a single missing one would show. At 300 columns of 12 s
        // only the last reading of each column counts.
        const HistoryResult thinned = history.query(HistoryRange::LastHour, Now, columns);
        const HistoryResult whole = recent.query(HistoryRange::LastHour, Now, columns);
        QCOMPARE(unitsOf(thinned).size(), units);
        for (int unit = 0; unit < units; ++unit)
            QCOMPARE(thinned.units[unit].points, whole.units[unit].points);
    }
    if (weekWhole) {
        // Every pixel column of a week still has its point.
        const HistoryResult week = history.query(HistoryRange::LastWeek, Now, 1000);
        QCOMPARE(unitsOf(week).size(), units);
        for (const UnitHistory& unit : week.units)
            QCOMPARE(unit.points.size(), 1000);
    }
}

// Runs without a display. The moc file has to be included because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReadingHistory)
#include "tst_readinghistory.moc"
