#pragma once

#include "ground/Environment.h"
#include "ui/dialogs/UserDialogs.h"

#include <QTemporaryDir>
#include <cstdio>

// The real clock with folders of its own, so a benchmark leaves nothing behind.
class BenchEnvironment : public SystemEnvironment
{
public:
    QString programDir() const override { return m_dir.path(); }
    QString documentsDir() const override { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Messages go to the terminal; dialogs are not shown.
class SilentDialogs : public UserDialogs
{
public:
    void message(const QString&, const QString& text, Icon) override
    {
        std::printf("message: %s\n", qPrintable(text));
    }
    int exec(QDialog&) override { return 0; }
};
