#pragma once

#include <QTextBlock>
#include <QTextCursor>
#include <vector>

// QTextLayout drops a block's shaped glyphs after every draw, so each repaint
// shapes every line on screen again, at a cost that grows with the line's
// length. The blocks on screen keep their glyphs here until they scroll away.
class ShapedBlockCache
{
public:
    // A paint starts: the blocks held since the last paint are candidates to give theirs up.
    void beginPass();
    // Keeps this block's glyphs from now on; call before the block is laid out.
    void hold(const QTextBlock& block);
    // The blocks held last time and not in this pass drop their glyphs.
    void endPass();

private:
    bool heldNow(const QTextBlock& block) const;
    static void release(const QTextBlock& block);

    // Cursors follow their blocks through edits and never dangle; a cursor whose
    // block was deleted points at a neighbour, whose release is harmless.
    std::vector<QTextCursor> m_held;
    std::vector<QTextCursor> m_previous;
};
