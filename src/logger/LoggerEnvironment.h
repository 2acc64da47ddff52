#pragma once

#include "ground/Environment.h"

// The logger's machine: the clock, and its state folder where the viewer
// keeps its program folder (database file, waiting readings, credentials,
// cipher key). It has no documents folder: CSV files go where --export says.
class LoggerEnvironment : public Environment
{
public:
    explicit LoggerEnvironment(const QString& stateDir) : m_stateDir(stateDir) {}

    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QString programDir() const override { return m_stateDir; }
    QString documentsDir() const override { return {}; }

private:
    QString m_stateDir;
};
