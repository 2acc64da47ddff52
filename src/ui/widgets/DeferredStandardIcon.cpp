/*
 * The drawing and measuring calls go through icon(), which asks the style at the first of them and
 * answers from the kept icon afterwards. A clone carries over the state it is copied in, so one
 * made before that first call asks the style for itself.
 */
#include "DeferredStandardIcon.h"

DeferredStandardIcon::DeferredStandardIcon(QStyle* style, QStyle::StandardPixmap which,
                                           const QStyleOption* option, const QWidget* widget)
    : m_style(style), m_which(which), m_widget(widget)
{
    if (option)
        m_option = *option; // its direction and palette; what a subclass adds is not needed here
}

const QIcon& DeferredStandardIcon::icon()
{
    if (!m_loaded) {
        // Set even when the style is already gone: the icon then stays null and is not asked for
        // again.
        m_loaded = true;
        if (m_style)
            m_icon = m_style->standardIcon(m_which, m_option ? &*m_option : nullptr, m_widget.data());
    }
    return m_icon;
}

void DeferredStandardIcon::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap DeferredStandardIcon::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, mode, state);
}

QPixmap DeferredStandardIcon::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                           qreal scale)
{
    return icon().pixmap(size, scale, mode, state);
}

QSize DeferredStandardIcon::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QList<QSize> DeferredStandardIcon::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

QIconEngine* DeferredStandardIcon::clone() const
{
    auto* copy = new DeferredStandardIcon(m_style, m_which, m_option ? &*m_option : nullptr, m_widget.data());
    // An icon already read goes along with the copy, which then has nothing to ask the style.
    copy->m_icon = m_icon;
    copy->m_loaded = m_loaded;
    return copy;
}
