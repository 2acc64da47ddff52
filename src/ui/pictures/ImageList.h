#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>

// A list of same-sized pictures addressed by index, stored in the colour
// format the list was made with. A picture may be given as a drawing, made
// the first time it is asked for: most indices are never shown.
class ImageList
{
public:
    enum class ColorDepth { Bits32, Bits16WithMask, DeviceWithMask };
    static constexpr int DefaultAllocBy = 4; // grows by 4 pictures at a time

    ImageList(const QString& name, QSize size, ColorDepth depth, bool drawTransparent = false,
              const QColor& background = Qt::transparent);

    const QString& name() const { return m_name; }
    QSize size() const { return m_size; }
    ColorDepth depth() const { return m_depth; }
    bool drawTransparent() const { return m_drawTransparent; }
    QColor backgroundColour() const { return m_background; }
    int count() const { return int(m_images.size()); }
    using Drawing = std::function<QImage()>;
    int allocBy() const { return m_allocBy; }
    int capacity() const { return m_capacity; }

    // Scales to the list's size and stores in its format; returns the index.
    int add(const QImage& image);
    // Stores what `draw` makes when the picture is first asked for; returns the index.
    int addDrawnLater(Drawing draw);
    // The drawing of a picture not made yet; empty once it is made.
    Drawing pendingDrawing(int index) const { return m_pending.value(index); }
    // The picture as stored (RGB16 for a 16-bit list).
    const QImage& stored(int index) const;
    // The picture ready to draw, transparency applied.
    QImage image(int index) const;
    QIcon icon(int index) const;

    // A new, empty list of the same picture size in another format.
    void recreate(ColorDepth depth, int capacity, int allocBy);

private:
    void store(qsizetype index, const QImage& image) const;
    void grow();

    QString m_name;
    QSize m_size;
    ColorDepth m_depth;
    bool m_drawTransparent;
    QColor m_background;
    int m_allocBy = DefaultAllocBy;
    int m_capacity = 0;
    // Filled in when a pending picture is made.
    mutable QList<QImage> m_images;
    mutable QList<QImage> m_masks;
    mutable QList<Drawing> m_pending;
};
