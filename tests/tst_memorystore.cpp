/*
 * Tests the in-memory reading store and the text made from a creation time. Readings built by a
 * shared helper go in through appendReadings, and the checks read them back row by row as column
 * text, so order, truncation and signals are seen from outside the store. A store starts closed,
 * so the tests that append with success call open or reset first. QtTest pairs each slot ending in
 * _data with the slot of the same name and runs that one once per row.
 */
#include "ground/AppError.h"
#include "ground/DateTimeText.h"
#include "core/storage/MemoryReadingStore.h"

#include "StoreChangeCheck.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The initialiser is positional, so its values must follow the field order of ModuleReading. A
// test can pass its own coulomb text to tell readings of the same unit apart.
ModuleReading reading(const QString& unit, const QString& coulomb = "87")
{
    return {
        unit, "49871", "Normal", "Normal", coulomb, "85", QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33))};
}
} // namespace

class TestMemoryStore : public QObject
{
    Q_OBJECT
private slots:
    void fieldsInTheirOrderWithLabels();
    void keepsRecordsInUnitOrder_data();
    void keepsRecordsInUnitOrder();
    void cutsTextsToTwentyCharacters();
    void appendingToAClosedStoreFails();
    void equalUnitsKeepTheirArrivalOrder();
    void resetLeavesAnOpenEmptyStore();
    void handlerErrorReachesTheCallerRecordStays();
    void createdFormatting_data();
    void createdFormatting();
};

void TestMemoryStore::fieldsInTheirOrderWithLabels()
{
    // The store is not opened here: names and titles must be there for a closed store too.
    MemoryReadingStore store;
    QStringList names;
    QStringList titles;
    for (int i = 0; i < store.columnCount(); ++i) {
        names << store.columnName(ReadingSchema::at(i));
        titles << store.columnTitle(i);
    }
    QCOMPARE(names, QStringList({"VAVAVURIR_ID", "Created", "Unit", "Volt", "Volt_State", "Temp_State",
                                 "Coulomb", "Coulomb_WH"}));
    QCOMPARE(titles, QStringList({"ID", "Date", "Unit", "Volt", "Volt_State", "Temp_State", "Coulomb AH %",
                                  "Coulomb WH %"}));
}

void TestMemoryStore::keepsRecordsInUnitOrder_data()
{
    QTest::addColumn<QStringList>("arriving");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("numbers by value")
        << QStringList({"3", "12", "1", "10", "2", "11"}) << QStringList({"1", "2", "3", "10", "11", "12"});
    QTest::newRow("a stack of sixteen, reversed")
        << QStringList(
               {"16", "15", "14", "13", "12", "11", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"})
        << QStringList(
               {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"});
    // Only a text made wholly of digits counts as a number, so "1a" sorts with the texts. Those
    // compare by character code: the empty text first, then "1a", "A" and "b", capitals before
    // small letters.
    QTest::newRow("other texts after the numbers, by text")
        << QStringList({"b", "10", "A", "2", "", "1a"}) << QStringList({"2", "10", "", "1a", "A", "b"});
    // By text "010" would come first; by value 2 < 9 < 10. The zeros stay in the kept text.
    QTest::newRow("leading zeros count by value")
        << QStringList({"010", "9", "02"}) << QStringList({"02", "9", "010"});
    // Both values exceed a signed 64-bit integer, and by text the 20-digit one would come first.
    // The order must not depend on a conversion that overflows.
    QTest::newRow("longer than any integer") << QStringList({"12345678901234567890", "9999999999999999999"})
                                             << QStringList({"9999999999999999999", "12345678901234567890"});
    // A sign or a leading blank makes a text of the number. Among these the character codes
    // decide: blank, then plus, then minus.
    QTest::newRow("blanks and signs are texts")
        << QStringList({" 1", "-1", "+1", "1"}) << QStringList({"1", " 1", "+1", "-1"});
}

void TestMemoryStore::keepsRecordsInUnitOrder()
{
    QFETCH(QStringList, arriving);
    QFETCH(QStringList, kept);
    MemoryReadingStore store;
    // Declared after the store, so it is destroyed while the store still exists.
    StoreChangeCheck check(store);
    store.reset();
    QSignalSpy added(&store, &ReadingStore::readingAdded);
    QList<ModuleReading> readings;
    for (const QString& unit : arriving)
        readings.append(reading(unit));
    store.appendReadings(readings);
    // One append call with several readings still signals once for each reading.
    QCOMPARE(added.count(), arriving.size());
    QStringList order;
    for (int row = 0; row < store.rowCount(); ++row) {
        order << store.valueText(row, ReadingColumn::Unit);
        QCOMPARE(store.valueText(row, ReadingColumn::Id), store.valueText(row, ReadingColumn::Unit));
    }
    QCOMPARE(order, kept);
}

void TestMemoryStore::equalUnitsKeepTheirArrivalOrder()
{
    MemoryReadingStore store;
    store.reset();
    // "10" arrives between the two "3" readings, so a correct result needs both sorting and a
    // stable place among equals. The second call shows that a later batch also goes behind the
    // equal units already held.
    store.appendReadings({reading("3", "first"), reading("10", "x"), reading("3", "second")});
    store.appendReadings({reading("3", "third")});
    QStringList charges;
    for (int row = 0; row < store.rowCount(); ++row)
        charges << store.valueText(row, ReadingColumn::Coulomb);
    QCOMPARE(charges, QStringList({"first", "second", "third", "x"}));
}

void TestMemoryStore::cutsTextsToTwentyCharacters()
{
    MemoryReadingStore store;
    store.open();
    ModuleReading r = reading("1");
    r.volt = QString(25, 'v');
    r.voltState.clear();
    r.tempState.clear();
    r.moduleText = QString(25, 'u');
    store.appendReadings({r});
    // 25 characters go in and 20 come out. The Id is cut as well, since it is taken from
    // moduleText.
    QCOMPARE(store.valueText(0, ReadingColumn::Volt), QString(20, 'v'));
    QCOMPARE(store.valueText(0, ReadingColumn::VoltState), QString());
    QCOMPARE(store.valueText(0, ReadingColumn::Id), QString(20, 'u'));
}

void TestMemoryStore::appendingToAClosedStoreFails()
{
    MemoryReadingStore store;
    QSignalSpy added(&store, &ReadingStore::readingAdded);
    try {
        // Without an exception QFAIL ends the test here. With one, the checks below make sure that
        // the refused reading left neither a row nor a signal.
        store.appendReadings({reading("1")});
        QFAIL("appended to a closed store");
    } catch (const AppError& error) {
        QVERIFY2(error.text().contains("closed dataset"), qPrintable(error.text()));
    }
    QCOMPARE(store.rowCount(), 0);
    QCOMPARE(added.count(), 0);
}

void TestMemoryStore::resetLeavesAnOpenEmptyStore()
{
    MemoryReadingStore store;
    store.reset();
    QVERIFY(store.isOpen());
    store.appendReadings({reading("1")});
    // The spy is created after the first reset, so it counts the signals of the second one alone.
    QSignalSpy resets(&store, &ReadingStore::wasReset);
    store.reset();
    QVERIFY(store.isOpen());
    QCOMPARE(store.rowCount(), 0);
    QCOMPARE(resets.count(), 2); // close and open, both seen by bound views
}

void TestMemoryStore::handlerErrorReachesTheCallerRecordStays()
{
    MemoryReadingStore store;
    store.open();
    // The connection is direct, so the exception passes through the emit into appendReadings and
    // on to its caller. The row count of 1 shows that the record is inserted before the signal
    // goes out and is not taken back.
    connect(&store, &ReadingStore::readingAdded, this, [] { throw AppError("chart failed"); });
    QVERIFY_THROWS_EXCEPTION(AppError, store.appendReadings({reading("1")}));
    QCOMPARE(store.rowCount(), 1);
}

void TestMemoryStore::createdFormatting_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << "de_DE" << QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33))
                            << "16.03.2025 14:05:33";
    QTest::newRow("midnight is the date alone")
        << "de_DE" << QDateTime(QDate(2025, 3, 16), QTime(0, 0)) << "16.03.2025";
    // The time is left out only at exactly 00:00:00.000. One millisecond later it is shown,
    // although the seconds printed are still zero.
    QTest::newRow("one millisecond past midnight")
        << "de_DE" << QDateTime(QDate(2025, 3, 16), QTime(0, 0, 0, 1)) << "16.03.2025 00:00:00";
    QTest::newRow("American, four-digit year")
        << "en_US" << QDateTime(QDate(2025, 3, 16), QTime(14, 5, 33)) << "3/16/2025 2:05:33\u202fPM";
}

void TestMemoryStore::createdFormatting()
{
    QFETCH(QString, locale);
    QFETCH(QDateTime, created);
    QFETCH(QString, text);
    QString formatted = formatCreated(created, QLocale(locale));
    // Locale data may put a narrow no-break space or an ordinary one before PM. Both sides end up
    // with ordinary spaces, so either form passes.
    formatted.replace(QChar(' '), QChar(0x202F)).replace(QChar(0x202F), ' ');
    text.replace(QChar(0x202F), ' ');
    QCOMPARE(formatted, text);
}

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "tst_memorystore.moc"
