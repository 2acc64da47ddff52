/*
 * Finds the characters of a long line that fall inside the view and paints only their glyphs.
 * draw() reads the first layout line unchecked, so takes() must have accepted the block before.
 */
#include "WideLinePainter.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {
constexpr qreal WidthsOfView = 3;
// Right-to-left and complex scripts reorder or join across the cut.
constexpr char16_t FirstComplexScript = 0x0590;
} // namespace

bool WideLinePainter::takes(const QTextBlock& block, qreal viewWidth)
{
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() != 1 ||
        layout->lineAt(0).naturalTextWidth() < viewWidth * WidthsOfView)
        return false;
    const QString text = block.text();
    return std::none_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.unicode() >= FirstComplexScript; });
}

void WideLinePainter::draw(QPainter& painter, const QTextBlock& block, const QPointF& origin, qreal viewWidth)
{
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout->lineAt(0);
    const QPointF at = origin + layout->position();
    const int length = block.length() - 1;
    // With at.x() = -700 and a view 500 wide, the line is looked up at x = 700 and x = 1200; one
    // more character on each side keeps partly visible glyphs.
    const int from = std::max(0, line.xToCursor(-at.x()) - 1);
    const int to = std::min(length, line.xToCursor(viewWidth - at.x()) + 1);
    if (from >= to)
        return;
    const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(at, run);
}
