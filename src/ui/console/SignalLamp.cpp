/*
 * Shows a lamp that lights at once but goes dark only when its hold timer allows. Two flags carry
 * this: what was last asked for, and what is shown. Requests and the timer's end both go through
 * light(), which alone changes the shown state, asks for a repaint and updates the accessible
 * description. Painting copies a ready picture of the current state.
 */
#include "SignalLamp.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace {
constexpr int MinimumLitMs = 80;

// Describes the lamp by its state at the moment it is asked.
class LampAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;
    QString text(QAccessible::Text t) const override
    {
        // Read live from the lamp, so it is right even when the widget's stored description has
        // been left empty.
        if (t == QAccessible::Description)
            return static_cast<const SignalLamp*>(widget())->stateText();
        return QAccessibleWidget::text(t);
    }
};
} // namespace

SignalLamp::SignalLamp(const QString& caption, const QColor& colour, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_colour(colour)
{
    // A static local runs its initialiser once, so the factory is installed with the first lamp
    // and not again for each further one.
    static const bool described = [] {
        QAccessible::installFactory(&SignalLamp::accessibleFor);
        return true;
    }();
    Q_UNUSED(described);
    setAccessibleName(caption + QStringLiteral(" lamp"));
    setAccessibleDescription(stateText());
    m_hold.setSingleShot(true);
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // A lamp still wanted lit stays on, and with the timer now stopped the next setLit(false)
        // takes effect at once.
        if (!m_wantLit)
            light(false);
    });
}

void SignalLamp::setLit(bool lit)
{
    m_wantLit = lit;
    if (lit) {
        light(true);
        // Each call restarts the hold. On at 0 ms and off at 10 goes dark at 80; another on at 50
        // moves that to 130.
        m_hold.start(MinimumLitMs);
    } else if (!m_hold.isActive()) {
        light(false);
    }
}

QAccessibleInterface* SignalLamp::accessibleFor(const QString& className, QObject* object)
{
    // Qt offers the factory other classes too; a null answer leaves those to other factories.
    if (className == QLatin1String("SignalLamp") && object->isWidgetType())
        return new LampAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QString SignalLamp::stateText() const
{
    return m_lit ? QStringLiteral("on") : QStringLiteral("off");
}

void SignalLamp::setBlinksUntold(bool untold)
{
    m_untold = untold;
    // The widget's own description would be told at each change; its
    // interface reads the state instead.
    setAccessibleDescription(untold ? QString() : stateText());
}

void SignalLamp::flash(int ms)
{
    // Lets the timeout turn the lamp off, even if it was steadily lit before. A setLit(true)
    // meanwhile keeps it on, with the shorter or longer hold replaced.
    m_wantLit = false;
    light(true);
    m_hold.start(ms);
}

void SignalLamp::light(bool lit)
{
    // The receive lamp is set for every piece that arrives; only a change is
    // painted and told to assistive tools.
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
    if (!m_untold)
        setAccessibleDescription(stateText());
}

QSize SignalLamp::sizeHint() const
{
    const QFontMetrics fm(font());
    // Matches the layout in draw(): the lamp fills 2 to 16 and the caption starts at 18. A font 15
    // high gives 35, leaving 17 for the caption.
    return {std::max(30, fm.horizontalAdvance(m_caption) + 8), 16 + fm.height() + 4};
}

void SignalLamp::changeEvent(QEvent* event)
{
    // Font and colours are fixed in the pictures, so both are dropped and redrawn when next shown.
    // Size and pixel ratio are compared in paintEvent() instead.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        m_pictures[0] = m_pictures[1] = QPixmap();
    QWidget::changeEvent(event);
}

void SignalLamp::paintEvent(QPaintEvent*)
{
    // The receive lamp blinks several times a second while a reply comes in:
    // each state is drawn once and copied after.
    QPixmap& picture = m_pictures[m_lit ? 1 : 0];
    const qreal ratio = devicePixelRatioF();
    if (picture.isNull() || picture.deviceIndependentSize() != QSizeF(size()) ||
        picture.devicePixelRatio() != ratio) {
        // At ratio 2 a lamp of 40 by 35 gets 80 by 70 pixels, while draw() goes on working in the
        // widget's own units.
        picture = QPixmap(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // A painter on a pixmap does not take over the widget's font.
        painter.setFont(font());
        draw(painter);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

void SignalLamp::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF lamp(width() / 2.0 - 7, 2, 14, 14);
    // A factor of 320 divides the brightness by 3.2, so the dark lamp keeps its hue.
    const QColor fill = m_lit ? m_colour : m_colour.darker(320);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(fill);
    painter.drawEllipse(lamp);
    if (m_lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 110));
        painter.drawEllipse(QRectF(lamp.x() + 3, lamp.y() + 2, 5, 4));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 18, width(), height() - 18), Qt::AlignHCenter | Qt::AlignTop, m_caption);
}
