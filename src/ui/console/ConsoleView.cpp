#include "ConsoleView.h"

#include "BlankMarks.h"
#include "WideLinePainter.h"
#include "ui/widgets/BandedScrollBar.h"

#include <QAccessible>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

// Has no drawing of its own: the places of the lines come from protected methods of
// QPlainTextEdit, so the view paints it.
class ConsoleGutter : public QWidget
{
public:
    explicit ConsoleGutter(ConsoleView* view) : QWidget(view), m_view(view)
    {
        // It fills what it paints: scrolling moves its pixels instead of
        // repainting it and the frame beneath.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return {m_view->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_view->paintGutter(event); }

private:
    ConsoleView* m_view;
};

namespace {
// Ten times a second reads as live and paints a third as often as 25 would.
constexpr int BatchMs = 100;
// While assistive technology follows, a batch ends when the text pauses, so
// that a reply is told as one change, not one a tenth of a second; a hidden
// view waits for a longer pause. A stream without pauses is still laid out
// after the longest hold.
constexpr int ShownPauseMs = BatchMs;
constexpr int HiddenPauseMs = 1000;
constexpr qint64 ShownHoldMs = 1000;
constexpr qint64 HiddenHoldMs = 3000;

// Whether assistive technology follows the program: what Qt last said of its
// accessibility bridge. (A view's interface alone says little: Qt makes it
// whenever the view is shown.)
class ReaderWatch : public QAccessible::ActivationObserver
{
public:
    ReaderWatch() { QAccessible::installActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override { m_active = active; }
    bool active() const { return m_active; }

private:
    bool m_active = QAccessible::isActive();
};

// Made with the first view; never destroyed, as Qt keeps it to the end.
const ReaderWatch& readerWatch()
{
    static const ReaderWatch* const watch = new ReaderWatch;
    return *watch;
}

bool readerFollows()
{
    return readerWatch().active();
}
} // namespace

ConsoleView::ConsoleView(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new ConsoleGutter(this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &ConsoleView::flushPending);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &ConsoleView::updateGutterWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &ConsoleView::updateGutter);
    updateGutterWidth();
    // Each text batch moves the scroll bar: when its style fills it whole,
    // Qt need not paint the frames beneath it first, and the tall one is
    // painted in bands that Qt fills without a thread.
    BandedScrollBar::useIn(*this);
    // Asked once per object, before Qt makes its own interface for a plain text edit.
    static const bool watching = [] {
        QAccessible::installFactory(&ConsoleView::noticeAssistiveTechnology);
        readerWatch();
        return true;
    }();
    Q_UNUSED(watching);
}

// A request for the accessible interface of a ConsoleView shows that something wants to read it,
// and switches that one view to flushing while hidden. Requests for other classes pass through
// untouched.
QAccessibleInterface* ConsoleView::noticeAssistiveTechnology(const QString& className, QObject* object)
{
    if (className == QLatin1String("ConsoleView")) {
        if (auto* view = qobject_cast<ConsoleView*>(object))
            view->becomeRead();
    }
    return nullptr; // Qt's own interface serves: it reads the document
}

void ConsoleView::becomeRead()
{
    m_read = true;
    flushPending();
}

ConsoleView::~ConsoleView() = default;

void ConsoleView::setLimits(int maxLines, qsizetype maxChars)
{
    setMaximumBlockCount(maxLines);
    // Trimming cuts down to three quarters of the limit, so a floor of four capped lines leaves
    // room for three of them.
    m_maxChars = std::max<qsizetype>(maxChars, LineCap * 4);
}

void ConsoleView::appendText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_pending.reserve(m_pending.size() + text.size() + text.size() / LineCap + 1);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype stop = lineEnd < 0 ? text.size() : lineEnd;
        while (start < stop) {
            if (m_column == LineCap) {
                m_pending += QLatin1Char('\n');
                m_column = 0;
            }
            const qsizetype n = std::min(stop - start, LineCap - m_column);
            m_pending += QStringView(text).mid(start, n);
            m_column += n;
            start += n;
        }
        if (lineEnd < 0)
            break;
        m_pending += QLatin1Char('\n');
        m_column = 0;
        start = lineEnd + 1;
    }
    if (m_pending.size() > m_maxChars) {
        // More than the view may hold arrived at once: what it showed goes too.
        m_pending.remove(0, m_pending.size() - m_maxChars * 3 / 4);
        m_clearFirst = true;
    }
    scheduleFlush();
}

void ConsoleView::clearText()
{
    // Emptied with the next batch of text: a command's echo follows its
    // clearing within milliseconds, and one repaint shows both.
    m_pending.clear();
    m_clearFirst = true;
    m_column = 0;
    scheduleFlush();
}

void ConsoleView::scheduleFlush()
{
    const bool shown = isVisible();
    if (!shown && !m_read)
        return;
    if (!readerFollows()) {
        if (!m_flushTimer.isActive())
            m_flushTimer.start(BatchMs);
        return;
    }
    if (!m_flushTimer.isActive())
        m_held.start();
    if (m_held.elapsed() < (shown ? ShownHoldMs : HiddenHoldMs))
        m_flushTimer.start(shown ? ShownPauseMs : HiddenPauseMs);
}

void ConsoleView::flushPending() const
{
    auto* self = const_cast<ConsoleView*>(this);
    m_flushTimer.stop();
    const bool clearFirst = std::exchange(m_clearFirst, false);
    if (m_pending.isEmpty()) {
        if (clearFirst)
            self->QPlainTextEdit::clear();
        return;
    }
    const QString text = std::exchange(m_pending, QString());
    QScrollBar* bar = self->verticalScrollBar();
    const bool atEnd = clearFirst || m_followWhenShown || bar->value() >= bar->maximum() - 1;
    // Inside an edit block the cursor does not measure its x position, which
    // would shape the whole last line once more. What replaces the old text
    // takes its place in the same edit: one change to tell, not two.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (clearFirst)
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    cursor.endEditBlock();
    keepBoundAndFollow(atEnd);
}

void ConsoleView::keepBoundAndFollow(bool atEnd) const
{
    if (document()->characterCount() > m_maxChars)
        dropOldest(document()->characterCount() - m_maxChars * 3 / 4);
    // A hidden view follows the end once shown: a hidden bar that moves is
    // news only to assistive technology, which would be told every time.
    if (atEnd && !isVisible())
        m_followWhenShown = true;
    else if (atEnd)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleView::dropOldest(qsizetype chars) const
{
    // Only whole lines go, so a little less may be dropped than asked: with lines of 10 characters
    // including their ends, 25 falls in the third line, and the first 20 characters are removed.
    // If the position falls in the first line, nothing is.
    const QTextBlock keep = document()->findBlock(int(chars));
    if (!keep.isValid() || keep.position() == 0)
        return;
    QTextCursor cursor(document());
    // The new cursor starts at 0, so keeping its anchor selects everything before the line to
    // keep.
    cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

QStringList ConsoleView::lines() const
{
    flushPending();
    QStringList result;
    // An empty document still has one empty block, which would otherwise come back as a line.
    if (document()->isEmpty())
        return result;
    result.reserve(document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    return result;
}

void ConsoleView::setLines(const QStringList& lines)
{
    m_pending.clear();
    // A clearing still waiting would wipe the new lines at the next flush.
    m_clearFirst = false;
    // Text appended later continues the last of these lines.
    m_column = lines.isEmpty() ? 0 : lines.last().size();
    setPlainText(lines.join(QLatin1Char('\n')));
}

void ConsoleView::editLines(const std::function<std::optional<QString>(const QString&)>& edit)
{
    if (!m_pending.isEmpty() && (m_clearFirst || document()->isEmpty())) {
        // All the view is to hold still waits: edited there, it is laid out,
        // and told to assistive technology, once.
        QStringList kept;
        for (const QString& line : m_pending.split(QLatin1Char('\n'))) {
            if (std::optional<QString> edited = edit(line))
                kept.append(*edited);
        }
        m_pending = kept.join(QLatin1Char('\n'));
        m_column = kept.isEmpty() ? 0 : kept.last().size();
        if (m_pending.isEmpty())
            m_clearFirst = true;
        return;
    }
    if (!m_pending.isEmpty())
        return editLaidOutAndWaiting(edit);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    QTextBlock block = document()->begin();
    while (block.isValid()) {
        const QTextBlock next = block.next();
        const QString text = block.text();
        const std::optional<QString> edited = edit(text);
        if (edited && *edited != text) {
            cursor.setPosition(block.position());
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.insertText(*edited);
        } else if (!edited) {
            cursor.setPosition(block.position());
            if (next.isValid())
                cursor.setPosition(next.position(), QTextCursor::KeepAnchor);
            else if (block.previous().isValid()) {
                // The last line: take the line end before it instead.
                cursor.setPosition(block.previous().position() + block.previous().length() - 1);
                cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            } else {
                cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            }
            cursor.removeSelectedText();
        }
        block = next;
    }
    cursor.endEditBlock();
    m_column = document()->lastBlock().length() - 1;
}

void ConsoleView::editLaidOutAndWaiting(const std::function<std::optional<QString>(const QString&)>& edit)
{
    // The waiting text is edited as text and goes in with the edits of the
    // lines laid out before it, in one change: a line it would bring only to
    // be dropped or edited again is never laid out.
    m_flushTimer.stop();
    const QString waiting = std::exchange(m_pending, QString());
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = m_followWhenShown || bar->value() >= bar->maximum() - 1;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Every line but the last, in place; the last continues in the waiting text.
    QTextBlock block = document()->begin();
    while (block.isValid() && block.next().isValid()) {
        const QTextBlock next = block.next();
        const QString text = block.text();
        const std::optional<QString> edited = edit(text);
        if (!edited || *edited != text) {
            cursor.setPosition(block.position());
            cursor.setPosition(edited ? block.position() + block.length() - 1 : next.position(),
                               QTextCursor::KeepAnchor);
            if (edited)
                cursor.insertText(*edited);
            else
                cursor.removeSelectedText();
        }
        block = next;
    }
    const QTextBlock last = document()->lastBlock();
    QStringList kept;
    for (const QString& line : QString(last.text() + waiting).split(QLatin1Char('\n'))) {
        if (std::optional<QString> edited = edit(line))
            kept.append(*edited);
    }
    // Nothing kept there: the line end before it goes too.
    cursor.setPosition(kept.isEmpty() && last.position() > 0 ? last.position() - 1 : last.position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(kept.join(QLatin1Char('\n')));
    cursor.endEditBlock();
    keepBoundAndFollow(atEnd);
    m_column = document()->lastBlock().length() - 1;
}

int ConsoleView::gutterWidth() const
{
    int digits = 1;
    for (int max = std::max(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    digits = std::max(digits, 3);
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void ConsoleView::updateGutterWidth()
{
    // Setting the margins lays out the scroll bars again, on every repaint of
    // the whole text; only a change of width needs it.
    const int width = gutterWidth();
    if (width == viewportMargins().left())
        return;
    setViewportMargins(width, 0, 0, 0);
}

void ConsoleView::updateGutter(const QRect& rect, int dy)
{
    // The scrolled pixels are still right, so only the strip that comes into view is painted.
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    // A repaint of the whole viewport can come with a new font, which changes the width but not
    // the number of lines.
    if (rect.contains(viewport()->rect()))
        updateGutterWidth();
}

void ConsoleView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The gutter lies over the left viewport margin. A change of that margin resizes the viewport,
    // which leads back here and gives the gutter its new width.
    m_gutter->setGeometry(QRect(area.left(), area.top(), gutterWidth(), area.height()));
}

void ConsoleView::showEvent(QShowEvent* event)
{
    flushPending();
    QPlainTextEdit::showEvent(event);
    if (std::exchange(m_followWhenShown, false))
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleView::paintEvent(QPaintEvent* event)
{
    // The lines on screen keep their shaped glyphs; otherwise every repaint
    // shapes each of them again, long ones at a high price. Lines far wider
    // than the view are drawn from their visible columns, unless a selection
    // or the cursor is on them; Qt draws the rest.
    m_shaped.beginPass();
    const QRect area = event->rect();
    const qreal width = viewport()->width();
    const QTextCursor cursor = textCursor();
    QList<std::pair<QTextBlock, QPointF>> wide;
    QRect byQt;
    const auto paintByQt = [&] {
        if (byQt.isEmpty())
            return;
        QPaintEvent part(byQt);
        QPlainTextEdit::paintEvent(&part);
        byQt = QRect();
    };
    QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= viewport()->height();
         block = block.next()) {
        m_shaped.hold(block);
        const QRectF row = blockBoundingRect(block).translated(offset);
        const QRect rows = row.toAlignedRect().intersected(area);
        if (!rows.isEmpty()) {
            const int start = block.position();
            const bool selected = cursor.hasSelection() && cursor.selectionStart() < start + block.length() &&
                                  cursor.selectionEnd() > start;
            const bool showsCursor = hasFocus() && cursor.block() == block;
            if (!selected && !showsCursor && WideLinePainter::takes(block, width)) {
                paintByQt();
                wide.append({block, offset});
            } else {
                byQt = byQt.united(rows);
            }
        }
        offset.ry() += row.height();
    }
    m_shaped.endPass();
    if (wide.isEmpty()) {
        QPlainTextEdit::paintEvent(event);
    } else {
        paintByQt();
        QPainter painter(viewport());
        painter.setClipRect(area);
        painter.setPen(palette().text().color());
        for (const auto& [block, origin] : std::as_const(wide))
            WideLinePainter::draw(painter, block, origin, width);
    }
    QPainter painter(viewport());
    paintBlankMarks(painter, event->rect());
    const qreal x = contentOffset().x() + document()->documentMargin() + marginAdvance();
    painter.drawPixmap(QPointF(std::round(x), area.top()), marginLine(area.height()));
}

qreal ConsoleView::marginAdvance()
{
    // Measuring the column's text shapes it: once per font, not per paint.
    if (m_marginAdvance < 0 || m_marginFont != font()) {
        m_marginFont = font();
        m_marginAdvance = fontMetrics().horizontalAdvance(QString(MarginColumn, QLatin1Char('M')));
    }
    return m_marginAdvance;
}

const QPixmap& ConsoleView::marginLine(int height)
{
    // A translucent line blends one span per pixel row, which Qt hands to
    // worker threads for anything taller than about a hundred rows; a copy of
    // a pre-drawn line costs a fraction of that.
    QColor colour = palette().color(QPalette::Text);
    colour.setAlpha(70);
    const qreal ratio = devicePixelRatioF();
    // The pixmap's height is in device pixels, so 100 rows at a ratio of 2 need 200. A null pixmap
    // has height 0 and is made here on first use.
    if (m_marginLine.height() < height * ratio || m_marginColour != colour ||
        m_marginLine.devicePixelRatio() != ratio) {
        // At least as tall as the viewport, so that a small repaint doesn't leave a line too short
        // for the next large one.
        m_marginLine = QPixmap(QSize(1, std::max(height, viewport()->height())) * ratio);
        m_marginLine.setDevicePixelRatio(ratio);
        m_marginLine.fill(colour);
        m_marginColour = colour;
    }
    return m_marginLine;
}

void ConsoleView::paintBlankMarks(QPainter& painter, const QRect& exposed)
{
    // The width of a space and the prepared sign belong to one font, so a new font needs new
    // marks.
    if (!m_marks || m_marksFont != font()) {
        m_marks = std::make_unique<BlankMarks>(font());
        m_marksFont = font();
    }
    const QPointF offset = contentOffset();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(offset).top();
    while (block.isValid() && top <= exposed.bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= exposed.top()) {
            const QTextLayout* layout = block.layout();
            const QString text = block.text();
            const QPointF origin(offset.x() + layout->position().x(), top);
            for (int i = 0; i < layout->lineCount(); ++i) {
                const bool last = i == layout->lineCount() - 1;
                // The line-end mark goes only to the last layout line of a block with another
                // block after it; the end of the document has none. QRect's right is the last
                // pixel inside, so the edge is one further.
                m_marks->addLine(layout->lineAt(i), text, origin, last && block.next().isValid(),
                                 exposed.left(), exposed.right() + 1);
            }
        }
        top += height;
        block = block.next();
    }
    QColor colour = palette().color(QPalette::Text);
    colour.setAlpha(110);
    m_marks->paint(painter, colour);
}

void ConsoleView::paintGutter(QPaintEvent* event)
{
    QPainter painter(m_gutter);
    const QColor base = palette().color(QPalette::Base);
    // Covers the whole exposed area, as the opaque attribute of the gutter demands. A dark base
    // gets a lighter strip, a light one a darker strip.
    painter.fillRect(event->rect(), base.lightness() < 128 ? base.lighter(250) : base.darker(110));
    QColor numberColour = palette().color(QPalette::Text);
    numberColour.setAlpha(150);
    painter.setPen(numberColour);
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= event->rect().top()) {
            // Block numbers start at 0 and the shown ones at 1. The number is one text line high
            // at the block's top, 4 pixels from the right edge.
            painter.drawText(0, int(top), m_gutter->width() - 4, lineHeight, Qt::AlignRight,
                             QString::number(number + 1));
        }
        block = block.next();
        // Each block starts where the one before it ended, so the geometry is asked once and then
        // added up.
        top = bottom;
        ++number;
    }
}
