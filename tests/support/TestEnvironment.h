#pragma once

#include "ground/Environment.h"

#include <QTemporaryDir>

// A clock and folders the test controls. The clock runs from a fixed start,
// one millisecond further each time it is read.
class TestEnvironment : public Environment
{
public:
    TestEnvironment() : m_clock(QDate(2025, 3, 16), QTime(14, 5, 33)) {}

    QDateTime now() const override { return m_clock.addMSecs(m_reads++); }
    QString programDir() const override { return m_programDir.isEmpty() ? m_dir.path() : m_programDir; }
    QString documentsDir() const override
    {
        return m_documentsDir.isNull() ? m_dir.path() + "/Documents" : m_documentsDir;
    }

    void setNow(const QDateTime& now)
    {
        m_clock = now;
        m_reads = 0;
    }
    void setProgramDir(const QString& dir) { m_programDir = dir; }
    void setDocumentsDir(const QString& dir) { m_documentsDir = dir; }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QDateTime m_clock;
    mutable qint64 m_reads = 0;
    QString m_programDir;
    QString m_documentsDir;
};
