#pragma once

#include <QList>
#include <QString>

struct CatalogueEntry
{
    QString command;     // what goes into the command line
    QString description; // what the list and the hint line show
};

// The device's console commands, in the order the catalogue list shows them.
class CommandCatalogue
{
public:
    static const QList<CatalogueEntry>& entries();
    // First entry whose command word equals the whole text, letter case ignored; -1 if none.
    static int indexOfCommand(const QString& text);
    // Hint line text for a command line: the entry's description, or empty.
    static QString hintFor(const QString& commandLine);
};
