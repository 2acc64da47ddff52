/*
 * Keeps a small UTF-8 text file: a "stack " line with the id, then one topic per line. begin()
 * loads it and decides whether its topics belong to the given id; add() rewrites the whole file
 * when something changed. begin() has to come first, as it sets the id that write() stores.
 */
#include "DiscoveryRecord.h"

#include "ground/WholeFileWriter.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {
const QString StackLine = QStringLiteral("stack ");
} // namespace

DiscoveryRecord::DiscoveryRecord(const QString& stateDir) : m_path(QDir(stateDir).filePath(FileName)) {}

QStringList DiscoveryRecord::begin(const QString& stackId)
{
    QString recordedId;
    QStringList recorded;
    QFile file(m_path);
    // A file that cannot be opened counts as an empty record, so there is nothing to remove.
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            if (line.startsWith(StackLine))
                recordedId = line.mid(StackLine.size()).trimmed();
            else
                recorded.append(line.trimmed());
        }
    }
    m_stackId = stackId;
    m_topics.clear();
    m_known.clear();
    if (recordedId == stackId) {
        m_topics = recorded;
        m_known = QSet<QString>(recorded.cbegin(), recorded.cend());
        return {};
    }
    // Written with the first configs of the new id.
    m_dirty = true;
    return recorded;
}

void DiscoveryRecord::add(const QStringList& topics)
{
    // The flag is cleared up front; a failed write sets it again, so the next add() retries even
    // without a new topic.
    bool grown = std::exchange(m_dirty, false);
    for (const QString& topic : topics) {
        if (m_known.contains(topic))
            continue;
        m_known.insert(topic);
        m_topics.append(topic);
        grown = true;
    }
    if (!grown)
        return;
    try {
        write();
    } catch (...) {
        m_dirty = true;
        throw;
    }
}

void DiscoveryRecord::write() const
{
    QByteArray text = (StackLine + m_stackId + QLatin1Char('\n')).toUtf8();
    for (const QString& topic : m_topics)
        text += topic.toUtf8() + '\n';
    WholeFileWriter(m_path).write(text);
}
