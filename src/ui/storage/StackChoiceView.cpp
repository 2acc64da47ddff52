/*
 * Fills the stack box from the stack choice and reports the operator's pick through a signal,
 * leaving the choice itself unchanged.
 */
#include "StackChoiceView.h"

#include "core/storage/ReadingStoreSwitch.h"
#include "core/storage/StackChoice.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

StackChoiceView::StackChoiceView(QLabel* caption, QComboBox* box, StackChoice& choice,
                                 const ReadingStoreSwitch& stores, QObject* parent)
    : QObject(parent), m_caption(caption), m_box(box), m_choice(choice), m_stores(stores)
{
    // Qt emits activated only for a pick by the user, so refilling the box never emits chosen.
    connect(box, &QComboBox::activated, this,
            [this](int index) { emit chosen(m_box->itemData(index).toString()); });
    refresh();
}

void StackChoiceView::refresh()
{
    const bool offered = !m_stores.memoryActive() && m_choice.several();
    if (offered) {
        const QSignalBlocker quiet(m_box);
        m_box->clear();
        for (const QString& stack : m_choice.stacks()) {
            const QString text = stack.isEmpty() ? NoStackText : stack;
            // The bare stack is kept as item data, so the suffix and the text for an empty name
            // stay out of chosen and findData.
            m_box->addItem(stack == m_choice.connected() ? text + QStringLiteral(" (connected)") : text,
                           stack);
        }
        m_box->setCurrentIndex(m_box->findData(m_choice.shown()));
    }
    m_caption->setVisible(offered);
    m_box->setVisible(offered);
}
