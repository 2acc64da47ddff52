/*
 * Pins down by table when withFullStop ends a message with a full stop. The rows fit one rule: the
 * stop is added when the last character's code lies above that of '.', and other text, the empty
 * one included, comes back unchanged.
 */
#include "ground/ErrorText.h"

#include <QTest>

class TestErrorText : public QObject
{
    Q_OBJECT
private slots:
    void fullStopRule_data();
    void fullStopRule();
};

void TestErrorText::fullStopRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Port Not Open"
                            << "Port Not Open.";
    QTest::newRow("digit") << "Error 2"
                           << "Error 2.";
    // ')' is 0x29, below the 0x2E of '.', so nothing is added.
    QTest::newRow("closing parenthesis") << "Unable to open com port (Error: 2)"
                                         << "Unable to open com port (Error: 2)";
    QTest::newRow("full stop already") << "Done."
                                       << "Done.";
    QTest::newRow("exclamation mark") << "ORACLE DB logon failed!"
                                      << "ORACLE DB logon failed!";
    QTest::newRow("quote") << "file \"a\""
                           << "file \"a\"";
    // '/' is 0x2F, just one above '.', so this row marks the exact border of the rule.
    QTest::newRow("slash sorts after the full stop") << "path/"
                                                     << "path/.";
    QTest::newRow("colon") << "reason:"
                           << "reason:.";
    // 'ä' is U+00E4 and counts as above '.'; looking at single signed bytes would give a different
    // answer.
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Fehler ä") << QString::fromUtf8("Fehler ä.");
    QTest::newRow("empty") << ""
                           << "";
}

void TestErrorText::fullStopRule()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(text), shown);
}

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
