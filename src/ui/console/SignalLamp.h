#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QAccessibleInterface;

// A line-signal lamp with its caption underneath. Short pulses (a write of a
// few bytes) stay lit long enough to be seen.
class SignalLamp : public QWidget
{
    Q_OBJECT
public:
    SignalLamp(const QString& caption, const QColor& colour, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    // "on" or "off", as assistive technology reads it.
    QString stateText() const;
    void setLit(bool lit);
    // A lamp that blinks with the line's traffic: assistive technology reads
    // its state when it asks, and is not told of every blink.
    void setBlinksUntold(bool untold);
    // Lit now, dark again after `ms`.
    void flash(int ms);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void light(bool lit);
    void draw(QPainter& painter) const;
    static QAccessibleInterface* accessibleFor(const QString& className, QObject* object);

    QString m_caption;
    QColor m_colour;
    bool m_lit = false;
    bool m_wantLit = false;
    bool m_untold = false;
    QTimer m_hold;
    QPixmap m_pictures[2]; // dark, lit
};
