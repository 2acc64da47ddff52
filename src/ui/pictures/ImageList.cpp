/*
 * Holds pictures of one size in a chosen colour depth and can put off drawing one until it is
 * first asked for. Image, mask and pending drawing lie in three lists under the same index, so
 * they must grow and be cleared together. add() converts at once through store(), while
 * addDrawnLater() leaves an empty slot that image() has filled through stored().
 */
#include "ImageList.h"

#include <QPainter>
#include <QPixmap>
#include <utility>

ImageList::ImageList(const QString& name, QSize size, ColorDepth depth, bool drawTransparent,
                     const QColor& background)
    : m_name(name), m_size(size), m_depth(depth), m_drawTransparent(drawTransparent), m_background(background)
{
}

int ImageList::add(const QImage& source)
{
    m_images.append(QImage());
    m_masks.append(QImage());
    m_pending.append(Drawing());
    store(count() - 1, source);
    grow();
    return count() - 1;
}

int ImageList::addDrawnLater(Drawing draw)
{
    m_images.append(QImage());
    m_masks.append(QImage());
    m_pending.append(std::move(draw));
    grow();
    return count() - 1;
}

// Rounds the shortfall up to whole steps: with capacity 4, step 4 and 9 pictures, (9 - 4 + 3) / 4
// gives 2 steps and a capacity of 12.
void ImageList::grow()
{
    if (count() > m_capacity)
        m_capacity += ((count() - m_capacity + m_allocBy - 1) / m_allocBy) * m_allocBy;
}

const QImage& ImageList::stored(int index) const
{
    if (m_pending[index]) {
        // Taken out of its slot before it runs, so the drawing runs once and cannot start itself
        // again by asking for its own index.
        const Drawing draw = std::exchange(m_pending[index], Drawing());
        store(index, draw());
    }
    return m_images[index];
}

void ImageList::store(qsizetype index, const QImage& source) const
{
    QImage picture = source.size() == m_size
                         ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         : source.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Scaling keeps the proportions, so a 32x16 source in a 16x16 list becomes 16x8 and is centred
    // at y = 4 on a transparent ground.
    if (picture.size() != m_size) {
        QImage framed(m_size, QImage::Format_ARGB32_Premultiplied);
        framed.fill(Qt::transparent);
        QPainter(&framed).drawImage((m_size.width() - picture.width()) / 2,
                                    (m_size.height() - picture.height()) / 2, picture);
        picture = framed;
    }
    if (m_depth == ColorDepth::Bits32) {
        m_images[index] = picture;
        m_masks[index] = QImage();
    } else {
        // Colour without alpha, transparency kept as a one-bit mask.
        const QImage mask = picture.createAlphaMask();
        QImage flat(m_size, QImage::Format_ARGB32_Premultiplied);
        // Partly transparent pixels are blended with this colour; an unset or translucent
        // background gives way to white.
        flat.fill(m_background.isValid() && m_background.alpha() == 255 ? m_background : QColor(Qt::white));
        QPainter(&flat).drawImage(0, 0, picture);
        m_images[index] = flat.convertToFormat(m_depth == ColorDepth::Bits16WithMask ? QImage::Format_RGB16
                                                                                     : QImage::Format_RGB32);
        m_masks[index] = mask;
    }
}

QImage ImageList::image(int index) const
{
    if (index < 0 || index >= count())
        return QImage();
    // Must come before the mask is read, since a pending picture gets its mask only when drawn.
    stored(index);
    if (m_masks[index].isNull())
        return m_images[index];
    QImage drawn = m_images[index].convertToFormat(QImage::Format_ARGB32);
    const QImage& mask = m_masks[index];
    for (int y = 0; y < drawn.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(drawn.scanLine(y));
        for (int x = 0; x < drawn.width(); ++x) {
            // createAlphaMask: set bits are opaque.
            if (mask.pixelIndex(x, y) == 0)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return drawn;
}

QIcon ImageList::icon(int index) const
{
    const QImage picture = image(index);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

// Indexes handed out before no longer apply. allocBy must not be zero, as grow() divides by it.
void ImageList::recreate(ColorDepth depth, int capacity, int allocBy)
{
    m_images.clear();
    m_masks.clear();
    m_pending.clear();
    m_depth = depth;
    m_capacity = capacity;
    m_allocBy = allocBy;
}
