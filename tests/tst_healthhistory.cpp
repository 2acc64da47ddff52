/*
 * Checks health history read from the database, and the chart page drawn from it, against a fixed
 * set of rows. Fixture logs a session on, writes health rows through a DatabaseReadingStore and
 * lets HealthHistory read them back over the same session. The query tests then compare modules,
 * windows and points with values worked out by hand from those rows, once with SQLite and once
 * with PostgreSQL. The page test swaps the source under a HistoryPage and watches its choices,
 * chart and series follow. Times count back from one fixed moment, so the columns do not depend on
 * the clock.
 */
#include "HistoryChart.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "TestPostgres.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/HealthHistory.h"
#include "core/storage/RunHistory.h"
#include "ui/replies/HistoryPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

namespace {
const QDateTime Now(QDate(2025, 3, 16), QTime(14, 0));

// Counts back from Now, so a larger number is an earlier time: minutesAgo(50) is 13:10 and
// minutesAgo(10) is 13:50.
QDateTime minutesAgo(int minutes)
{
    return Now.addSecs(-60 * minutes);
}

// Leaves listing at its default, which is the listing of one module's statistics. Passing nullopt
// for cycles and health gives a row that exists but carries no figure, which the queries must tell
// apart from a figure of 0.
HealthRecord statRow(int module, std::optional<int> cycles, std::optional<double> health, int minutes,
                     const QString& stack = "S1")
{
    HealthRecord r;
    r.readAt = minutesAgo(minutes);
    r.stack = stack;
    r.module = module;
    r.cycles = cycles;
    r.healthPercent = health;
    return r;
}

// Sets no module, because the system's listing belongs to none. HealthHistory offers such rows
// under SystemModule.
HealthRecord systemRow(double health, int minutes)
{
    HealthRecord r;
    r.readAt = minutesAgo(minutes);
    r.stack = "S1";
    r.listing = HealthRecord::Listing::System;
    r.healthPercent = health;
    return r;
}

// A database with the health listings of two modules and the system over the last two hours.
struct Fixture
{
    // The order of these members matters: session is built from env's directory and history is
    // built on session, so each must be declared after what it uses. Destruction runs the other
    // way round.
    TestEnvironment env;
    DatabaseSession session{env.programDir()};
    HealthHistory history{session};

    // Returns false when the logon fails, before a store is opened. With withRows false the store
    // is still opened but no row is written, and history keeps the stack it had, as setStack is
    // not reached.
    bool open(const QString& backend, bool withRows = true)
    {
        if (!TestDatabase::logOnAfresh(backend, session))
            return false;
        DatabaseReadingStore store(session);
        store.open();
        if (!withRows)
            return true;
        // Seen from 14:00 in quarter hours, module 1 has rows at 13:10 and 13:12 (column 0), 13:40
        // without figures (column 2) and 13:50 (column 3). Its row at 12:00 lies outside the last
        // hour and matters only to the range All. Module 3 is on stack S2, so that the stack
        // filter has something to drop.
        for (const HealthRecord& row :
             {statRow(1, 230, 97, 120), statRow(1, 231, 97, 50), statRow(1, 232, 96.5, 48),
              statRow(1, std::nullopt, std::nullopt, 20), statRow(1, 233, 96, 10), statRow(2, 12, 100, 20),
              statRow(3, 500, 80, 20, "S2"), systemRow(98, 50), systemRow(97.5, 10)})
            store.appendHealth(row);
        // The cells' health of a module is no module of cycles.
        HealthRecord soh;
        soh.readAt = minutesAgo(5);
        soh.stack = "S1";
        soh.listing = HealthRecord::Listing::CellHealth;
        soh.module = 4;
        store.appendHealth(soh);
        // Limits the queries to S1, which hides module 3 until a test clears the stack.
        history.setStack(QString("S1"));
        return true;
    }
};
} // namespace

// Each test builds its own Fixture. The _data slots forward to backends_data, which gives a test
// one run for each database.
class TestHealthHistory : public QObject
{
    Q_OBJECT
private slots:
    void backends_data();
    void cyclesAreTheHighestOfEachColumn_data() { backends_data(); }
    void cyclesAreTheHighestOfEachColumn();
    void healthIsTheLowestOfEachColumn_data() { backends_data(); }
    void healthIsTheLowestOfEachColumn();
    void allSpansTheModulesRows_data() { backends_data(); }
    void allSpansTheModulesRows();
    void noRowsYetIsNoHistory_data() { backends_data(); }
    void noRowsYetIsNoHistory();
    void pageOffersCyclesAndHealthOnlyWithRows();
};

// Qt Test does not run a slot whose name ends in _data as a test, so this can sit among the slots
// and be shared.
void TestHealthHistory::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

// Cycles only grow, so the highest value stands for a column: 231 and 232 share column 0 and give
// 232, and column 3 gives 233.
void TestHealthHistory::cyclesAreTheHighestOfEachColumn()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    QVERIFY(f.history.hasRows());
    // Module 3 is missing because of its stack, and module 4 because its one row is a cell health
    // listing without cycles.
    QCOMPARE(f.history.modules(HealthHistory::Figure::Cycles), QList<int>({1, 2}));
    // Four columns of a quarter of an hour each.
    const HistoryResult result =
        f.history.query(HealthHistory::Figure::Cycles, 1, HistoryRange::LastHour, Now, 4);
    const HistoryWindow& w = result.window;
    QCOMPARE(result.units.size(), 1);
    QCOMPARE(result.units[0].unit, HealthHistory::CyclesSeries);
    // The listing without its figure leaves its column out.
    QCOMPARE(result.units[0].points, QList<QPointF>({{w.columnTime(0), 232}, {w.columnTime(3), 233}}));
    QVERIFY(f.history.query(HealthHistory::Figure::Cycles, 7, HistoryRange::LastHour, Now, 4).isEmpty());
    // Another stack's module is its own.
    QVERIFY(f.history.query(HealthHistory::Figure::Cycles, 3, HistoryRange::LastHour, Now, 4).isEmpty());
    // Without a stack the filter is gone, and module 3 of S2 joins the list.
    f.history.setStack(std::nullopt);
    QCOMPARE(f.history.modules(HealthHistory::Figure::Cycles), QList<int>({1, 2, 3}));
}

// Health takes the lowest value of a column, the opposite of cycles: 97 and 96.5 in column 0 give
// 96.5. The system's rows go through the same query under SystemModule.
void TestHealthHistory::healthIsTheLowestOfEachColumn()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    QCOMPARE(f.history.modules(HealthHistory::Figure::Health),
             QList<int>({HealthHistory::SystemModule, 1, 2}));
    const HistoryResult module =
        f.history.query(HealthHistory::Figure::Health, 1, HistoryRange::LastHour, Now, 4);
    const HistoryWindow& w = module.window;
    QCOMPARE(module.units[0].unit, HealthHistory::HealthSeries);
    QCOMPARE(module.units[0].points, QList<QPointF>({{w.columnTime(0), 96.5}, {w.columnTime(3), 96}}));
    const HistoryResult system = f.history.query(HealthHistory::Figure::Health, HealthHistory::SystemModule,
                                                 HistoryRange::LastHour, Now, 4);
    QCOMPARE(system.units[0].points, QList<QPointF>({{w.columnTime(0), 98}, {w.columnTime(3), 97.5}}));
}

// The range All takes its window from the rows of the module asked for: 12:00 to 13:50, not up to
// Now. Module 4's row at 13:55 would move the end if other modules counted.
void TestHealthHistory::allSpansTheModulesRows()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend));
    const HistoryResult result =
        f.history.query(HealthHistory::Figure::Cycles, 1, HistoryRange::All, Now, 10);
    QCOMPARE(result.window.fromMs, HistoryWindow::wallMs(minutesAgo(120)));
    QCOMPARE(result.window.toMs, HistoryWindow::wallMs(minutesAgo(10)));
    // The ten columns cover 110 minutes, 11 minutes each, so the rows at 12:00 and 13:50 fall into
    // different columns and keep their own values, 230 and 233.
    QCOMPARE(result.units[0].points.first().y(), 230.0);
    QCOMPARE(result.units[0].points.last().y(), 233.0);
}

void TestHealthHistory::noRowsYetIsNoHistory()
{
    QFETCH(QString, backend);
    Fixture f;
    SKIP_WITHOUT_POSTGRES(f.open(backend, false));
    QVERIFY(!f.history.hasRows());
    QVERIFY(f.history.modules(HealthHistory::Figure::Health).isEmpty());
    // All has no rows to take its window from here, so its end falls back to Now, just as LastDay
    // ends there.
    for (const HistoryRange range : {HistoryRange::LastDay, HistoryRange::All}) {
        const HistoryResult result = f.history.query(HealthHistory::Figure::Cycles, 1, range, Now, 300);
        QVERIFY(result.isEmpty());
        QCOMPARE(result.window.toMs, HistoryWindow::wallMs(Now));
    }
}

void TestHealthHistory::pageOffersCyclesAndHealthOnlyWithRows()
{
    Fixture f;
    QVERIFY(f.open("sqlite", false));
    // The page takes its time from env. Without this the last hour would be counted from another
    // moment and would miss the rows.
    f.env.setNow(Now);
    RunHistory run;
    HistoryPage page([&run] { return &run; }, f.env);
    // The lambda captures the pointer by reference, so assigning source changes what the page gets
    // the next time it asks, without setting the source again.
    HealthHistory* source = nullptr; // the memory store is active
    page.setHealthSource([&source] { return source; });
    page.resize(900, 500);
    page.refresh();
    QCOMPARE(page.showBox()->findData(int(HistoryPage::Show::Cycles)), -1);
    source = &f.history;
    page.refresh();
    QCOMPARE(page.showBox()->findData(int(HistoryPage::Show::Cycles)), -1); // an empty table
    QVERIFY(f.open("sqlite"));
    // Changing the range is enough to make the page look at the source again: the new choices are
    // there without a call to refresh().
    page.rangeBox()->setCurrentIndex(page.rangeBox()->findData(int(HistoryRange::LastHour)));
    QVERIFY(page.showBox()->findData(int(HistoryPage::Show::Health)) >= 0);

    page.showBox()->setCurrentIndex(page.showBox()->findData(int(HistoryPage::Show::Cycles)));
    QVERIFY(!page.moduleBox()->isHidden());
    QVERIFY(page.unitBox()->isHidden());
    // Modules 1 and 2 of S1; cycles have no entry for the system, unlike health, where "System"
    // comes first.
    QCOMPARE(page.moduleBox()->count(), 2);
    QCOMPARE(chartOf(page)->title(), QString("Cycles over time"));
    auto* series = static_cast<QLineSeries*>(chartOf(page)->series().first());
    QCOMPARE(series->name(), QString("Module 1 cycles"));
    QCOMPARE(series->at(series->count() - 1).y(), 233.0);

    page.showBox()->setCurrentIndex(page.showBox()->findData(int(HistoryPage::Show::Health)));
    QCOMPARE(page.moduleBox()->itemText(0), QString("System"));
    page.moduleBox()->setCurrentIndex(0);
    QCOMPARE(chartOf(page)->title(), QString("Health over time"));
    // Taken from the chart again, so the check does not rely on the earlier series object
    // outliving the switch from cycles to health.
    series = static_cast<QLineSeries*>(chartOf(page)->series().first());
    QCOMPARE(series->name(), QString("System health"));
    QCOMPARE(series->at(series->count() - 1).y(), 97.5);
    QVERIFY(page.statusLabel()->text().isEmpty());

    // The memory store again: the choices go, and the charge is shown.
    source = nullptr;
    // Health was the picked choice when its source went away, so the page has to leave it and fall
    // back to Charge, besides dropping the entry.
    page.refresh();
    QCOMPARE(page.showBox()->findData(int(HistoryPage::Show::Health)), -1);
    QCOMPARE(page.showing(), HistoryPage::Show::Charge);
    QCOMPARE(chartOf(page)->title(), QString("Charge over time"));
}

// The page is a widget and needs the QApplication this main creates.
QTEST_MAIN(TestHealthHistory)
#include "tst_healthhistory.moc"
