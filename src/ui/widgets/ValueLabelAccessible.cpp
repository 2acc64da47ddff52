/*
 * Supplies the spoken name and value of a ValueLabel, built by a factory that returns null for
 * other classes so that Qt can ask its remaining factories.
 */
#include "ValueLabelAccessible.h"

#include "ValueLabel.h"

ValueLabelAccessible::ValueLabelAccessible(ValueLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

const ValueLabel* ValueLabelAccessible::label() const
{
    // The cast holds because the constructor takes nothing but a ValueLabel.
    return static_cast<const ValueLabel*>(widget());
}

QString ValueLabelAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // Built at each request, so the name follows the label's present text.
        return label()->spokenText();
    case QAccessible::Value:
        return label()->text();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessibleInterface* ValueLabelAccessible::create(const QString& className, QObject* object)
{
    if (className != QLatin1String("ValueLabel"))
        return nullptr;
    auto* label = qobject_cast<ValueLabel*>(object);
    return label ? new ValueLabelAccessible(label) : nullptr;
}
