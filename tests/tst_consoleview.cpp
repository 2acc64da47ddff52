#include "console/ConsoleView.h"
#include "replies/ConsoleText.h"

#include <QTest>

class TestConsoleView : public QObject
{
    Q_OBJECT
private slots:
    void removingLinesInPlaceMatchesTheListRule_data();
    void removingLinesInPlaceMatchesTheListRule();
    void appendedPiecesFormLines();
};

void TestConsoleView::removingLinesInPlaceMatchesTheListRule_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("blank last line") << QStringList{"a", "b", ""};
    QTest::newRow("blank first line") << QStringList{"", "a"};
    QTest::newRow("all blank") << QStringList{"", "  ", "pylon>"};
    QTest::newRow("prompt last") << QStringList{"unit", "$$", "", "pylon>"};
    QTest::newRow("mixed") << QStringList{"x", "", " pylon> y", "\t", "z", " keep "};
    QTest::newRow("nothing to drop") << QStringList{"a", "b"};
}

void TestConsoleView::removingLinesInPlaceMatchesTheListRule()
{
    QFETCH(QStringList, lines);
    ConsoleView view;
    view.setLines(lines);
    view.removeLines(isEmptyOrPromptLine);
    QStringList kept;
    for (const QString& line : lines) {
        if (!isEmptyOrPromptLine(line))
            kept << line;
    }
    QCOMPARE(view.lines(), kept);
}

void TestConsoleView::appendedPiecesFormLines()
{
    ConsoleView view;
    view.appendText("ab");
    view.appendText("c\nd");
    view.appendText("\n");
    QCOMPARE(view.lines(), QStringList({"abc", "d", ""}));
    view.appendText("pending");
    view.clearText();
    QVERIFY(view.lines().isEmpty());
}

QTEST_MAIN(TestConsoleView)
#include "tst_consoleview.moc"
