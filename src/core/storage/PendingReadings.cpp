/*
 * Queues entries in a file, one per line, and in memory while the file cannot be written. append()
 * adds at the end, count() tallies the file piece by piece, and read() hands out the oldest
 * entries first, as far as the file has been counted. After that forgetRead() gives them up for
 * good or rewind() offers them again, and settle() deletes a file that is done. The byte offsets
 * m_head, m_read and m_counted keep that order, with m_size as their upper end.
 */
#include "PendingReadings.h"

#include "ReadingSchema.h"
#include "ground/WholeFileWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 ChunkSize = qint64(1) << 20;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotKeep(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot keep the readings in \"%1\": %2").arg(native(path), reason);
}
} // namespace

// Touches no file yet; look() does that on first use.
PendingReadings::PendingReadings(const QString& programDir)
    : m_path(QDir(programDir).filePath(FileName))
{
    for (const QByteArray& mark : PendingEntry::countMarks()) {
        m_readingMarks.append(QByteArrayMatcher(mark));
        m_longestMark = std::max(m_longestMark, mark.size());
    }
}

// Accepts readings only: a valid cell table or alarm also gives false, and `reply` is then left as
// it was.
bool PendingReadings::decode(const QByteArray& line, Reply* reply)
{
    PendingEntry entry;
    if (!PendingEntry::decode(line, &entry) || entry.kind != PendingEntry::Kind::Readings)
        return false;
    *reply = entry.readings;
    return true;
}

// Searches for the marks instead of parsing the JSON. Damaged lines that contain marks are counted
// too, until moveAside() subtracts them.
qint64 PendingReadings::readingsIn(const QByteArray& lines) const
{
    qint64 found = 0;
    for (const QByteArrayMatcher& mark : m_readingMarks) {
        for (qsizetype at = mark.indexIn(lines); at >= 0; at = mark.indexIn(lines, at + 1))
            ++found;
    }
    return found;
}

// Runs again on each call until the file proves usable, so a passing obstacle does not shut the
// file out for good. A missing file is usable: append() creates it.
void PendingReadings::look()
{
    if (m_usable)
        return;
    const QFileInfo info(m_path);
    if (info.isDir()) {
        m_problem = cannotKeep(m_path, QStringLiteral("it is a folder"));
        return;
    }
    if (info.exists()) {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_problem = QStringLiteral("Cannot read the waiting readings in \"%1\": %2")
                            .arg(native(m_path), file.errorString());
            return;
        }
        m_size = file.size();
        // A line cut at the end would swallow the next reply written behind it.
        char last = '\n';
        m_endsCut = m_size > 0 && file.seek(m_size - 1) && file.getChar(&last) && last != '\n';
    }
    m_usable = true;
    m_problem.clear();
    if (!m_looked)
        countDamagedLines();
    m_looked = true;
}

void PendingReadings::countDamagedLines()
{
    QFile damaged(damagedPath());
    if (!damaged.open(QIODevice::ReadOnly))
        return;
    char last = '\n';
    while (!damaged.atEnd()) {
        const QByteArray chunk = damaged.read(ChunkSize);
        if (chunk.isEmpty())
            break;
        m_damagedLines += int(chunk.count('\n'));
        last = chunk.back();
    }
    // Counts a last line without a line break: "a\nb" makes two. An empty file makes none, as
    // `last` starts as a line break.
    if (last != '\n')
        ++m_damagedLines;
}

// True means there is nothing more to count now, which includes a file that cannot be read;
// m_problem then tells why. At least one chunk is taken per call, so even an expired deadline
// makes progress: a file of 2.5 MiB needs three such calls.
bool PendingReadings::count(const QDeadlineTimer& deadline)
{
    look();
    if (!m_usable || m_counted >= m_size)
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_counted)) {
        m_problem = QStringLiteral("Cannot read the waiting readings in \"%1\": %2")
                        .arg(native(m_path), file.errorString());
        return true;
    }
    do {
        const QByteArray chunk = file.read(std::min(ChunkSize, m_size - m_counted));
        if (chunk.isEmpty()) {
            m_size = m_counted; // cut short by someone else: what is there counts
            break;
        }
        const QByteArray window = m_countCarry + chunk;
        m_fileReadings += readingsIn(window);
        // A mark cut by the chunk's end is found with the next chunk.
        m_countCarry = window.right(m_longestMark - 1);
        m_counted += chunk.size();
    } while (m_counted < m_size && !deadline.hasExpired());
    return m_counted >= m_size;
}

bool PendingReadings::isEmpty()
{
    look();
    // Measured from m_head, not m_read: entries handed out but not yet forgotten still count as
    // waiting.
    const bool fileDone = !m_usable || (m_head >= m_size && m_counted >= m_size);
    return fileDone && m_memory.isEmpty();
}

void PendingReadings::append(const Entry& reply)
{
    look();
    // Once read() has handed out entries from memory, they must stay where they are until
    // forgetRead() or rewind(). Moving them to the file now would offer them a second time.
    if (m_usable && m_memoryRead == 0) {
        // Replies that waited in memory go first, so the order holds.
        QByteArray data = m_endsCut ? QByteArray("\n") : QByteArray();
        for (const Entry& waiting : m_memory)
            data += waiting.encode() + '\n';
        data += reply.encode() + '\n';
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            m_problem = cannotKeep(m_path, file.errorString());
        } else {
            const qint64 oldSize = file.size();
            if (const auto reason = WholeFileWriter::writeThrough(file, data)) {
                // A cut line would glue itself to the next reply's.
                file.resize(oldSize);
                m_problem = cannotKeep(m_path, *reason);
            } else {
                // Taken before m_size grows. If the file was fully counted, the new bytes are
                // counted right here; otherwise count() reaches them later.
                const bool countedAll = m_counted >= m_size;
                m_size = oldSize + data.size();
                if (countedAll) {
                    m_counted = m_size;
                    m_fileReadings += readingsIn(data);
                }
                m_endsCut = false;
                m_memory.clear();
                m_memoryReadings = 0;
                m_problem.clear();
                return;
            }
        }
    }
    keepInMemory(reply);
}

void PendingReadings::keepInMemory(const Entry& reply)
{
    m_memory.append(reply);
    m_memoryReadings += reply.size();
    // Drops the oldest entries, but not the one just added, even if it exceeds the limit alone.
    // With a limit of 100, entries of 60, 30 and 20 make 110, so the first goes and 50 remain.
    // Nothing is dropped while m_memoryRead is in use, since the positions would shift.
    while (m_memoryReadings > MemoryLimit && m_memory.size() > 1 && m_memoryRead == 0) {
        m_lostReadings += int(m_memory.first().size());
        m_memoryReadings -= int(m_memory.first().size());
        m_memory.removeFirst();
    }
}

// Loads the buffer from `offset`, where a line must begin, and does not go beyond the counted part
// of the file.
bool PendingReadings::fillBuffer(qint64 offset)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        m_problem = QStringLiteral("Cannot read the waiting readings in \"%1\": %2")
                        .arg(native(m_path), file.errorString());
        return false;
    }
    m_bufferStart = offset;
    m_buffer = file.read(std::min(ChunkSize, m_counted - offset));
    // A line longer than a chunk is read whole.
    while (!m_buffer.contains('\n') && offset + m_buffer.size() < m_counted) {
        const QByteArray more = file.read(std::min(ChunkSize, m_counted - offset - m_buffer.size()));
        if (more.isEmpty())
            break;
        m_buffer += more;
    }
    return !m_buffer.isEmpty();
}

// The copy is written before the line is blanked, so a failure in between leaves the line in both
// files rather than in neither. On false the line has not been blanked, and read() stops in front
// of it.
bool PendingReadings::moveAside(const QByteArray& line, qint64 offset)
{
    QFile damaged(damagedPath());
    const QString cannot = QStringLiteral("Cannot keep the damaged lines in \"%1\": %2");
    if (!damaged.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_problem = cannot.arg(native(damagedPath()), damaged.errorString());
        return false;
    }
    const qint64 oldSize = damaged.size();
    const QByteArray kept = line.endsWith('\n') ? line : line + '\n';
    if (const auto reason = WholeFileWriter::writeThrough(damaged, kept)) {
        damaged.resize(oldSize);
        m_problem = cannot.arg(native(damagedPath()), *reason);
        return false;
    }
    ++m_damagedLines;
    m_fileReadings -= readingsIn(line);
    // Blanked where it stood: read again (after a failure or a restart) it is skipped, not kept twice.
    const QByteArray blanks(line.size() - (line.endsWith('\n') ? 1 : 0), ' ');
    // The blanks are as long as the line and spare its line break, so the offsets of all later
    // lines stay valid.
    QFile file(m_path);
    if (file.open(QIODevice::ReadWrite) && file.seek(offset))
        file.write(blanks);
    // The buffer gets the same blanks, or a read after rewind() would find the damaged line there
    // again.
    const qint64 inBuffer = offset - m_bufferStart;
    if (inBuffer >= 0 && inBuffer + blanks.size() <= m_buffer.size())
        m_buffer.replace(inBuffer, blanks.size(), blanks);
    return true;
}

QList<PendingReadings::Entry> PendingReadings::read(int limit)
{
    QList<Entry> replies;
    look();
    if (m_usable) {
        // Stays within the counted part, so a file nobody has counted yet yields nothing.
        while (replies.size() < limit && m_read < m_counted) {
            qsizetype at = m_read - m_bufferStart;
            const bool inBuffer = at >= 0 && at < m_buffer.size();
            // A line cut by the buffer's end does not qualify; the buffer is then loaded afresh
            // from the start of that line.
            const bool lineInBuffer =
                inBuffer && (m_buffer.indexOf('\n', at) >= 0 || m_bufferStart + m_buffer.size() >= m_counted);
            if (!lineInBuffer) {
                if (!fillBuffer(m_read))
                    break;
                at = 0;
            }
            const qsizetype newline = m_buffer.indexOf('\n', at);
            const qsizetype end = newline < 0 ? m_buffer.size() : newline + 1;
            const QByteArray line = m_buffer.mid(at, end - at);
            const QByteArray content = line.trimmed();
            Entry reply;
            if (content.isEmpty()) {
                // a blank line, or a damaged one moved aside before
            } else if (PendingEntry::decode(content, &reply)) {
                replies.append(reply);
                m_readReadings += readingsIn(line);
            } else if (!moveAside(line, m_read)) {
                break; // it stays where it is, and what follows waits behind it
            }
            m_read += end - at;
        }
    }
    // Entries in memory are newer than those in the file, so they wait until the file has been
    // read to its end.
    const bool fileDone = !m_usable || (m_read >= m_size && m_counted >= m_size);
    while (fileDone && replies.size() < limit && m_memoryRead < m_memory.size())
        replies.append(m_memory[m_memoryRead++]);
    return replies;
}

bool PendingReadings::allRead() const
{
    const bool fileRead = !m_usable || (m_counted >= m_size && m_read >= m_counted);
    return fileRead && m_memoryRead >= m_memory.size();
}

// To be called once the entries from read() are stored, because rewind() cannot go back beyond the
// new m_head. The file keeps its length; only the offset moves.
void PendingReadings::forgetRead()
{
    m_head = m_read;
    m_fileReadings -= m_readReadings;
    m_readReadings = 0;
    for (int i = 0; i < m_memoryRead; ++i)
        m_memoryReadings -= int(m_memory[i].size());
    m_memory.remove(0, m_memoryRead);
    m_memoryRead = 0;
}

void PendingReadings::rewind()
{
    m_read = m_head;
    // m_fileReadings needs no correction, as only forgetRead() subtracts what was read.
    m_readReadings = 0;
    m_memoryRead = 0;
}

void PendingReadings::settle()
{
    rewind();
    // After the rewind, entries read but not forgotten lie behind m_head again and keep the file
    // from being deleted.
    if (!m_usable || m_head < m_size || m_counted < m_size)
        return;
    // A file that is already gone counts as removed, so the offsets start again at zero.
    if (!QFile::remove(m_path) && QFile::exists(m_path))
        return; // its replies are found stored when it is read again
    m_size = m_head = m_counted = m_read = 0;
    m_fileReadings = 0;
    m_countCarry.clear();
    m_buffer.clear();
    m_bufferStart = 0;
}
