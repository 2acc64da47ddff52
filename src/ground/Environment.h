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
// set-ups, tests). The folder is chosen once, when the environment is made
// (after the application object, whose path it needs).
class SystemEnvironment : public Environment
{
public:
    SystemEnvironment();

    QDateTime now() const override;
    QString programDir() const override;
    QString documentsDir() const override;

    // An installed program's folder (/usr/bin) cannot be written, so its
    // settings could never be saved there: then the user's data folder serves,
    // made when missing. An override is taken as it is.
    static QString chooseProgramDir(const QString& overridden, const QString& executableDir,
                                    const QString& userDataDir);
    // ~/.local/share/qvl-battery-viewer
    static QString userDataDir();

private:
    QString m_programDir;
};
