#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class ReadingStoreSwitch;
class StackChoice;

// The box "Stack" beside "Use ORACLE DB": offered while the database store is
// active and its table holds several stacks, the connected one chosen first.
// Whose readings the views show follows it.
class StackChoiceView : public QObject
{
    Q_OBJECT
public:
    static inline const QString NoStackText = QStringLiteral("(none)");

    StackChoiceView(QLabel* caption, QComboBox* box, StackChoice& choice, const ReadingStoreSwitch& stores,
                    QObject* parent = nullptr);

    // The stacks offered and whether the box shows, after a change of either.
    void refresh();

signals:
    // The operator chose `stack`; the window applies it.
    void chosen(const QString& stack);

private:
    QLabel* m_caption;
    QComboBox* m_box;
    StackChoice& m_choice;
    const ReadingStoreSwitch& m_stores;
};
