#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QStringList>

// The parts of the capacity chart that stay while its bars move: background,
// title, legend, value axis with its grid, the unit names under the bars or
// the count of readings. Drawn into a picture when the size, the font or the
// content changes, and copied on every paint. Its colours are its own, as a
// printed chart's would be: it does not follow the palette.
class CapacityChartFrame
{
public:
    static const QColor AhColour;
    static const QColor WhColour;
    static const QColor ValueLabelColour;

    struct Content
    {
        QStringList categories; // one per bar group; empty while dense
        int groups = 0;
        bool dense = false;
        bool whShown = false;
        QString axisTitle;
        bool operator==(const Content&) const = default;
    };

    // Where the bars go: the plot's rectangle and the width of one unit's place.
    struct Geometry
    {
        QRectF plot;
        qreal groupWidth = 0;
    };

    // Lays out and draws the frame for a widget of this size, unless the
    // last one fits; returns the picture to copy.
    const QPixmap& picture(const QSize& size, qreal pixelRatio, const QFont& font, const Content& content);
    // Draws the frame straight onto a painter, keeping no picture: what an
    // empty chart does, which has nothing to redraw over it.
    void paint(QPainter& painter, const QSize& size, const QFont& font, const Content& content);
    const Geometry& geometry() const { return m_geometry; }

private:
    void draw(QPainter& painter, const QSizeF& size, const QFont& font, const Content& content);

    QPixmap m_picture;
    Content m_content;
    QFont m_font;
    Geometry m_geometry;
};
