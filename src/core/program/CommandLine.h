#pragma once

#include <QString>
#include <QStringList>

// The program's command line: --help, --version, --memory-store (the memory
// store for this run, whatever the settings choose; they stay as they are)
// and an optional serial port that replaces the saved one for this run (Save
// keeps it, as any change).
class CommandLine
{
public:
    enum class Outcome { Run, Help, Version, Error };

    // `arguments` as the application reports them, the program's path first.
    explicit CommandLine(const QStringList& arguments);

    Outcome outcome() const { return m_outcome; }
    // The port to use instead of the saved one; empty when none was given.
    const QString& port() const { return m_port; }
    // The readings go to the memory store this run, without the database.
    bool memoryStore() const { return m_memoryStore; }
    static inline const QString MemoryStoreOption = QStringLiteral("memory-store");
    // What Help, Version and Error print (Error on standard error). Help needs
    // the application object, whose path its usage line names.
    QString text() const;
    // Prints text() where it belongs; the program's exit code (1 for Error).
    int print() const;
    // Help and Version print and end before any window: true when the raw
    // arguments ask for one of them, so no display is needed.
    static bool asksForTextOnly(const QStringList& arguments);
    static QString version();

private:
    Outcome m_outcome = Outcome::Run;
    QString m_port;
    bool m_memoryStore = false;
    QString m_error;
    QString m_help;
};
