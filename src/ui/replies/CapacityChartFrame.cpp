/*
 * Lays out and paints the still part of the chart, and records in m_geometry where the bars
 * belong. Both picture and paint go through draw; picture keeps the result and repeats the work
 * only when size, pixel ratio, font or content differ, while paint draws directly and keeps
 * nothing. Geometry is set as a side effect of drawing, so it must be read after one of these
 * calls. All layout is in logical pixels.
 */
#include "CapacityChartFrame.h"

#include <QFontMetricsF>
#include <QPainter>

const QColor CapacityChartFrame::AhColour(32, 159, 223);
const QColor CapacityChartFrame::WhColour(72, 135, 153);
const QColor CapacityChartFrame::ValueLabelColour(20, 40, 50);

namespace {
const QColor TitleColour(28, 107, 138);
const QColor GridColour(226, 226, 226);
const QColor AxisColour(176, 176, 176);
const QColor AxisTextColour(80, 80, 80);
constexpr int Margin = 8;
constexpr int ValueTicks = 5; // 0, 25, 50, 75, 100
} // namespace

const QPixmap& CapacityChartFrame::picture(const QSize& size, qreal pixelRatio, const QFont& font,
                                           const Content& content)
{
    // The pixmap's own size is in device pixels, so the wanted size is scaled before comparing:
    // 640 x 420 at ratio 1.5 needs 960 x 630.
    if (m_picture.isNull() || m_picture.size() != size * pixelRatio ||
        m_picture.devicePixelRatio() != pixelRatio || !(m_content == content) || m_font != font) {
        m_picture = QPixmap(size * pixelRatio);
        m_picture.setDevicePixelRatio(pixelRatio);
        m_content = content;
        m_font = font;
        QPainter painter(&m_picture);
        // Set after the ratio, the device-independent size brings the layout back to the widget's
        // logical coordinates, which the bars use too.
        draw(painter, m_picture.deviceIndependentSize(), font, content);
    }
    return m_picture;
}

void CapacityChartFrame::paint(QPainter& painter, const QSize& size, const QFont& font,
                               const Content& content)
{
    // Drawing here overwrites m_geometry, perhaps for another size. Dropping the picture forces
    // the next call of picture to draw again, so that picture and geometry agree.
    m_picture = QPixmap();
    draw(painter, QSizeF(size), font, content);
}

void CapacityChartFrame::draw(QPainter& painter, const QSizeF& size, const QFont& font,
                              const Content& content)
{
    // The painter may be the caller's, which goes on using it; every way out must therefore
    // restore it.
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing);

    QFont titleFont = font;
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(TitleColour);
    painter.drawText(QRectF(0, Margin, size.width(), titleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Battery Status"));

    // The legend at the top left, beside the title rather than under it.
    QFont legendFont = font;
    legendFont.setPixelSize(13);
    const QFontMetricsF legendMetrics(legendFont);
    painter.setFont(legendFont);
    painter.setPen(AxisTextColour);
    // Shared by both legend entries through the lambda, which moves it past each name. The first
    // marker starts at 22 and its name at 22 + 9 + 5 = 36.
    qreal x = 22;
    const qreal marker = 9;
    const auto legendEntry = [&](const QString& name, const QColor& colour) {
        const qreal middle = Margin + legendMetrics.height() / 2;
        painter.fillRect(QRectF(x, middle - marker / 2, marker, marker), colour);
        x += marker + 5;
        painter.drawText(QPointF(x, Margin + legendMetrics.ascent()), name);
        x += legendMetrics.horizontalAdvance(name) + 12;
    };
    legendEntry(QStringLiteral("AH %"), AhColour);
    if (content.whShown)
        legendEntry(QStringLiteral("WH %"), WhColour);

    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // The plot starts below the taller of title and legend, since they share one row.
    const qreal top = Margin + std::max(titleMetrics.height(), legendMetrics.height()) + 14;
    const qreal left = Margin + metrics.horizontalAdvance(QStringLiteral("100")) + 8;
    const qreal right = size.width() - Margin - 6;
    // Space is taken from the bottom upwards: first the axis title's row, then the names' row
    // unless dense. At height 420 with a font 15 high and no axis title, bottom is 412, namesTop
    // 397 and the plot ends at 393.
    qreal bottom = size.height() - Margin;
    if (!content.axisTitle.isEmpty())
        bottom -= metrics.height() + 2;
    const qreal namesTop = bottom - metrics.height();
    if (!content.dense)
        bottom = namesTop - 4;
    m_geometry.plot = QRectF(QPointF(left, top), QPointF(right, bottom));
    // Zero groups give a width of 0 instead of a division by zero; 600 pixels for 20 groups give
    // 30 each.
    m_geometry.groupWidth = content.groups > 0 ? m_geometry.plot.width() / content.groups : 0;
    const QRectF& plot = m_geometry.plot;
    // Too small to hold a plot. The geometry is already stored, so the caller sees the same small
    // rectangle and can leave out its bars.
    if (plot.width() < 4 || plot.height() < 4) {
        painter.restore();
        return;
    }

    for (int tick = 0; tick < ValueTicks; ++tick) {
        const int percent = tick * 100 / (ValueTicks - 1);
        // Rounded to whole pixels for crisp lines. With the plot's bottom at 393 and a height of
        // 300, 25 percent lies at 318.
        const qreal y = std::round(plot.bottom() - plot.height() * percent / 100.0);
        painter.setPen(tick == 0 ? AxisColour : GridColour);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(AxisTextColour);
        painter.drawText(QRectF(Margin, y - metrics.height() / 2, left - Margin - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(percent));
    }
    painter.setPen(AxisColour);
    painter.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));

    if (!content.dense && content.groups > 0) {
        const qreal width = m_geometry.groupWidth;
        for (int group = 1; group <= content.groups; ++group) {
            // A separator at the right edge of each place; it ends a pixel early to leave the zero
            // line whole.
            const qreal gx = std::round(plot.left() + width * group);
            painter.setPen(GridColour);
            painter.drawLine(QPointF(gx, plot.top()), QPointF(gx, plot.bottom() - 1));
        }
        painter.setPen(AxisTextColour);
        for (int group = 0; group < content.categories.size(); ++group) {
            const QString& name = content.categories.at(group);
            // Names wider than their place would run into the next one.
            if (metrics.horizontalAdvance(name) > width)
                continue;
            painter.drawText(QRectF(plot.left() + width * group, namesTop, width, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, name);
        }
    }
    // Placed from the widget's lower edge, in the row that was taken off bottom above.
    if (!content.axisTitle.isEmpty()) {
        painter.setPen(AxisTextColour);
        painter.drawText(
            QRectF(plot.left(), size.height() - Margin - metrics.height(), plot.width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, content.axisTitle);
    }
    painter.restore();
}
