/*
 * Checks the two steps that turn pieces of console text into a reply, with no port or window
 * involved. ReplyAssembler collects pieces and reports once that the terminator has come;
 * LineEndNormalizer turns the various line ends into single line feeds. Both carry state from one
 * piece to the next, so many cases cut a terminator or a line end in two.
 */
#include "core/console/LineEndNormalizer.h"
#include "core/console/ReplyAssembler.h"

#include <QTest>

class TestReplyAssembly : public QObject
{
    Q_OBJECT
private slots:
    void completesOnFirstTerminator_data();
    void completesOnFirstTerminator();
    void laterPiecesDoNotCompleteAgain();
    void resetStartsANewReply();
    void textBeforeAnySendAccumulates();
    void emptyTerminatorMeansDollars();
    void streamStaysBoundedAndRemembersCompletion();
    void lineEnds_data();
    void lineEnds();
};

void TestReplyAssembly::completesOnFirstTerminator_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("terminator");
    QTest::addColumn<int>("completingPiece"); // -1: never

    QTest::newRow("whole reply") << QStringList{"unit\r\n@\r\nIndex\r\n$$\r\npylon>"} << "$$" << 0;
    QTest::newRow("terminator split across pieces") << QStringList{"abc $", "$ rest"} << "$$" << 1;
    QTest::newRow("terminator in the middle") << QStringList{"a", "b$$c", "d"} << "$$" << 1;
    QTest::newRow("single dollars never complete") << QStringList{"$ a $", " b $"} << "$$" << -1;
    // The match grows over three pieces: one '#' after the first, two after the second, and the
    // third completes it at index 2.
    QTest::newRow("three-character terminator over three pieces")
        << QStringList{"x#", "#", "#y"} << "###" << 2;
    QTest::newRow("one dollar per piece") << QStringList{"$", "$"} << "$$" << 1;
}

void TestReplyAssembly::completesOnFirstTerminator()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, terminator);
    QFETCH(int, completingPiece);
    ReplyAssembler assembler;
    assembler.setTerminator(terminator);
    int completedAt = -1;
    for (int i = 0; i < pieces.size(); ++i) {
        if (assembler.append(pieces[i])) {
            // Still -1 at the first completion; a second one would find an index here and fail.
            QCOMPARE(completedAt, -1);
            completedAt = i;
        }
    }
    QCOMPARE(completedAt, completingPiece);
    // The buffer keeps the whole text, with the terminator and whatever followed it.
    QCOMPARE(assembler.buffer(), pieces.join(QString()));
}

void TestReplyAssembly::laterPiecesDoNotCompleteAgain()
{
    // No terminator is set, so the default "$$" applies. After the first one, append() returns
    // false even for another "$$", until reset() is called.
    ReplyAssembler assembler;
    QVERIFY(assembler.append("reply\r\n$$\r\n"));
    QVERIFY(!assembler.append("\r\npylon>"));
    QVERIFY(!assembler.append("another $$"));
    QVERIFY(assembler.isComplete());
}

void TestReplyAssembly::resetStartsANewReply()
{
    ReplyAssembler assembler;
    QVERIFY(assembler.append("first $$"));
    assembler.reset();
    QVERIFY(assembler.buffer().isEmpty());
    QVERIFY(!assembler.isComplete());
    // A trailing '$' from before the reset must not pair with a new one.
    QVERIFY(!assembler.append("$"));
    // Two single '$' after the reset make a full terminator, so the count begins afresh with the
    // new reply.
    QVERIFY(assembler.append("$"));
}

void TestReplyAssembly::textBeforeAnySendAccumulates()
{
    ReplyAssembler assembler;
    QVERIFY(!assembler.append("boot banner\r\n"));
    QVERIFY(assembler.append("ready $$"));
    QCOMPARE(assembler.buffer(), QString("boot banner\r\nready $$"));
}

void TestReplyAssembly::emptyTerminatorMeansDollars()
{
    ReplyAssembler assembler;
    assembler.setTerminator(QString());
    QCOMPARE(assembler.terminator(), QString("$$"));
    QVERIFY(assembler.append("x$$"));
}

void TestReplyAssembly::streamStaysBoundedAndRemembersCompletion()
{
    // The buffer may hold 1000 characters, while the loop sends 1000 pieces of 64, or 64000
    // characters.
    ReplyAssembler assembler(1000);
    QVERIFY(assembler.append("done $$"));
    const QString chunk(64, QLatin1Char('x'));
    for (int i = 0; i < 1000; ++i)
        QVERIFY(!assembler.append(chunk));
    QVERIFY(assembler.buffer().size() <= 1000);
    // The "$$" has long been dropped from the buffer by now, so completion must be remembered
    // apart from the text.
    QVERIFY(assembler.isComplete());
    // The 7 characters of "done $$" and the 64000 after them make 64007, and each must be counted
    // as either dropped or kept. The next check shows that the newest text is what stays.
    QCOMPARE(assembler.droppedChars() + assembler.buffer().size(), qsizetype(7 + 64 * 1000));
    QVERIFY(assembler.buffer().endsWith(chunk));
}

void TestReplyAssembly::lineEnds_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crlf") << QStringList{"a\r\nb\r\n"} << "a\nb\n";
    QTest::newRow("crlf split across pieces") << QStringList{"a\r", "\nb"} << "a\nb";
    QTest::newRow("cr alone") << QStringList{"a\rb"} << "a\nb";
    QTest::newRow("lf alone") << QStringList{"a\nb"} << "a\nb";
    // In these mixed cases each line feed makes one line end, and the carriage returns around it
    // add none. A carriage return counts by itself only when no line feed goes with it.
    QTest::newRow("lf cr is one line end") << QStringList{"a\n\rb"} << "a\nb";
    QTest::newRow("cr cr lf is one line end") << QStringList{"a\r\r\nb"} << "a\nb";
    QTest::newRow("cr lf cr is one line end") << QStringList{"a\r\n\rb"} << "a\nb";
    QTest::newRow("blank line") << QStringList{"a\r\n\r\nb"} << "a\n\nb";
    QTest::newRow("blank line, lf cr") << QStringList{"a\n\r\n\rb"} << "a\n\nb";
    QTest::newRow("blank line, cr cr lf") << QStringList{"a\r\r\n\r\r\nb"} << "a\n\nb";
    QTest::newRow("blank line, cr lf cr") << QStringList{"a\r\n\r\r\n\rb"} << "a\n\nb";
    QTest::newRow("cr lf cr over three pieces") << QStringList{"a\r", "\n", "\rb"} << "a\nb";
    QTest::newRow("lf cr split") << QStringList{"a\n", "\rb"} << "a\nb";
    // The NULs vanish from the output and must not part the carriage return from its line feed, or
    // two line ends would result.
    QTest::newRow("a read of NULs between cr and lf")
        << QStringList{"a\r", QString(2, QChar(0)), "\nb"} << "a\nb";
}

void TestReplyAssembly::lineEnds()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, expected);
    // One normalizer serves all pieces of a case; a new one for each piece would count "a\r" and
    // "\nb" as two line ends.
    LineEndNormalizer normalizer;
    QString out;
    for (const QString& piece : pieces)
        out += normalizer.normalize(piece);
    QCOMPARE(out, expected);
}

// Plain text handling needs no application object, so none is made.
QTEST_APPLESS_MAIN(TestReplyAssembly)
#include "tst_replyassembly.moc"
