#include "ValueLabel.h"

#include "PlainToolTip.h"
#include "ValueLabelAccessible.h"

#include <QAccessible>

ValueLabel::ValueLabel(const QString& caption, const QString& text, QWidget* parent)
    : QLabel(parent), m_caption(caption)
{
    // What it shows comes from the device or a file: never taken for markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    // Qt asks the factories once per object, when assistive technology first
    // looks at it; one registration serves every label.
    static const bool registered = [] {
        QAccessible::installFactory(&ValueLabelAccessible::create);
        return true;
    }();
    Q_UNUSED(registered);
}

void ValueLabel::setTextWithToolTip(const QString& text)
{
    setText(text);
    setToolTip(PlainToolTip::of(text));
}

QSize ValueLabel::minimumSizeHint() const
{
    // A long value is cut at the edge rather than widening the window; one
    // line high, so a value with line ends cannot make it taller either.
    const QSize natural = QLabel::minimumSizeHint();
    const int margins = 2 * (frameWidth() + margin());
    const int width = std::max(minimumWidth(), fontMetrics().averageCharWidth() * 4 + margins);
    const int height = fontMetrics().height() + margins;
    return {std::min(natural.width(), width), std::min(natural.height(), height)};
}

QString ValueLabel::spokenText() const
{
    const QString value = text().simplified();
    if (m_caption.isEmpty())
        return value;
    return value.isEmpty() ? m_caption : m_caption + QStringLiteral(": ") + value;
}
