#pragma once

#include <QObject>

class QWidget;

// Tells Qt that a widget is opaque when its own painting covers every pixel,
// so that an update of it does not first paint the widgets beneath (frames
// and tab pages whose fills Qt hands to a thread when they are tall). Looked
// at as the widget is drawn in its style, each time it is shown, resized or
// restyled.
class OpaquePaint : public QObject
{
    Q_OBJECT
public:
    // Follows `widget`, as its child.
    explicit OpaquePaint(QWidget& widget);

    // Whether the widget's painting at its present size leaves no pixel uncovered.
    static bool coversItself(QWidget& widget);
    // Sets Qt::WA_OpaquePaintEvent to what coversItself() says.
    static void declare(QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_widget;
    bool m_due = false;
};
