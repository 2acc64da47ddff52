/*
 * Paints an opaque, untouched scroll bar strip by strip, each strip through an image of its own,
 * and leaves every other case to QScrollBar.
 */
#include "BandedScrollBar.h"

#include "OpaquePaint.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void BandedScrollBar::useIn(QAbstractScrollArea& area)
{
    area.setVerticalScrollBar(new BandedScrollBar(Qt::Vertical, &area));
    for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()})
        new OpaquePaint(*bar);
}

void BandedScrollBar::paintEvent(QPaintEvent* event)
{
    // Bands drawn over what lies beneath would blend their edges twice: only
    // an opaque bar. Under the pointer or pressed, the bar's state is Qt's
    // own to draw.
    if (!testAttribute(Qt::WA_OpaquePaintEvent) || underMouse() || QApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    // The pointer is elsewhere here, so no part is active.
    option.activeSubControls = QStyle::SC_None;
    const QRect exposed = event->rect();
    const qreal ratio = devicePixelRatioF();
    QPainter painter(this);
    // An exposed height of 150 rows from 0 gives bands at 0, 64 and 128, of 64, 64 and 22 rows;
    // the last is cut short so that it ends with the exposed area.
    for (int top = exposed.top(); top <= exposed.bottom(); top += BandRows) {
        const QRect band(exposed.left(), top, exposed.width(), std::min(BandRows, exposed.bottom() + 1 - top));
        QImage image(band.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter bandPainter(&image);
        // The style draws in the bar's own coordinates; shifted back by the band's corner, this
        // band lands at the image's origin and the rest falls outside it.
        bandPainter.translate(-band.topLeft());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &bandPainter, this);
        bandPainter.end();
        painter.drawImage(band.topLeft(), image);
    }
}
