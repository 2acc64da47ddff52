/*
 * A change of the store's stacks, of the connected stack or of the choice runs update(), which
 * decides the stack to show, hands it to the store and emits changed() only when something
 * differs.
 */
#include "StackChoice.h"

#include "DatabaseReadingStore.h"

StackChoice::StackChoice(DatabaseReadingStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&store, &DatabaseReadingStore::stacksChanged, this, &StackChoice::update);
}

void StackChoice::setConnected(const QString& stack)
{
    if (stack == m_connected)
        return;
    m_connected = stack;
    update();
}

void StackChoice::choose(const QString& stack)
{
    m_chosen = stack;
    // A flag of its own, since an empty stack name can be chosen too.
    m_hasChoice = true;
    update();
}

QStringList StackChoice::stacks() const
{
    QStringList stacks = m_store.stacks();
    // Once it has stored anything, the connected stack is among them; an
    // empty table shows what the link is about to store.
    if (stacks.isEmpty())
        stacks << m_connected;
    return stacks;
}

QString StackChoice::decide() const
{
    const QStringList held = stacks();
    if (m_hasChoice && held.contains(m_chosen))
        return m_chosen;
    if (held.size() == 1)
        return held.first();
    // `held` is never empty here: stacks() adds the connected stack when the table has none.
    return held.contains(m_connected) ? m_connected : held.first();
}

void StackChoice::update()
{
    const QString shown = decide();
    const QStringList offered = stacks();
    // The store's own stack is compared too, so a store showing another one is set again.
    if (shown == m_shown && offered == m_offered && m_store.stack() == shown)
        return;
    m_shown = shown;
    m_offered = offered;
    m_store.setShowsStack(offered.size() > 1);
    m_store.setStack(shown);
    emit changed();
}
