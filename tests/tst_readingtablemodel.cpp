/*
 * Checks that a table model passes on faithfully what its reading store says: every change signal,
 * the texts and titles, paging and sorting. A ChangeLog listens to the store and to the model and
 * writes both in the same words, so a change that is lost, added, reordered or given other rows
 * shows as a difference. Each change test opens the store, takes the log to clear it, makes a
 * change and takes it again. The memory store is driven by functions from a data table; the
 * database store runs once for each backend.
 */
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "core/storage/DatabaseReadingStore.h"
#include "core/storage/MemoryReadingStore.h"
#include "core/storage/ReadingArchive.h"
#include "ground/AppError.h"
#include "ui/storage/ReadingTableModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <functional>

namespace {
// The values follow the fields in order: unit, voltage, voltage state, temperature state, AH and
// WH charge, time. All are fixed but the unit and the stack, so
// showsTheStoresTextsAndTitles_data() can list them as expected texts.
ModuleReading reading(const QString& unit, const QString& stack = QString())
{
    ModuleReading r{unit, "49871", "Normal", "Low", "87", "85", QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33))};
    r.stack = stack;
    return r;
}

QList<ModuleReading> reply(const QStringList& units)
{
    QList<ModuleReading> readings;
    for (const QString& unit : units)
        readings.append(reading(unit));
    return readings;
}

// Writes one entry of the log, for instance "insert? 0-1" for two rows announced at the top. For a
// changed value the two numbers are the row and the column instead of a range.
QString span(const char* what, int first, int last)
{
    return QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last);
}

// What a store says of its changes and what its model tells the views, in
// the same words, so that the two can be compared.
struct ChangeLog
{
    QStringList store;
    QStringList model;

    // A question mark stands for the signal sent before a change, the bare word for the one after
    // it. The lambdas hold this, so the log has to stay where it was built for as long as the
    // store or the model may still signal.
    ChangeLog(const ReadingStore& source, const QAbstractItemModel& table)
    {
        QObject::connect(&source, &ReadingStore::aboutToReset, [this] { store << "reset?"; });
        QObject::connect(&source, &ReadingStore::wasReset, [this] { store << "reset"; });
        QObject::connect(&source, &ReadingStore::rowsAboutToBeInserted,
                         [this](int first, int last) { store << span("insert?", first, last); });
        QObject::connect(&source, &ReadingStore::rowsInserted,
                         [this](int first, int last) { store << span("insert", first, last); });
        QObject::connect(&source, &ReadingStore::rowsAboutToBeRemoved,
                         [this](int first, int last) { store << span("remove?", first, last); });
        QObject::connect(&source, &ReadingStore::rowsRemoved,
                         [this](int first, int last) { store << span("remove", first, last); });
        QObject::connect(&source, &ReadingStore::valueChanged,
                         [this](int row, int position) { store << span("value", row, position); });

        QObject::connect(&table, &QAbstractItemModel::modelAboutToBeReset, [this] { model << "reset?"; });
        QObject::connect(&table, &QAbstractItemModel::modelReset, [this] { model << "reset"; });
        // Makes a slot for a given word, since the four row signals of a model share their
        // arguments. Rows under a parent get a text that the store's side never writes, so they
        // make the two lists differ.
        const auto rows = [this](const char* what) {
            return [this, what](const QModelIndex& parent, int first, int last) {
                model << (parent.isValid() ? QStringLiteral("under a parent") : span(what, first, last));
            };
        };
        QObject::connect(&table, &QAbstractItemModel::rowsAboutToBeInserted, rows("insert?"));
        QObject::connect(&table, &QAbstractItemModel::rowsInserted, rows("insert"));
        QObject::connect(&table, &QAbstractItemModel::rowsAboutToBeRemoved, rows("remove?"));
        QObject::connect(&table, &QAbstractItemModel::rowsRemoved, rows("remove"));
        // The store reports one value at a time, so the model has to report one cell at a time. A
        // range of cells is logged as such and cannot match.
        QObject::connect(&table, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             model << (from == to ? span("value", from.row(), from.column())
                                                  : QStringLiteral("values of several cells"));
                         });
        // A table of readings never moves rows or changes its columns otherwise.
        QObject::connect(&table, &QAbstractItemModel::layoutChanged, [this] { model << "layout"; });
        QObject::connect(&table, &QAbstractItemModel::columnsInserted, [this] { model << "columns"; });
        QObject::connect(&table, &QAbstractItemModel::columnsRemoved, [this] { model << "columns"; });
        QObject::connect(&table, &QAbstractItemModel::rowsMoved, [this] { model << "moved"; });
        QObject::connect(&table, &QAbstractItemModel::headerDataChanged, [this] { model << "header"; });
    }

    // What both said since the last look, which must be the same.
    QStringList take()
    {
        // Both lists are emptied whether or not they agree, so each call covers only what happened
        // since the last. On a difference one sentence is returned in place of the entries, and
        // the caller's comparison fails with it in view.
        const QStringList said = std::exchange(model, {});
        if (said != std::exchange(store, {}))
            return {QStringLiteral("the model said otherwise than the store")};
        return said;
    }
};

// Covers only the rows the model has loaded so far, as rowCount() does not count pages of the
// store still to be fetched.
QStringList columnOf(const QAbstractItemModel& model, int column, int role = Qt::DisplayRole)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data(role).toString();
    return values;
}

const int UnitPosition = ReadingSchema::position(ReadingColumn::Unit);
const int IdPosition = ReadingSchema::position(ReadingColumn::Id);
} // namespace

// What a row of a table does to the memory store.
using StoreChange = std::function<void(MemoryReadingStore&)>;
// Lets the functions travel through addColumn() and QFETCH. The macro specialises a Qt template
// and so has to stand outside any namespace.
Q_DECLARE_METATYPE(StoreChange)

class TestReadingTableModel : public QObject
{
    Q_OBJECT
private slots:
    // Shared by the two database tests through the _data slots below. Its own name ends in _data,
    // so Qt Test does not run it as a test.
    void backends_data();
    void passesOnEachChangeOfTheMemoryStore_data();
    void passesOnEachChangeOfTheMemoryStore();
    void passesOnEachChangeOfTheDatabaseStore_data() { backends_data(); }
    void passesOnEachChangeOfTheDatabaseStore();
    void showsTheStoresTextsAndTitles_data();
    void showsTheStoresTextsAndTitles();
    void pagesAreReadAsTheViewAsksAndSortedByTheStore_data() { backends_data(); }
    void pagesAreReadAsTheViewAsksAndSortedByTheStore();
};

void TestReadingTableModel::backends_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("SQLite") << "sqlite";
    QTest::newRow("PostgreSQL") << "postgresql";
}

void TestReadingTableModel::passesOnEachChangeOfTheMemoryStore_data()
{
    QTest::addColumn<StoreChange>("change");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<int>("columns");
    // Units are ordered as numbers. 3 goes to row 0, 1 pushes in before it at row 0, 2 goes
    // between them at row 1, and 10 comes after all three at row 3; ordered as text, 10 would have
    // landed at row 1.
    QTest::newRow("a reply, each reading in its unit's place")
        << StoreChange([](MemoryReadingStore& s) { s.appendReadings(reply({"3", "1", "2", "10"})); })
        << QStringList({"insert? 0-0", "insert 0-0", "insert? 0-0", "insert 0-0", "insert? 1-1", "insert 1-1",
                        "insert? 3-3", "insert 3-3"})
        << QStringList({"1", "2", "3", "10"}) << ReadingSchema::ColumnCount;
    // A single reset() gives two pairs of signals, as many as a close followed by an open. Unit 5
    // then enters an empty table at row 0.
    QTest::newRow("a new reply replaces the table")
        << StoreChange([](MemoryReadingStore& s) {
               s.appendReadings(reply({"1", "2"}));
               s.reset();
               s.appendReadings(reply({"5"}));
           })
        << QStringList({"insert? 0-0", "insert 0-0", "insert? 1-1", "insert 1-1", "reset?", "reset", "reset?",
                        "reset", "insert? 0-0", "insert 0-0"})
        << QStringList({"5"}) << ReadingSchema::ColumnCount;
    // The second call changes nothing and must stay silent, hence one pair of resets for two
    // calls. The column appears by a reset and not by a column signal, which ChangeLog would
    // record as "columns".
    QTest::newRow("the stack's column comes and goes")
        << StoreChange([](MemoryReadingStore& s) {
               s.appendReadings(reply({"1"}));
               s.setShowsStack(true);
               s.setShowsStack(true);
           })
        << QStringList({"insert? 0-0", "insert 0-0", "reset?", "reset"}) << QStringList({"1"})
        << ReadingSchema::ColumnCount + 1;
    QTest::newRow("closed") << StoreChange([](MemoryReadingStore& s) { s.close(); }) << QStringList({"reset?", "reset"})
                            << QStringList() << ReadingSchema::ColumnCount;
}

void TestReadingTableModel::passesOnEachChangeOfTheMemoryStore()
{
    QFETCH(StoreChange, change);
    QFETCH(QStringList, said);
    QFETCH(QStringList, units);
    QFETCH(int, columns);
    MemoryReadingStore store;
    // Built while the store is still closed, so that opening it is already a change the model has
    // to pass on.
    ReadingTableModel model(store);
    // Checks the model's own consistency whenever it signals, and reports through Qt Test, so a
    // breach fails the running test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ChangeLog log(store, model);
    store.open();
    QCOMPARE(log.take(), QStringList({"reset?", "reset"}));
    change(store);
    QCOMPARE(log.take(), said);
    QCOMPARE(columnOf(model, UnitPosition), units);
    QCOMPARE(model.columnCount(), columns);
    // The memory store holds all its rows, so there is never a page to fetch.
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

void TestReadingTableModel::passesOnEachChangeOfTheDatabaseStore()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    // A run for PostgreSQL is skipped where no such server can be used, so the SQLite row still
    // counts on its own.
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    ReadingArchive archive(session);
    DatabaseReadingStore store(archive);
    ReadingTableModel model(store);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ChangeLog log(store, model);
    store.open();
    QCOMPARE(log.take(), QStringList({"reset?", "reset"}));

    // Shown at the top at once, newest first; the identifiers follow once stored.
    store.appendReadings(reply({"1", "2"}));
    // The two readings come as one insert of rows 0 to 1, with the later one on top, so the units
    // read 2, 1. The identifiers are known only after storing and arrive as one changed value for
    // each row.
    QCOMPARE(log.take(), QStringList({"insert? 0-1", "insert 0-1", span("value", 0, IdPosition),
                                      span("value", 1, IdPosition)}));
    QCOMPARE(columnOf(model, UnitPosition), QStringList({"2", "1"}));
    QVERIFY(!model.index(0, IdPosition).data().toString().isEmpty());

    // A reply the archive refuses is taken back from the top.
    archive.close();
    // The rows are shown before they are written. When the closed archive refuses them, the store
    // must take them off again before the exception reaches the caller, or the table would show a
    // reading that was never kept.
    QVERIFY_THROWS_EXCEPTION(AppError, store.appendReadings(reply({"3"})));
    QCOMPARE(log.take(), QStringList({"insert? 0-0", "insert 0-0", "remove? 0-0", "remove 0-0"}));
    QCOMPARE(columnOf(model, UnitPosition), QStringList({"2", "1"}));
    // Opens the table afresh after the refused reply. The log is taken only to clear it, so that
    // the next comparison starts empty.
    store.close();
    store.open();
    log.take();

    // Rows of the filter, of one stack, the stack's column: each a table read again.
    store.setFilters({{ReadingColumn::Unit, QStringLiteral("1")}});
    QCOMPARE(log.take(), QStringList({"reset?", "reset"}));
    QCOMPARE(columnOf(model, UnitPosition), QStringList({"1"}));
    store.setFilters({});
    store.setStack(QString());
    store.setShowsStack(true);
    // One pair of resets for each of the three calls before it: the filter removed, the stack
    // chosen, the column shown.
    QCOMPARE(log.take(), QStringList({"reset?", "reset", "reset?", "reset", "reset?", "reset"}));
    QCOMPARE(model.columnCount(), ReadingSchema::ColumnCount + 1);
    QCOMPARE(model.headerData(ReadingStore::StackPosition, Qt::Horizontal).toString(), ReadingStore::StackTitle);

    // A sort asked of the model reads the store again in that order.
    model.sort(UnitPosition, Qt::AscendingOrder);
    QCOMPARE(store.order(), (ReadingOrder{ReadingColumn::Unit, ReadingOrder::Direction::Ascending}));
    QCOMPARE(columnOf(model, UnitPosition), QStringList({"1", "2"}));
    // The stack is no column to sort by, so the order stays with the unit. The log still counts
    // two resets for the two sorts.
    model.sort(ReadingStore::StackPosition, Qt::DescendingOrder); // never by the stack
    QCOMPARE(store.order().column, ReadingColumn::Unit);
    QCOMPARE(log.take(), QStringList({"reset?", "reset", "reset?", "reset"}));
    store.close();
    QCOMPARE(log.take(), QStringList({"reset?", "reset"}));
    QCOMPARE(model.rowCount(), 0);
}

void TestReadingTableModel::showsTheStoresTextsAndTitles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QStringList>("row");
    // Nine texts: the eight columns of the schema and the stack. The date is written the German
    // way because the test sets that locale, which makes a date in a fixed format stand out.
    const QStringList texts({"1", "16.03.2025 14:05:33", "1", "49871", "Normal", "Low", "87", "85", "tower-a"});
    QTest::newRow("display") << int(Qt::DisplayRole) << texts;
    QTest::newRow("tool tip") << int(Qt::ToolTipRole) << texts;
    // Edited values are the store's own: the time as a time, written by Qt.
    QTest::newRow("edit") << int(Qt::EditRole)
                          << QStringList({"1", "2025-03-16T14:05:33.000", "1", "49871", "Normal", "Low", "87", "85",
                                          "tower-a"});
    QTest::newRow("other roles are empty") << int(Qt::DecorationRole) << QStringList(9, QString());
}

void TestReadingTableModel::showsTheStoresTextsAndTitles()
{
    QFETCH(int, role);
    QFETCH(QStringList, row);
    // Set before the model is read, as the display text of the time depends on it. The end of the
    // test goes back to the C locale, so that later tests do not inherit the German one.
    QLocale::setDefault(QLocale("de_DE"));
    MemoryReadingStore store;
    ReadingTableModel model(store);
    store.open();
    store.appendReadings({reading("1", "tower-a")});
    store.setShowsStack(true);
    QStringList shown;
    for (int column = 0; column < model.columnCount(); ++column)
        shown << model.index(0, column).data(role).toString();
    QCOMPARE(shown, row);
    // One column and one row past the end: the model must answer with an invalid value.
    QVERIFY(!model.index(0, model.columnCount()).data(role).isValid());
    QVERIFY(!model.index(1, 0).data(role).isValid());

    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"ID", "Date", "Unit", "Volt", "Volt_State", "Temp_State", "Coulomb AH %",
                                  "Coulomb WH %", "Stack"}));
    QVERIFY(!model.headerData(model.columnCount(), Qt::Horizontal).isValid());
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1); // rows are counted from one
    QLocale::setDefault(QLocale::c());
}

void TestReadingTableModel::pagesAreReadAsTheViewAsksAndSortedByTheStore()
{
    QFETCH(QString, backend);
    TestEnvironment env;
    DatabaseSession session(env.programDir());
    SKIP_WITHOUT_POSTGRES(TestDatabase::logOnAfresh(backend, session));
    // Two full pages and ten rows, so that opening, a full further page and a last partial page
    // are all needed to read the table.
    const int rows = 2 * DatabaseReadingStore::PageSize + 10;
    QStringList units;
    for (int unit = 0; unit < rows; ++unit)
        units << QString::number(unit);
    DatabaseReadingStore store(session);
    store.open();
    // Written and closed before the model exists, so that the next open has to read from the
    // database and shows one page only.
    store.appendReadings(reply(units));
    store.close();

    ReadingTableModel model(store);
    store.open();
    QCOMPARE(model.rowCount(), DatabaseReadingStore::PageSize); // one page, not the table
    QVERIFY(model.canFetchMore(QModelIndex()));
    QVERIFY(!model.canFetchMore(model.index(0, 0))); // a table: no rows under rows
    // The tester reads a page itself, as a view scrolling down would.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Attached after the tester, which has fetched on its own by then. Its pages are therefore not
    // in the log, and only the loop's fetches are counted.
    ChangeLog log(store, model);
    int fetches = 0;
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        // Opening has read one page, so at most two are left. The limit ends the test if
        // canFetchMore() never turned false.
        QVERIFY(++fetches < 3);
    }
    QCOMPARE(model.rowCount(), rows);
    // Each fetch leaves two entries, the announcement and the insert.
    QCOMPARE(log.take().size(), 2 * fetches); // each page inserted at the end
    QStringList newestFirst = units;
    std::reverse(newestFirst.begin(), newestFirst.end());
    QCOMPARE(columnOf(model, UnitPosition), newestFirst);

    // Sorted by the store: its first page again, in that order.
    model.sort(UnitPosition, Qt::DescendingOrder);
    QCOMPARE(model.rowCount(), DatabaseReadingStore::PageSize);
    // Units are compared as text, where "99" beats "100" or "209". This expectation holds for a
    // PageSize from 45 to 490: below that there is no unit 99, above it 990 would come first.
    QCOMPARE(model.index(0, UnitPosition).data().toString(), QString("99")); // the text order
    QCOMPARE(store.order(), (ReadingOrder{ReadingColumn::Unit, ReadingOrder::Direction::Descending}));
}

QTEST_MAIN(TestReadingTableModel)
#include "tst_readingtablemodel.moc"
