/*
 * Listens to its widget's events and, after a change that can alter what is painted, renders the
 * widget onto a transparent image to set its opaque attribute anew.
 */
#include "OpaquePaint.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

OpaquePaint::OpaquePaint(QWidget& widget) : QObject(&widget), m_widget(widget)
{
    widget.installEventFilter(this);
}

bool OpaquePaint::coversItself(QWidget& widget)
{
    const QSize size = widget.size();
    if (size.isEmpty())
        return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the window's background: only what the widget paints itself.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A single pixel not fully covered decides it: Qt paints nothing beneath an opaque
            // widget, so old content could show there.
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

void OpaquePaint::declare(QWidget& widget)
{
    widget.setAttribute(Qt::WA_OpaquePaintEvent, coversItself(widget));
}

bool OpaquePaint::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        // Once the widget has taken the change in, and once for several.
        if (!std::exchange(m_due, true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the rendering, so a change arriving during it is queued again
                    // rather than lost.
                    m_due = false;
                    declare(m_widget);
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // The event itself is passed on; the filter only watches.
    return QObject::eventFilter(watched, event);
}
