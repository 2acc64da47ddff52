#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// A scroll bar that, where it is opaque (OpaquePaint), paints itself in
// bands of fewer rows than Qt hands to a thread: a fill taller than about 96
// rows goes to Qt's thread pool, which must wake and be waited for, and a
// console's bar repaints with every text batch. Each band is drawn by the
// style as Qt draws the bar; under the pointer or pressed, Qt draws it.
class BandedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int BandRows = 64;

    explicit BandedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives `area` a banded vertical bar, and both its bars OpaquePaint.
    static void useIn(QAbstractScrollArea& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};
