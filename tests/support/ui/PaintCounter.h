#pragma once

#include <QEvent>
#include <QObject>

// Counts the paint events a widget gets from the moment it is watched.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};
