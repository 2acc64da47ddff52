#pragma once

#include <QAccessibleWidget>

class ValueLabel;

// What assistive technology asks of a ValueLabel: its caption with the value
// as the name, the bare value as the value.
class ValueLabelAccessible : public QAccessibleWidget
{
public:
    explicit ValueLabelAccessible(ValueLabel* label);

    QString text(QAccessible::Text t) const override;

    // For QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

private:
    const ValueLabel* label() const;
};
