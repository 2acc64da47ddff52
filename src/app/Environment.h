#pragma once

#include <QDateTime>
#include <QString>

// The clock and the two folders the program depends on. Tests pass their own
// subclass so that midnight, a missing documents folder or a read-only program
// folder can be staged.
class Environment
{
public:
    virtual ~Environment() = default;
    virtual QDateTime now() const = 0;
    // Folder of the running program; settings and credential files live there.
    virtual QString programDir() const = 0;
    // The user's documents folder, or an empty text when the system has none.
    virtual QString documentsDir() const = 0;
};

// The real machine: QVL_PROGRAM_DIR overrides the executable's folder (portable
// set-ups, tests).
class SystemEnvironment : public Environment
{
public:
    QDateTime now() const override;
    QString programDir() const override;
    QString documentsDir() const override;
};
