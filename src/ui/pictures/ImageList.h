#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// A list of same-sized pictures addressed by index, stored in the colour
// format the list was made with.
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
    int allocBy() const { return m_allocBy; }
    int capacity() const { return m_capacity; }

    // Scales to the list's size and stores in its format; returns the index.
    int add(const QImage& image);
    // The picture as stored (RGB16 for a 16-bit list).
    const QImage& stored(int index) const { return m_images[index]; }
    // The picture ready to draw, transparency applied.
    QImage image(int index) const;
    QIcon icon(int index) const;

    // A new, empty list of the same picture size in another format.
    void recreate(ColorDepth depth, int capacity, int allocBy);

private:
    QString m_name;
    QSize m_size;
    ColorDepth m_depth;
    bool m_drawTransparent;
    QColor m_background;
    int m_allocBy = DefaultAllocBy;
    int m_capacity = 0;
    QList<QImage> m_images;
    QList<QImage> m_masks;
};
