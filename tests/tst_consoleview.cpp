#include "PaintCounter.h"
#include "core/console/ConsoleText.h"
#include "ui/console/BlankMarks.h"
#include "ui/console/ConsoleView.h"
#include "ui/widgets/BandedScrollBar.h"
#include "ui/widgets/OpaquePaint.h"

#include <QAccessible>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <optional>

class TestConsoleView : public QObject
{
    Q_OBJECT
private slots:
    void cleaningInPlaceMatchesTheListRule_data();
    void cleaningInPlaceMatchesTheListRule();
    void appendedPiecesFormLines();
    void longLinesWrapAtTheCapKeepingEveryCharacter_data();
    void longLinesWrapAtTheCapKeepingEveryCharacter();
    void aPartialLineShowsWithoutBeingRead();
    void aHiddenViewShowsItsTextWhenShown();
    void aHiddenViewGivesAssistiveTechnologyItsWholeText();
    void aStreamIsLaidOutAsItComesOrInOneWhenRead_data();
    void aStreamIsLaidOutAsItComesOrInOneWhenRead();
    void aReplyReplacesTheLastInOneChange();
    void aHiddenViewFollowsTheEndOnceShown();
    void onlyLinesOnScreenKeepTheirGlyphs();
    void blanksAreMarkedWhereTheyStand_data();
    void blanksAreMarkedWhereTheyStand();
    void wideLinesLookAsQtDrawsThem_data();
    void wideLinesLookAsQtDrawsThem();
    void theMarginLineStandsAtItsColumnTheWholeHeight();
    void theGutterWidensWithTheLineCount();
    void aClearedViewEmptiesWithTheNextText();
    void scrollBarsThatCoverThemselvesAreOpaque();
};

namespace {
// Qt says assistive technology follows the program, while this lives.
struct ReaderFollows
{
    ReaderFollows() { QAccessible::setActive(true); }
    ~ReaderFollows() { QAccessible::setActive(false); }
};

// Blocks whose layout keeps its shaped glyphs, by number.
QList<int> blocksKeepingGlyphs(const ConsoleView& view)
{
    // Walks the blocks in document order, so the numbers rise and first() and last() are the ends
    // of the range.
    QList<int> numbers;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        if (block.layout()->cacheEnabled())
            numbers << block.blockNumber();
    }
    return numbers;
}
} // namespace

void TestConsoleView::cleaningInPlaceMatchesTheListRule_data()
{
    QTest::addColumn<QStringList>("lines");
    // Laid out already, still waiting for its batch after a clearing, or
    // its first half laid out and the rest, from the middle of a line, waiting.
    QTest::addColumn<QString>("where");
    const QList<std::pair<const char*, QStringList>> rows = {
        {"blank last line", {"a", "b", ""}},
        {"blank first line", {"", "a"}},
        {"all blank", {"", "  ", "pylon>"}},
        {"prompt last", {"unit", "$$", "", "pylon>"}},
        {"mixed", {"x", "", " pylon> y", "\t", "z", " keep "}},
        {"nothing to drop", {"a", "b"}},
        {"glued prompts", {"pylon>Index  Volt", "", "pylon_debug>pylon>x", "$$", "pylon"}},
        {"glued prompt last", {"a", "pylon>b"}},
    };
    for (const auto& [name, lines] : rows) {
        QTest::newRow(name) << lines << QString("laid out");
        QTest::newRow(QByteArray(name).append(", waiting")) << lines << QString("waiting");
        QTest::newRow(QByteArray(name).append(", half waiting")) << lines << QString("half waiting");
    }
}

void TestConsoleView::cleaningInPlaceMatchesTheListRule()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, where);
    ConsoleView view;
    if (where == "waiting") {
        view.setLines({"the last reply"});
        view.clearText();
        view.appendText(lines.join('\n'));
    } else if (where == "half waiting") {
        const QString text = lines.join('\n');
        view.appendText(text.left(text.size() / 2 + 1));
        view.lines(); // laid out
        view.appendText(text.mid(text.size() / 2 + 1));
    } else {
        view.setLines(lines);
    }
    view.editLines(cleanedLine);
    QCOMPARE(view.lines(), removeEmptyLines(lines));
    // Text that arrives next continues the last line kept.
    view.appendText("+");
    const QStringList after = view.lines();
    QVERIFY(!after.isEmpty());
    QVERIFY(after.last().endsWith('+'));
    QCOMPARE(after.size(), std::max<qsizetype>(1, removeEmptyLines(lines).size()));
}

void TestConsoleView::appendedPiecesFormLines()
{
    ConsoleView view;
    view.appendText("ab");
    view.appendText("c\nd");
    view.appendText("\n");
    // A line end opens the next line at once, so the closing "\n" leaves an empty third line.
    QCOMPARE(view.lines(), QStringList({"abc", "d", ""}));
    view.appendText("pending");
    // Clearing also drops text that has just been appended, and leaves no lines at all, not one
    // empty line.
    view.clearText();
    QVERIFY(view.lines().isEmpty());
}

void TestConsoleView::longLinesWrapAtTheCapKeepingEveryCharacter_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("piece");
    QTest::newRow("one short of the cap") << ConsoleView::LineCap - 1 << 460;
    QTest::newRow("the cap") << ConsoleView::LineCap << 460;
    QTest::newRow("one over the cap") << ConsoleView::LineCap + 1 << 460;
    // Two and a half caps must give two full lines and a half one. Three caps, below, must give
    // exactly three lines, with no empty fourth.
    QTest::newRow("two and a half caps") << ConsoleView::LineCap * 5 / 2 << 460;
    QTest::newRow("two and a half caps by the byte") << ConsoleView::LineCap * 5 / 2 << 1;
    // "before\n" shifts the line by 7 characters, so the first piece ends 7 characters short of
    // the line's end and the second brings those 7 and "\nafter".
    QTest::newRow("three caps at once") << ConsoleView::LineCap * 3 << ConsoleView::LineCap * 3;
}

void TestConsoleView::longLinesWrapAtTheCapKeepingEveryCharacter()
{
    QFETCH(int, length);
    QFETCH(int, piece);
    QString line;
    // The letters run from a to z over and over, so a character lost or doubled at a wrap shifts
    // what follows and the comparison fails.
    for (int i = 0; i < length; ++i)
        line += QChar(u'a' + i % 26);
    const QString text = "before\n" + line + "\nafter";
    ConsoleView view;
    for (qsizetype at = 0; at < text.size(); at += piece)
        view.appendText(text.mid(at, piece));
    QStringList expected{"before"};
    for (qsizetype at = 0; at < line.size(); at += ConsoleView::LineCap)
        expected << line.mid(at, ConsoleView::LineCap);
    expected << "after";
    QCOMPARE(view.lines(), expected);
}

void TestConsoleView::aPartialLineShowsWithoutBeingRead()
{
    ConsoleView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The test looks only at the document and does not call lines(), so the view has to bring the
    // unfinished line there by itself.
    view.appendText("whole line\npart");
    QTRY_COMPARE(view.document()->toPlainText(), QString("whole line\npart"));
    view.appendText(" and more");
    QTRY_COMPARE(view.document()->toPlainText(), QString("whole line\npart and more"));
}

void TestConsoleView::aHiddenViewShowsItsTextWhenShown()
{
    QTabWidget tabs;
    // The tab widget takes ownership of both views when they are added.
    auto* front = new ConsoleView;
    auto* back = new ConsoleView;
    tabs.addTab(front, "front");
    tabs.addTab(back, "back");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    back->appendText("first\nsecond, still open");
    front->appendText("in front");
    // Waiting for the front view lets the event loop run while the back view is still hidden.
    QTRY_COMPARE(front->document()->toPlainText(), QString("in front"));
    tabs.setCurrentWidget(back);
    // Compared without waiting: the text must be in the document as soon as the tab switch
    // returns.
    QCOMPARE(back->document()->toPlainText(), QString("first\nsecond, still open"));
    QCOMPARE(back->lines(), QStringList({"first", "second, still open"}));
}

void TestConsoleView::aHiddenViewGivesAssistiveTechnologyItsWholeText()
{
    QTabWidget tabs;
    auto* front = new ConsoleView;
    auto* back = new ConsoleView;
    tabs.addTab(front, "front");
    tabs.addTab(back, "back");
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    front->appendText("in front\n");
    back->appendText("first\nsecond, still open");
    QVERIFY(!back->isVisible());
    // Queried while one view is visible and the other is not; the pointers are checked first
    // because the query may return null.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(front);
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(back);
    QVERIFY(shown && hidden && hidden->textInterface());
    QTRY_COMPARE(shown->text(QAccessible::Value), QString("in front\n"));
    // Read as a shown view is read: its value and its text, character by character.
    const QString whole = "first\nsecond, still open";
    // The back tab has not been shown so far, so the text cannot depend on a show event to reach
    // the interface.
    QCOMPARE(hidden->text(QAccessible::Value), whole);
    QCOMPARE(hidden->textInterface()->characterCount(), int(whole.size()));
    QCOMPARE(hidden->textInterface()->text(0, int(whole.size())), whole);
    // What arrives while it stays hidden follows as it would on screen.
    back->appendText(" and more\nthird");
    front->appendText("also in front");
    QTRY_COMPARE(shown->text(QAccessible::Value), QString("in front\nalso in front"));
    QTRY_COMPARE(hidden->text(QAccessible::Value), whole + " and more\nthird");
    // Reading through the interface must not have made the view visible; otherwise the checks
    // above would say nothing about a hidden one.
    QVERIFY(!back->isVisible());
    tabs.setCurrentWidget(back);
    QCOMPARE(back->lines(), QStringList({"first", "second, still open and more", "third"}));
}

// Qt tells assistive technology of every change of a text view's document
// (the offscreen platform sends nothing, so the changes are counted). A
// reader hears a reply once, not once a tenth of a second.
void TestConsoleView::aStreamIsLaidOutAsItComesOrInOneWhenRead_data()
{
    QTest::addColumn<bool>("read");
    QTest::newRow("nobody follows") << false;
    QTest::newRow("assistive technology follows") << true;
}

void TestConsoleView::aStreamIsLaidOutAsItComesOrInOneWhenRead()
{
    QFETCH(bool, read);
    ConsoleView view;
    std::optional<ReaderFollows> reader; // once the view watches for it
    if (read)
        reader.emplace();
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
    // Half a second of a reply, a piece every few milliseconds, as a serial line gives it.
    bool shownWhileComing = false;
    for (int i = 0; i < 50; ++i) {
        view.appendText(QString("row %1\n").arg(i));
        QTest::qWait(10);
        if (i == 40)
            shownWhileComing = !view.document()->isEmpty();
    }
    QTRY_COMPARE(view.document()->blockCount(), 51);
    if (read)
        QVERIFY2(changes.count() <= 2, qPrintable(QString::number(changes.count())));
    else
        QVERIFY2(shownWhileComing, qPrintable(QString::number(changes.count())));
}

// A command clears the view and its reply replaces the old one: cleaned
// before it is laid out, the new text is one change, told once.
void TestConsoleView::aReplyReplacesTheLastInOneChange()
{
    ConsoleView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setLines({"stat", "the last reply", "$$", "", "pylon>"});
    QSignalSpy changes(view.document(), &QTextDocument::contentsChange);
    view.clearText();
    view.appendText("unit\n@\n");
    view.appendText("1  49724\n$$\n\npylon>");
    view.editLines(cleanedLine);
    QTRY_COMPARE(view.document()->toPlainText(), QString("unit\n@\n1  49724\n$$"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(view.lines(), QStringList({"unit", "@", "1  49724", "$$"}));
    view.appendText("+");
    QCOMPARE(view.lines().last(), QString("$$+"));
}

// A hidden view read by assistive technology takes its text, but its scroll
// bar, whose every move would be told, waits until the view is shown.
void TestConsoleView::aHiddenViewFollowsTheEndOnceShown()
{
    QTabWidget tabs;
    auto* front = new ConsoleView;
    auto* back = new ConsoleView;
    const ReaderFollows reader;
    tabs.addTab(front, "front");
    tabs.addTab(back, "back");
    tabs.resize(400, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QAccessibleInterface* hidden = QAccessible::queryAccessibleInterface(back);
    QVERIFY(hidden);
    QSignalSpy moves(back->verticalScrollBar(), &QScrollBar::valueChanged);
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QString("line %1\n").arg(i);
    back->appendText(text);
    QTRY_VERIFY(hidden->text(QAccessible::Value).contains("line 99"));
    QCOMPARE(moves.count(), 0);
    tabs.setCurrentWidget(back);
    QScrollBar* bar = back->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConsoleView::onlyLinesOnScreenKeepTheirGlyphs()
{
    ConsoleView view;
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("line %1 ").arg(i).repeated(20);
    view.appendText(lines.join('\n'));
    // Checked before the scroll bar's maximum is used, since that maximum depends on the lines
    // being in the document.
    QCOMPARE(view.lines().size(), 300);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // repaint() paints before it returns, so the state left by this paint can be read on the next
    // line.
    view.viewport()->repaint();
    const QList<int> atEnd = blocksKeepingGlyphs(view);
    QVERIFY(!atEnd.isEmpty());
    // A view 200 pixels high shows only a small part of 300 lines; 30 leaves room for differing
    // fonts.
    QVERIFY2(atEnd.size() < 30, qPrintable(QString::number(atEnd.size())));
    QCOMPARE(atEnd.last(), 299);

    view.verticalScrollBar()->setValue(0);
    view.viewport()->repaint();
    const QList<int> atTop = blocksKeepingGlyphs(view);
    QVERIFY(!atTop.isEmpty());
    QCOMPARE(atTop.first(), 0);
    // Starting at 0 with rising numbers, this holds only if there is no gap: 14 blocks must be 0
    // to 13. Blocks from the end that kept their glyphs would break it.
    QCOMPARE(atTop.last(), atTop.size() - 1);

    // An empty last line on screen that many lines fill at once.
    view.appendText("\n");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCOMPARE(view.lines().size(), 301);
    view.viewport()->repaint();
    QCOMPARE(blocksKeepingGlyphs(view).last(), 300);
    // The first of the 100 lines fills the empty one and the other 99 are added, so 301 becomes
    // 400.
    view.appendText(lines.mid(0, 100).join('\n'));
    QCOMPARE(view.lines().size(), 400);
    view.viewport()->repaint();
    const QList<int> filled = blocksKeepingGlyphs(view);
    QCOMPARE(filled.last(), 399);
    // The same test for gaps from the other end: with 14 blocks kept, they must be 386 to 399.
    QCOMPARE(filled.first(), 400 - filled.size());

    // Lines leaving by the bound give theirs up with them.
    view.setLimits(50, 1 << 20);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.appendText("\nlast");
    QCOMPARE(view.lines().last(), QString("last"));
    view.viewport()->repaint();
    const QList<int> bounded = blocksKeepingGlyphs(view);
    QVERIFY(!bounded.isEmpty());
    // Removing lines at the front renumbers the rest, so the last number is taken from the current
    // block count.
    QCOMPARE(bounded.last(), view.document()->blockCount() - 1);
    QVERIFY2(bounded.size() < 30, qPrintable(QString::number(bounded.size())));
}

void TestConsoleView::blanksAreMarkedWhereTheyStand_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("text");
    // Spaces and tabs are counted apart; this column gives the tabs in the text, such as 3 in
    // "a\tb \t\tc d", which also has 2 spaces.
    QTest::addColumn<int>("tabs");
    // A fixed font is placed by cell width; a proportional one, or a tab,
    // by the layout: both must agree with where the layout put the blanks.
    for (const char* family : {"monospace", "sans-serif"}) {
        QTest::newRow(qPrintable(QString("%1: table row").arg(family)))
            << family << "1     49871   -1200  23000" << 0;
        QTest::newRow(qPrintable(QString("%1: leading and trailing").arg(family))) << family << "  x  " << 0;
        QTest::newRow(qPrintable(QString("%1: tabs").arg(family))) << family << "a\tb \t\tc d" << 3;
        // The Chinese characters are usually wider than one cell even in a fixed font, so
        // multiplying the index by the cell width would misplace the blank after them.
        QTest::newRow(qPrintable(QString("%1: wide characters").arg(family)))
            << family << "\u00e9t\u00e9 \u4e2d\u6587 x" << 0;
        QTest::newRow(qPrintable(QString("%1: no blanks").arg(family))) << family << "Index" << 0;
    }
}

void TestConsoleView::blanksAreMarkedWhereTheyStand()
{
    QFETCH(QString, font);
    QFETCH(QString, text);
    QFETCH(int, tabs);
    QFont f(font);
    // Lets Qt choose a font of the right kind where the named family is not installed.
    f.setStyleHint(font == "monospace" ? QFont::Monospace : QFont::SansSerif);
    QTextLayout layout(text, f);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // Differs from zero in both directions, so an offset left out or applied twice shows up.
    const QPointF origin(10, 20);
    BlankMarks marks(f);
    // The same line is added twice, with and without its line end. The tabs row therefore gives 4
    // dots and 6 tabs but only 1 line end.
    marks.addLine(line, text, origin, true);
    marks.addLine(line, text, origin, false);

    QList<QPointF> expected;
    for (int i = 0; i < text.size(); ++i) {
        // A dot belongs midway between the left and right edge of its blank: edges at 16 and 24
        // give 20, and the origin moves it to 30.
        if (text[i] == ' ')
            expected << QPointF(origin.x() + (line.cursorToX(i) + line.cursorToX(i + 1)) / 2,
                                origin.y() + line.y() + line.height() / 2);
    }
    // Compared before the loop indexes dots(). The first half comes from the first addLine() and
    // is the part checked by position.
    QCOMPARE(marks.dotCount(), 2 * expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(qAbs(marks.dots()[i].x() - expected[i].x()) < 0.5,
                 qPrintable(QString("blank %1 at %2, the layout has it at %3")
                                .arg(i)
                                .arg(marks.dots()[i].x())
                                .arg(expected[i].x())));
        QCOMPARE(marks.dots()[i].y(), expected[i].y());
    }
    QCOMPARE(marks.tabCount(), 2 * tabs);
    QCOMPARE(marks.lineEndCount(), 1);
    QImage image(400, 60, QImage::Format_ARGB32);
    // On a transparent image, a pixel with any alpha at all has been drawn by the marks.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    marks.paint(painter, Qt::white);
    // Painting must be finished before the pixels are read.
    painter.end();
    QCOMPARE(marks.dotCount(), 0); // forgotten once drawn
    // Each dot is drawn where it stands, within a pixel.
    for (const QPointF& dot : std::as_const(expected)) {
        int inked = 0;
        // Looks at the 3 by 3 pixels around the dot, because int() cuts off the fraction and the
        // ink may fall on the pixel beside it.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                inked += qAlpha(image.pixel(int(dot.x()) + dx, int(dot.y()) + dy)) > 0 ? 1 : 0;
        QVERIFY2(inked > 0, qPrintable(QString("no dot at %1, %2").arg(dot.x()).arg(dot.y())));
    }
}

void TestConsoleView::wideLinesLookAsQtDrawsThem_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("scrolled"); // percent of how far the wide view can scroll
    QTest::addColumn<int>("selected"); // characters selected from the start
    // 59 characters 17 times make 1003, so the selection of 1500 further down runs past a line
    // break, while left(700) ends a line well before its neighbours.
    const QString wide = QString("Volt 49871 Curr -1200 Tempr 23000 Coulomb 87% state Normal ").repeated(17);
    const QString tabs = QString("a\tb ").repeated(200);
    const QString accents = QString("\u00E9t\u00E9 ").repeated(300);
    for (int scrolled : {0, 40, 100}) {
        const QByteArray at = QByteArray::number(scrolled) + "%";
        QTest::newRow("wide lines, " + at)
            << QStringList{wide, "short", wide.left(700), wide} << scrolled << 0;
        QTest::newRow("ends in view, " + at)
            << QStringList{"short", wide.left(700), wide.left(700)} << scrolled << 0;
        QTest::newRow("tabs and accents, " + at) << QStringList{tabs, accents, wide} << scrolled << 0;
        QTest::newRow("selection, " + at) << QStringList{wide, wide, wide} << scrolled << 1500;
    }
}

// A narrow view, where the lines are far wider than the view, against the
// same view made wide enough for Qt to draw every line itself.
void TestConsoleView::wideLinesLookAsQtDrawsThem()
{
    QFETCH(QStringList, lines);
    QFETCH(int, scrolled);
    QFETCH(int, selected);
    ConsoleView view;
    view.setLines(lines);
    QTextCursor cursor(view.document());
    // The cursor starts at 0 and the anchor stays there, so this selects from the start; a value
    // of 0 selects nothing.
    cursor.setPosition(selected, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    view.resize(2600, 220);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.horizontalScrollBar();
    // Makes sure the lines stay much wider than even the wide view, so that 40 and 100 percent are
    // real offsets.
    QVERIFY(bar->maximum() > 2000);
    const int at = bar->maximum() * scrolled / 100;
    bar->setValue(at);
    const QImage byQt = view.viewport()->grab().toImage();
    view.resize(500, 220);
    QCoreApplication::processEvents();
    // The offset in pixels is reused, not the percentage: narrowing the view raises the maximum,
    // and 40 percent of that would show another part. The check below confirms that the bar
    // accepted it.
    bar->setValue(at);
    QCOMPARE(bar->value(), at);
    const QImage narrow = view.viewport()->grab().toImage();
    // Both views show the same offset, so the narrow picture must equal the top left part of the
    // wide one, pixel for pixel.
    QCOMPARE(narrow, byQt.copy(QRect(QPoint(0, 0), narrow.size())));
}

// Drawn over blank lines, then over text that scrolled in by line: every row
// of the margin column is the line's colour, and only that column.
void TestConsoleView::theMarginLineStandsAtItsColumnTheWholeHeight()
{
    ConsoleView view;
    view.resize(ConsoleView::MarginColumn * view.fontMetrics().horizontalAdvance('M') + 200, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 60; ++i)
        view.appendText(QString("line %1\n").arg(i));
    QTRY_VERIFY(view.lines().size() > 50);
    QTRY_COMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // In the view's font, and again in a smaller one.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            QFont smaller = view.font();
            smaller.setPointSizeF(smaller.pointSizeF() * 0.8);
            view.setFont(smaller);
        }
        const QImage image = view.viewport()->grab().toImage();
        const int x = qRound(view.document()->documentMargin() +
                             view.fontMetrics().horizontalAdvance(QString(ConsoleView::MarginColumn, 'M')));
        const QRgb base = view.palette().color(QPalette::Base).rgb();
        for (int y = 0; y < image.height(); ++y) {
            QVERIFY2(image.pixel(x, y) != base, qPrintable(QString("row %1").arg(y)));
            QCOMPARE(image.pixel(x, y), image.pixel(x, 0));
            QCOMPARE(image.pixel(x + 3, y), base);
        }
    }
}

void TestConsoleView::theGutterWidensWithTheLineCount()
{
    ConsoleView view;
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int narrow = view.gutterWidth();
    // The gutter lies between the frame and the viewport, so the viewport's left edge must stand
    // exactly one gutter width inside the frame.
    QCOMPARE(view.viewport()->x() - view.frameWidth(), narrow);
    // Gives 12001 lines, counting the empty last one, so the line numbers need five digits.
    view.appendText(QString("x\n").repeated(12000));
    QTRY_VERIFY(view.gutterWidth() > narrow);
    QTRY_COMPARE(view.viewport()->x() - view.frameWidth(), view.gutterWidth());
    view.clearText();
    // The width must shrink again too, back to the value measured on the empty view.
    QTRY_COMPARE(view.viewport()->x() - view.frameWidth(), narrow);
}

// A command clears the view and its echo follows at once: one repaint shows
// the new text; with nothing following, the view still empties.
void TestConsoleView::aClearedViewEmptiesWithTheNextText()
{
    ConsoleView view;
    view.setFocusPolicy(Qt::NoFocus); // no blinking cursor to paint meanwhile
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.appendText("old reply\n");
    QTRY_COMPARE(view.document()->toPlainText(), QString("old reply\n"));
    // Lets paints still pending from the first text finish before the counter starts.
    QTest::qWait(50);
    PaintCounter counter(view.viewport());
    // Clearing and appending happen without the event loop running in between, so the two changes
    // can share one paint.
    view.clearText();
    view.appendText("unit\n");
    QTRY_COMPARE(view.document()->toPlainText(), QString("unit\n"));
    // Gives a second, unwanted paint time to arrive; without the wait it would go uncounted.
    QTest::qWait(50);
    QCOMPARE(counter.paints, 1);

    view.clearText();
    // No text follows this time, so the view must empty itself without being prompted by the next
    // append.
    QTRY_VERIFY(view.document()->isEmpty());
    QVERIFY(view.lines().isEmpty());
}

QTEST_MAIN(TestConsoleView)
// Text that moves the scroll bar repaints it alone, not the page beneath,
// and the screen shows what the whole view drawn afresh shows.
void TestConsoleView::scrollBarsThatCoverThemselvesAreOpaque()
{
    QTabWidget pages;
    auto* view = new ConsoleView;
    pages.addTab(view, QStringLiteral("Konsole 1"));
    pages.resize(600, 200);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(qobject_cast<BandedScrollBar*>(bar)); // drawn in bands once opaque
    for (int i = 0; i < 40; ++i)
        view->appendText(QStringLiteral("line %1\n").arg(i));
    view->lines();
    QCoreApplication::processEvents();
    QVERIFY(bar->isVisible());
    // Once the bar has shown at its size; the style the tests run with fills it.
    QTRY_VERIFY(bar->testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(OpaquePaint::coversItself(*bar));
    PaintCounter beneath(&pages);
    PaintCounter barPaints(bar);
    view->appendText(QStringLiteral("one more\n"));
    view->lines();
    QCoreApplication::processEvents();
    QVERIFY(barPaints.paints > 0);
    QCOMPARE(beneath.paints, 0);
    const QImage shown = pages.screen()->grabWindow(pages.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, pages.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

#include "tst_consoleview.moc"
