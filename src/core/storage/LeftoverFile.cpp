/*
 * Builds an ordered list of candidate files once, in the constructor, and the other methods walk
 * that same list. Saving stops at the first place that takes the lines whole, while reading and
 * removing go through the whole list, so what earlier runs left in different places comes back
 * together. Every access first asks trusted(), and a failed append is cut back to the old length.
 * remove() belongs after a read() whose lines have been written elsewhere.
 */
#include "LeftoverFile.h"

#include "ground/WholeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

LeftoverFile::LeftoverFile(const QString& waitingPath)
{
    const QString absolute = QFileInfo(waitingPath).absoluteFilePath();
    // One name per waiting file, so two installations never mix their lines.
    const QByteArray key = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_places << absolute + Suffix;
    // Empty when TMPDIR names no folder: then there is no second place.
    const QString temporary = QDir::tempPath();
    if (!temporary.isEmpty())
        m_places << QDir(temporary).filePath(
            QStringLiteral("qvl-%1-%2%3").arg(QString::fromLatin1(key), QFileInfo(absolute).fileName(), Suffix));
}

bool LeftoverFile::trusted(const QString& path)
{
    // exists() follows links, so a link to nothing looks like a missing file; a missing one may be
    // created, but a link may not stand in its place.
    const QFileInfo info(path);
    if (!info.exists())
        return !info.isSymLink();
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::geteuid();
}

std::optional<QString> LeftoverFile::save(const QByteArray& lines) const
{
    QStringList reasons;
    for (const QString& place : m_places) {
        if (!trusted(place)) {
            reasons << QStringLiteral("\"%1\" belongs to someone else").arg(QDir::toNativeSeparators(place));
            continue;
        }
        QFile file(place);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            reasons << QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(place), file.errorString());
            continue;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const qint64 oldSize = file.size();
        if (const auto reason = WholeFileWriter::writeThrough(file, lines)) {
            // Lines cut off midway would run into what is appended next, so the file goes back to
            // its old size; one that was new or empty is removed.
            file.resize(oldSize);
            if (oldSize == 0)
                file.remove();
            reasons << QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(place), *reason);
            continue;
        }
        return std::nullopt;
    }
    return reasons.join(QStringLiteral("; "));
}

QByteArray LeftoverFile::read(QString* problem) const
{
    QByteArray lines;
    for (const QString& place : m_places) {
        if (!QFileInfo::exists(place) || !trusted(place))
            continue;
        QFile file(place);
        if (!file.open(QIODevice::ReadOnly)) {
            *problem = QStringLiteral("Cannot read the readings left in \"%1\": %2")
                           .arg(QDir::toNativeSeparators(place), file.errorString());
            return {};
        }
        QByteArray content = file.readAll();
        // Closes an unfinished last line, or the next place's first line would join it.
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += '\n';
        lines += content;
    }
    return lines;
}

void LeftoverFile::remove() const
{
    for (const QString& place : m_places) {
        if (QFileInfo::exists(place) && trusted(place))
            QFile::remove(place);
    }
}
