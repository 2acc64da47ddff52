/*
 * Checks the built-in command catalogue without a device: its size, the order of chosen entries,
 * that no entry has an empty text, and how a typed line is matched to its hint. The hint rows come
 * from the _data slot, which Qt Test calls before hintLookup() and whose columns QFETCH reads by
 * name.
 */
#include "core/console/CommandCatalogue.h"

#include <QTest>

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    void holdsTheDevicesCommandsInOrder();
    void hintLookup_data();
    void hintLookup();
};

void TestCatalogue::holdsTheDevicesCommandsInOrder()
{
    const auto& entries = CommandCatalogue::entries();
    // The count and the numbered positions depend on each other: an entry added before index 18
    // moves unit, reg75020status and tdsgcmd by one, so all three checks have to follow.
    QCOMPARE(entries.size(), 59);
    QCOMPARE(entries.first().command, QString("dc"));
    QCOMPARE(entries.first().description, QString("Addr show - adc"));
    QCOMPARE(entries[18].command, QString("unit"));
    QCOMPARE(entries[27].command, QString("reg75020status"));
    QCOMPARE(entries[51].command, QString("tdsgcmd"));
    QCOMPARE(entries[51].description, QString("Test Dsg Cmd - tchgcmd"));
    QCOMPARE(entries.last().command, QString("tvolt"));
    for (const auto& entry : entries) {
        QVERIFY(!entry.command.isEmpty());
        QVERIFY(!entry.description.isEmpty());
    }
}

// The rows pin the rule: the whole line must equal a command, ignoring case. One blank on either
// side or an argument already gives an empty hint.
void TestCatalogue::hintLookup_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("hint");
    QTest::newRow("exact") << "unit"
                           << "Unit data show - unit";
    QTest::newRow("capitals") << "UNIT"
                              << "Unit data show - unit";
    QTest::newRow("with argument") << "unit 1"
                                   << "";
    QTest::newRow("trailing blank") << "unit "
                                    << "";
    QTest::newRow("leading blank") << " unit"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("word differs from description") << "dc"
                                                   << "Addr show - adc";
    QTest::newRow("description word is no command") << "adc"
                                                    << "";
    QTest::newRow("unknown") << "reboot"
                             << "";
}

void TestCatalogue::hintLookup()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, hint);
    QCOMPARE(CommandCatalogue::hintFor(commandLine), hint);
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
