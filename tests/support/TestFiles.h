#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole-file reads and writes for fixtures.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

#include <QStringList>

// A console capture of tests/fixtures: its lines without the comment lines
// (starting with '#') that say where it came from.
inline QStringList consoleFixture(const QString& name)
{
    QStringList lines;
    for (const QString& line : QString::fromLatin1(readFile(QStringLiteral(QVL_FIXTURES "/") + name)).split('\n')) {
        if (!line.startsWith('#'))
            lines.append(line);
    }
    return lines;
}
