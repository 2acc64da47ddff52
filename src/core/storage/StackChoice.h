#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DatabaseReadingStore;

// Whose readings the views of the database show when it holds several
// stacks: the one the operator chose, else the connected one. With one stack
// in the table that one, so a table of older rows, all without a stack, shows
// as it did. The store reads only that stack and says which it holds.
class StackChoice : public QObject
{
    Q_OBJECT
public:
    explicit StackChoice(DatabaseReadingStore& store, QObject* parent = nullptr);

    // The stack the link stores its readings under.
    void setConnected(const QString& stack);
    const QString& connected() const { return m_connected; }
    // The operator's choice; one the table does not hold falls back to the default.
    void choose(const QString& stack);
    // The stacks to choose from: those of the table, and the connected one.
    QStringList stacks() const;
    // More than one: the choice is offered and the grid shows a stack column.
    bool several() const { return stacks().size() > 1; }
    const QString& shown() const { return m_shown; }

    // Follows the stacks the store holds.
    void update();

signals:
    // Another stack is shown, or the stacks to choose from changed.
    void changed();

private:
    QString decide() const;

    DatabaseReadingStore& m_store;
    QString m_connected;
    QString m_chosen;
    bool m_hasChoice = false;
    QString m_shown;
    QStringList m_offered;
};
