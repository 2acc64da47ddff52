#include "ground/AppError.h"
#include "core/storage/DateTimeText.h"
#include "core/storage/MemoryReadingStore.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
UnitRecord reading(const QString& unit, const QString& coulomb = "87")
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
    void keepsRecordsInUnitTextOrder();
    void cutsTextsToTwentyCharacters();
    void appendingToAClosedStoreFails();
    void resetLeavesAnOpenEmptyStore();
    void afterPostErrorReachesTheCallerRecordStays();
    void fieldLookupIgnoresCase();
    void createdFormatting_data();
    void createdFormatting();
};

void TestMemoryStore::fieldsInTheirOrderWithLabels()
{
    MemoryReadingStore store;
    QStringList names;
    QStringList titles;
    for (int i = 0; i < store.columnCount(); ++i) {
        names << store.fields()[i].name;
        titles << store.headerData(i, Qt::Horizontal).toString();
    }
    QCOMPARE(names, QStringList({"VAVAVURIR_ID", "Created", "Unit", "Volt", "Volt_State", "Temp_State",
                                 "Coulomb", "Coulomb_WH"}));
    QCOMPARE(titles, QStringList({"ID", "Date", "Unit", "Volt", "Volt_State", "Temp_State", "Coulomb AH %",
                                  "Coulomb WH %"}));
}

void TestMemoryStore::keepsRecordsInUnitTextOrder()
{
    MemoryReadingStore store;
    QAbstractItemModelTester tester(&store, QAbstractItemModelTester::FailureReportingMode::QtTest);
    store.reset();
    QSignalSpy posted(&store, &ReadingStore::afterPost);
    for (int unit : {3, 12, 1, 10, 2, 11, 3})
        store.append(reading(QString::number(unit), QString::number(unit * 10)), QString::number(unit));
    QCOMPARE(posted.count(), 7);
    QStringList order;
    for (int row = 0; row < store.rowCount(); ++row) {
        order << store.valueText(row, "Unit");
        QCOMPARE(store.valueText(row, "VAVAVURIR_ID"), store.valueText(row, "Unit"));
    }
    QCOMPARE(order, QStringList({"1", "10", "11", "12", "2", "3", "3"}));
}

void TestMemoryStore::cutsTextsToTwentyCharacters()
{
    MemoryReadingStore store;
    store.open();
    UnitRecord r = reading("1");
    r.volt = QString(25, 'v');
    r.voltState.clear();
    r.tempState.clear();
    store.append(r, "1");
    QCOMPARE(store.valueText(0, "Volt"), QString(20, 'v'));
    QCOMPARE(store.valueText(0, "Volt_State"), QString());
}

void TestMemoryStore::appendingToAClosedStoreFails()
{
    MemoryReadingStore store;
    QSignalSpy posted(&store, &ReadingStore::afterPost);
    QVERIFY_THROWS_EXCEPTION(AppError, store.append(reading("1"), "1"));
    QCOMPARE(store.rowCount(), 0);
    QCOMPARE(posted.count(), 0);
}

void TestMemoryStore::resetLeavesAnOpenEmptyStore()
{
    MemoryReadingStore store;
    store.reset();
    QVERIFY(store.isOpen());
    store.append(reading("1"), "1");
    QSignalSpy resets(&store, &QAbstractItemModel::modelReset);
    store.reset();
    QVERIFY(store.isOpen());
    QCOMPARE(store.rowCount(), 0);
    QCOMPARE(resets.count(), 2); // close and open, both seen by bound views
}

void TestMemoryStore::afterPostErrorReachesTheCallerRecordStays()
{
    MemoryReadingStore store;
    store.open();
    connect(&store, &ReadingStore::afterPost, this, [] { throw AppError("chart failed"); });
    QVERIFY_THROWS_EXCEPTION(AppError, store.append(reading("1"), "1"));
    QCOMPARE(store.rowCount(), 1);
}

void TestMemoryStore::fieldLookupIgnoresCase()
{
    MemoryReadingStore store;
    QCOMPARE(store.fieldIndex("COULOMB_WH"), 7);
    QCOMPARE(store.fieldIndex("unit"), 2);
    QCOMPARE(store.fieldIndex("nothing"), -1);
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
    formatted.replace(QChar(' '), QChar(0x202F)).replace(QChar(0x202F), ' ');
    text.replace(QChar(0x202F), ' ');
    QCOMPARE(formatted, text);
}

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "tst_memorystore.moc"
