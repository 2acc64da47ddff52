#pragma once

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// A line-signal lamp with its caption underneath. Short pulses (a write of a
// few bytes) stay lit long enough to be seen.
class SignalLamp : public QWidget
{
    Q_OBJECT
public:
    SignalLamp(const QString& caption, const QColor& colour, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    // Lit now, dark again after `ms`.
    void flash(int ms);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void light(bool lit);
    void draw(QPainter& painter) const;

    QString m_caption;
    QColor m_colour;
    bool m_lit = false;
    bool m_wantLit = false;
    QTimer m_hold;
    QPixmap m_pictures[2]; // dark, lit
};
