#include "ShapedBlockCache.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

void ShapedBlockCache::beginPass()
{
    m_previous.swap(m_held);
    m_held.clear();
}

void ShapedBlockCache::hold(const QTextBlock& block)
{
    if (!block.isValid())
        return;
    block.layout()->setCacheEnabled(true);
    QTextCursor& cursor = m_held.emplace_back(block);
    // Text inserted at the block's start stays in this block.
    cursor.setKeepPositionOnInsert(true);
}

void ShapedBlockCache::endPass()
{
    // After the text was cleared every cursor points at the one block left:
    // it is released once, not once per line it replaced.
    std::vector<QTextBlock> released;
    for (const QTextCursor& cursor : m_previous) {
        const QTextBlock block = cursor.block();
        if (!block.isValid() || heldNow(block) ||
            std::find(released.begin(), released.end(), block) != released.end())
            continue;
        release(block);
        released.push_back(block);
    }
    m_previous.clear();
}

bool ShapedBlockCache::heldNow(const QTextBlock& block) const
{
    for (const QTextCursor& cursor : m_held) {
        if (cursor.block() == block)
            return true;
    }
    return false;
}

void ShapedBlockCache::release(const QTextBlock& block)
{
    QTextLayout* layout = block.layout();
    if (!layout->cacheEnabled())
        return;
    layout->setCacheEnabled(false);
    if (layout->lineCount() == 0) {
        // Not laid out since its last change: laying it out now drops the glyphs.
        block.document()->documentLayout()->blockBoundingRect(block);
        return;
    }
    // A draw clipped above the first line paints nothing and, without the
    // cache, ends by dropping the glyphs.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    layout->draw(&painter, QPointF(), {}, QRectF(0, layout->position().y() - 2, 1, 1));
}
