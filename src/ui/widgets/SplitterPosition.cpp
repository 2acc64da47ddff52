/*
 * Sets a splitter's first pane to a size in pixels, and holds the wish in m_pending while the
 * splitter is hidden or has no room, so that eventFilter can try it again at each show or resize.
 */
#include "SplitterPosition.h"

#include <QEvent>
#include <QSplitter>

SplitterPosition::SplitterPosition(QSplitter* splitter) : QObject(splitter), m_splitter(splitter)
{
    splitter->installEventFilter(this);
}

int SplitterPosition::position() const
{
    // Until it is applied, the wished value is reported, so reading the position early returns
    // what was set.
    if (m_pending)
        return *m_pending;
    const QList<int> sizes = m_splitter->sizes();
    return sizes.isEmpty() ? 0 : sizes.first();
}

void SplitterPosition::setPosition(int pixels)
{
    if (!apply(pixels))
        m_pending = pixels;
    else
        m_pending.reset();
}

bool SplitterPosition::apply(int pixels)
{
    const QList<int> sizes = m_splitter->sizes();
    if (!m_splitter->isVisible() || sizes.size() < 2)
        return false;
    int total = 0;
    for (int s : sizes)
        total += s;
    if (total <= 0)
        return false;
    // Panes of 300 and 100 make a total of 400, so a wish of 500 gives 400 and 0.
    const int first = std::clamp(pixels, 0, total);
    m_splitter->setSizes({first, total - first});
    return true;
}

bool SplitterPosition::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_splitter && m_pending &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        if (apply(*m_pending))
            m_pending.reset();
    }
    return QObject::eventFilter(watched, event);
}
