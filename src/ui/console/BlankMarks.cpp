/*
 * Collects the places of blanks, tabs and line ends, then draws them in one go. A paint calls
 * addLine for each visible layout line, which fills m_dots, m_tabs and m_ends, and then calls
 * paint once, which draws the three lists and empties them. Places come from adding up the width
 * of a space where the font allows it, and from the layout where it does not.
 */
#include "BlankMarks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

BlankMarks::BlankMarks(const QFont& font)
    : m_pilcrow(QString(QChar(0x00B6))), m_font(font),
      m_advance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')))
{
    // Prepared with the font that paint() sets, so the sign is laid out once and not at each line
    // end.
    m_pilcrow.setTextFormat(Qt::PlainText);
    m_pilcrow.prepare(QTransform(), font);
}

void BlankMarks::addLine(const QTextLine& line, const QString& text, const QPointF& origin, bool lineEnd,
                         qreal visibleLeft, qreal visibleRight)
{
    if (!line.isValid())
        return;
    const qsizetype from = line.textStart();
    const qsizetype to = std::min<qsizetype>(from + line.textLength(), text.size());
    const qreal middle = origin.y() + line.y() + line.height() / 2;
    // Positions by the cell width of a fixed font; a tab, or a line whose
    // measured end disagrees (other fonts, wide characters), asks the layout.
    const qreal start = line.cursorToX(int(from));
    const qreal end = line.cursorToX(int(to));
    qreal expected = start;
    // A trial walk: four characters of width 8 from 0 should end at 32, and if the layout's end is
    // within half a pixel of that, the additions can be trusted for this line. A tab takes its end
    // from the layout, as its width depends on where it starts.
    for (qsizetype i = from; i < to; ++i)
        expected = text[i] == QLatin1Char('\t') ? line.cursorToX(int(i + 1)) : expected + m_advance;
    const bool fixed = qAbs(expected - end) < 0.5;
    qreal x = start;
    for (qsizetype i = from; i < to; ++i) {
        // Only the fixed walk moves x over each character in turn, so only it can stop at the
        // right edge; the other skips from blank to blank.
        if (fixed && origin.x() + x > visibleRight)
            break;
        const bool blank = text[i] == QLatin1Char(' ');
        const bool tab = text[i] == QLatin1Char('\t');
        if (!fixed) {
            if (!blank && !tab)
                continue;
            x = line.cursorToX(int(i));
        }
        const qreal next = tab || !fixed ? line.cursorToX(int(i + 1)) : x + m_advance;
        const bool shown = origin.x() + next >= visibleLeft && origin.x() + x <= visibleRight;
        if (shown && blank) {
            m_dots.append(QPointF(origin.x() + (x + next) / 2, middle));
        } else if (shown && tab) {
            const qreal left = origin.x() + x + 2;
            const qreal right = origin.x() + next - 2;
            // The arrow head is 3 pixels, or half the shaft if that is less: a tab 8 wide has a
            // shaft of 4 and a head of 2. Each tab adds exactly three lines, which tabCount()
            // divides by.
            const qreal head = std::min<qreal>(3, (right - left) / 2);
            m_tabs.append(QLineF(left, middle, right, middle));
            m_tabs.append(QLineF(right - head, middle - head, right, middle));
            m_tabs.append(QLineF(right - head, middle + head, right, middle));
        }
        x = next;
    }
    // Added even outside the visible range, unlike dots and tabs.
    if (lineEnd)
        m_ends.append(QPointF(origin.x() + end + 1, origin.y() + line.y()));
}

namespace {
// The dot's pixmap in logical pixels; its middle is the dot's.
constexpr int DotSize = 4;
} // namespace

const QPixmap& BlankMarks::dot(const QColor& colour, qreal pixelRatio)
{
    if (m_dot.isNull() || m_dotColour != colour || m_dot.devicePixelRatio() != pixelRatio) {
        // The same 1.6-pixel point the console's painter stroked (without antialiasing), drawn once.
        m_dot = QPixmap(QSize(DotSize, DotSize) * pixelRatio);
        // Set before the painter opens, so that the pen and the point below are in logical pixels
        // at any ratio.
        m_dot.setDevicePixelRatio(pixelRatio);
        m_dot.fill(Qt::transparent);
        QPainter painter(&m_dot);
        painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawPoint(QPointF(DotSize / 2.0, DotSize / 2.0));
        m_dotColour = colour;
    }
    return m_dot;
}

void BlankMarks::paint(QPainter& painter, const QColor& colour)
{
    if (!m_dots.isEmpty()) {
        const QPixmap& pixmap = dot(colour, painter.device()->devicePixelRatioF());
        const QPointF toCorner(DotSize / 2.0, DotSize / 2.0);
        for (const QPointF& at : std::as_const(m_dots))
            painter.drawPixmap(at - toCorner, pixmap);
    }
    if (!m_tabs.isEmpty()) {
        painter.setPen(QPen(colour, 1));
        painter.drawLines(m_tabs);
    }
    painter.setPen(colour);
    painter.setFont(m_font);
    for (const QPointF& at : std::as_const(m_ends))
        painter.drawStaticText(at, m_pilcrow);
    m_dots.clear();
    m_tabs.clear();
    m_ends.clear();
}
