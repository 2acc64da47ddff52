/*
 * Checks the page that charts the charge of each unit over time: when it queries, what it draws
 * and how its legend reads. Most tests feed a RunHistory by hand and show a HistoryPage of their
 * own; one goes through the main window and a pseudo-terminal. The page queries its source, keeps
 * the result in shown(), and draws series, unit choices and legend from it. The refreshed signal
 * marks a finished query, so counting it shows which actions query and which only redraw.
 */
#include "HistoryChart.h"
#include "PtyPair.h"
#include "TestWindow.h"
#include "core/storage/DatabaseHistory.h"
#include "core/storage/RunHistory.h"
#include "ui/replies/HistoryLegend.h"
#include "ui/replies/HistoryPage.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {
// The readings of a run, counting what the page asks for.
class CountingHistory : public RunHistory
{
public:
    // Notes the request and then passes it on, so the page gets real results while the test counts
    // the calls.
    HistoryResult query(HistoryRange range, const QDateTime& now, int columns) override
    {
        ++calls;
        lastRange = range;
        lastColumns = columns;
        return RunHistory::query(range, now, columns);
    }
    int calls = 0;
    HistoryRange lastRange = HistoryRange::All;
    int lastColumns = 0;
};

// Keeps the order of the chart, which the tests compare along with the names.
QStringList seriesNames(const HistoryPage& page)
{
    QStringList names;
    for (QAbstractSeries* series : chartOf(page)->series())
        names << series->name();
    return names;
}

// Includes the first entry, "All units", so unit entries start at index 1.
QStringList unitChoices(const HistoryPage& page)
{
    QStringList items;
    for (int i = 0; i < page.unitBox()->count(); ++i)
        items << page.unitBox()->itemText(i);
    return items;
}

// Only the unit, the charge and the time vary; the other fields are constants the checks do not
// look at.
ModuleReading reading(const QString& unit, const QString& charge, const QDateTime& created)
{
    return {unit, "49871", "Normal", "Normal", charge, "85", created};
}
} // namespace

class TestHistoryPage : public QObject
{
    Q_OBJECT
private slots:
    void queriesOnlyWhileShown();
    void choiceBoxesWidenForLongerEntriesOnceShown();
    void chartsEveryUnitOrThePickedOne();
    void failureIsShownOnThePage();
    void windowChartsTheReadingsOfThisRun();
    void legendNamesEachUnitBesideItsColour_data();
    void legendNamesEachUnitBesideItsColour();
};

// A hidden page must not query, however often readings arrive, and a shown one must gather a burst
// into one query.
void TestHistoryPage::queriesOnlyWhileShown()
{
    TestEnvironment env;
    CountingHistory history;
    HistoryPage page([&history] { return &history; }, env);
    page.resize(800, 500);
    page.readingsAdded();
    // The query may be put off, so the wait gives it time to happen before its absence is checked.
    QTest::qWait(400);
    QCOMPARE(history.calls, 0);

    page.show();
    QTRY_COMPARE(history.calls, 1);
    QCOMPARE(history.lastRange, HistoryRange::LastDay);
    QVERIFY(history.lastColumns > 100 && history.lastColumns < 800); // the plot, not the page
    // One column for each pixel of the plot's width, so the history does not return more points
    // than can be drawn.
    QCOMPARE(history.lastColumns, page.plotColumns());
    // A burst of replies is one query.
    for (int i = 0; i < 5; ++i)
        page.readingsAdded();
    QTRY_COMPARE(history.calls, 2);
    // QTRY_COMPARE stops at the first match, so this wait is needed to catch a third query that
    // comes late.
    QTest::qWait(400);
    QCOMPARE(history.calls, 2);

    page.hide();
    page.readingsAdded();
    QTest::qWait(400);
    QCOMPARE(history.calls, 2);
}

// By default Qt measures a combo box's entries when it is first shown and then keeps that width.
// The long entry is therefore added after the page is on screen, where the width must still
// follow.
void TestHistoryPage::choiceBoxesWidenForLongerEntriesOnceShown()
{
    TestEnvironment env;
    RunHistory history;
    HistoryPage page([&history] { return &history; }, env);
    page.resize(800, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (QComboBox* box : {page.unitBox(), page.moduleBox(), page.cellBox(), page.showBox()}) {
        const int before = box->sizeHint().width();
        box->addItem(QString(40, QLatin1Char('W')));
        QVERIFY2(box->sizeHint().width() > before + 100, qPrintable(box->objectName()));
    }
}

// Goes from all units to one, then to a wider and a narrower range, and checks that the picked
// unit survives each change.
void TestHistoryPage::chartsEveryUnitOrThePickedOne()
{
    TestEnvironment env;
    const QDateTime now(QDate(2025, 3, 16), QTime(14, 0));
    env.setNow(now);
    RunHistory history;
    for (int minute = 50; minute > 0; minute -= 10)
        for (const char* unit : {"10", "2", "1"})
            history.add(reading(unit, QString::number(40 + minute), now.addSecs(-60 * minute)));
    // Three days old: outside the last day, which is shown at first, but inside the last week.
    history.add(reading("3", "77", now.addDays(-3)));
    HistoryPage page([&history] { return &history; }, env);
    QSignalSpy refreshed(&page, &HistoryPage::refreshed);
    page.resize(900, 500);
    page.show();
    QTRY_COMPARE(refreshed.count(), 1);
    QCOMPARE(seriesNames(page), QStringList({"Unit 1", "Unit 2", "Unit 10"}));
    QCOMPARE(unitChoices(page), QStringList({"All units", "Unit 1", "Unit 2", "Unit 10"}));
    auto* first = static_cast<QLineSeries*>(chartOf(page)->series().constFirst());
    QCOMPARE(first->points(), page.shown().units[0].points);
    // One point for each reading, at 50, 40, 30, 20 and 10 minutes ago: they lie far enough apart
    // not to share a column.
    QCOMPARE(first->count(), 5);
    QVERIFY(page.statusLabel()->text().isEmpty());

    page.unitBox()->setCurrentIndex(2);
    QCOMPARE(seriesNames(page), QStringList({"Unit 2"}));
    QCOMPARE(refreshed.count(), 1); // picking a unit needs no query

    // A wider range brings unit 3; the picked unit stays picked.
    page.rangeBox()->setCurrentIndex(page.rangeBox()->findData(int(HistoryRange::LastWeek)));
    // Compared without waiting, because a change of range queries at once, unlike readings that
    // arrive.
    QCOMPARE(refreshed.count(), 2);
    QCOMPARE(unitChoices(page), QStringList({"All units", "Unit 1", "Unit 2", "Unit 3", "Unit 10"}));
    QCOMPARE(page.unitBox()->currentText(), QString("Unit 2"));
    QCOMPARE(seriesNames(page), QStringList({"Unit 2"}));

    // Nothing in the last hour for a unit read three days ago.
    page.unitBox()->setCurrentIndex(page.unitBox()->findText("Unit 3"));
    page.rangeBox()->setCurrentIndex(page.rangeBox()->findData(int(HistoryRange::LastHour)));
    QCOMPARE(page.unitBox()->currentText(), QString("Unit 3"));
    // The picked unit stays in the box although the range has no reading of it. The chart is then
    // empty and the status says why, instead of the page going back to all units.
    QVERIFY(seriesNames(page).isEmpty());
    QCOMPARE(page.statusLabel()->text(), QString("No readings in this range"));
}

// The session is never logged on, so the query fails. Its message must reach the status label, and
// the chart and the unit choices stay bare.
void TestHistoryPage::failureIsShownOnThePage()
{
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    DatabaseHistory history(session);
    HistoryPage page([&history] { return &history; }, env);
    // Called directly, refresh() queries even though the page was not shown.
    page.refresh();
    QCOMPARE(page.statusLabel()->text(), QString("Not logged on"));
    QVERIFY(chartOf(page)->series().isEmpty());
    QCOMPARE(unitChoices(page), QStringList({"All units"}));
}

void TestHistoryPage::windowChartsTheReadingsOfThisRun()
{
    TestWindow f;
    MainWindow& window = f.window;
    PtyPair device;
    f.usePort(device.slavePath());
    window.connectPort();
    // Stops the window's own first poll, which could otherwise send a command between the ones
    // answered by hand below.
    window.firstPollDelay().stop();
    QTabWidget* pages = f.ui().readingPages;
    HistoryPage* history = window.historyPage();
    QCOMPARE(pages->tabText(pages->indexOf(history)), QString("History"));
    QSignalSpy refreshed(history, &HistoryPage::refreshed);

    // Unit 1 reports a charge of 61% and then 63%. Unit 2 has "n/a" for its charge, so it gives no
    // point and no line.
    for (const char* charge : {"61%", "63%"}) {
        answerCommand(window, device, "unit",
                      QByteArray("Index  Volt   Curr   Tempr  Tlow   Thigh  Vlow   Vhigh  Base.St  Curr.St  "
                                 "Volt.St  Temp.St  Coulomb  Time                 WH.Coulomb\r\n"
                                 "1  49871  -1200  23000  22400  23400  3320  3330  Dischg  Normal  Normal  "
                                 "Normal  ") +
                          charge +
                          "  2025-03-16 14:05:33  80%\r\n"
                          "2  49871  -1200  23000  22400  23400  3320  3330  Dischg  Normal  Normal  Normal  "
                          "n/a  2025-03-16 14:05:33  80%\r\n");
    }
    QCOMPARE(refreshed.count(), 0); // not on screen: not asked

    window.resize(1200, 800);
    window.show();
    pages->setCurrentWidget(history);
    // The replies came while the page was hidden, so this one query on showing has to bring in
    // both.
    QTRY_COMPARE(refreshed.count(), 1);
    QCOMPARE(seriesNames(*history), QStringList({"Unit 1"}));
    const QList<QPointF> points = history->shown().units[0].points;
    QCOMPARE(points.size(), 1);    // both replies fall into one pixel column of the day
    QCOMPARE(points[0].y(), 63.0); // the later reply
}

// Two units fit easily, sixteen are the most that must fit without scrolling, and a hundred need
// it.
void TestHistoryPage::legendNamesEachUnitBesideItsColour_data()
{
    QTest::addColumn<int>("units");
    QTest::newRow("two units") << 2;
    QTest::newRow("a stack of sixteen") << 16;
    QTest::newRow("a hundred units") << 100;
}

void TestHistoryPage::legendNamesEachUnitBesideItsColour()
{
    QFETCH(int, units);
    TestEnvironment env;
    const QDateTime now(QDate(2025, 3, 16), QTime(14, 0));
    env.setNow(now);
    RunHistory history;
    QStringList names;
    for (int unit = 1; unit <= units; ++unit) {
        // The remainder keeps the charge within 0 to 99: unit 100 gets 0. The readings share one
        // time, as the lines' shape does not matter here.
        history.add(reading(QString::number(unit), QString::number(unit % 100), now.addSecs(-600)));
        names << QString("Unit %1").arg(unit);
    }
    HistoryPage page([&history] { return &history; }, env);
    QSignalSpy refreshed(&page, &HistoryPage::refreshed);
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(refreshed.count(), 1);
    QTest::qWait(50); // the legend's rows settle with the layout
    HistoryLegend* legend = page.legend();
    // The chart's built-in legend is off, so the names are not shown twice.
    QVERIFY(!chartOf(page)->legend()->isVisible());
    QVERIFY(legend->isVisible());

    // Each name, in the chart's order, beside its line's colour.
    const QList<QAbstractSeries*> series = chartOf(page)->series();
    QCOMPARE(legend->count(), units);
    QSet<QRgb> colours;
    for (int i = 0; i < units; ++i) {
        QListWidgetItem* entry = legend->item(i);
        QCOMPARE(entry->text(), names[i]);
        const QColor line = static_cast<QLineSeries*>(series[i])->color();
        QCOMPARE(legend->colourAt(i), line);
        // Reads the colour from the middle of the drawn icon, away from its edges, to check what
        // is painted and not only what colourAt() says.
        const QImage swatch = entry->icon().pixmap(legend->iconSize()).toImage();
        QCOMPARE(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2).rgb(), line.rgb());
        if (i < 16)
            colours.insert(line.rgb());
        QCOMPARE(QAccessible::queryAccessibleInterface(legend)->child(i)->text(QAccessible::Name), names[i]);
    }
    // The set collects the first sixteen lines at most, so with a hundred units colours may repeat
    // from the seventeenth on.
    QCOMPARE(colours.size(), std::min(units, 16)); // a stack's modules are told apart by colour too

    // Readable: every name whole and clear of its neighbours, reached by
    // scrolling when there are many; the plot keeps most of the page.
    QVERIFY2(legend->height() <= HistoryLegend::VisibleRows * legend->gridSize().height() + 4,
             qPrintable(QString::number(legend->height())));
    QVERIFY(page.plotView()->height() > page.height() / 2);
    for (int i = 0; i < units; ++i) {
        QListWidgetItem* entry = legend->item(i);
        // The rectangle is in the coordinates of the visible area, so the entry has to be scrolled
        // into view before it is measured.
        legend->scrollToItem(entry);
        const QRect cell = legend->visualItemRect(entry);
        QVERIFY2(legend->viewport()->rect().contains(cell), qPrintable(entry->text()));
        QVERIFY(cell.width() >=
                legend->iconSize().width() + legend->fontMetrics().horizontalAdvance(entry->text()));
        if (i > 0) {
            const QRect before = legend->visualItemRect(legend->item(i - 1));
            // Neighbours are clear of each other if they are on different rows or if the earlier
            // one ends to the left of the later one.
            QVERIFY2(before.top() != cell.top() || before.right() < cell.left(), qPrintable(entry->text()));
        }
    }
    const bool scrolls = legend->verticalScrollBar()->maximum() > 0;
    QCOMPARE(scrolls, units > 16);

    // One unit picked: the legend names it alone, in its colour.
    page.unitBox()->setCurrentIndex(2);
    QCOMPARE(legend->count(), 1);
    // Index 2 of the box is "Unit 2", as "All units" takes index 0, while names starts with unit 1
    // at index 0.
    QCOMPARE(legend->item(0)->text(), names[1]);
    QCOMPARE(legend->colourAt(0), static_cast<QLineSeries*>(chartOf(page)->series()[0])->color());
}

QTEST_MAIN(TestHistoryPage)
#include "tst_historypage.moc"
