#include "ValueLabel.h"

#include "ValueLabelAccessible.h"

#include <QAccessible>

ValueLabel::ValueLabel(const QString& caption, const QString& text, QWidget* parent)
    : QLabel(text, parent), m_caption(caption)
{
    // Qt asks the factories once per object, when assistive technology first
    // looks at it; one registration serves every label.
    static const bool registered = [] {
        QAccessible::installFactory(&ValueLabelAccessible::create);
        return true;
    }();
    Q_UNUSED(registered);
}

QString ValueLabel::spokenText() const
{
    const QString value = text().simplified();
    if (m_caption.isEmpty())
        return value;
    return value.isEmpty() ? m_caption : m_caption + QStringLiteral(": ") + value;
}
