#pragma once

#include <QTextBlock>

class QPainter;

// Qt draws every glyph of a line, however far outside the view, so a line
// many times wider than the view costs its whole length at every repaint.
// Such a line is drawn here from the glyphs of the columns on screen only,
// taken from its own layout, so it looks the same.
class WideLinePainter
{
public:
    // Whether the block is wide enough to be worth it and plain enough (one
    // line, left-to-right text) to be drawn here exactly as Qt would.
    static bool takes(const QTextBlock& block, qreal viewWidth);
    // Draws what shows of the block's text between x = 0 and viewWidth;
    // `origin` is where the view draws the block, the painter's pen the text colour.
    static void draw(QPainter& painter, const QTextBlock& block, const QPointF& origin, qreal viewWidth);
};
