/*
 * Queues entries waiting for the database in a file, one per line, and in memory when the file
 * cannot be written. Offsets into the file carry the state: what lies before m_head is done,
 * before m_read handed out, before m_counted counted, and m_size is the end. The caller runs
 * count() until it is true, takes entries with read(), then calls forgetRead() once they are
 * stored or rewind() to get them again; settle() deletes a finished file. look() opens the queue
 * on first use and brings back leftovers. Progress lines among the entries let a restart skip what
 * is stored.
 */
#include "PendingReadings.h"

#include "LeftoverFile.h"
#include "ReadingSchema.h"
#include "ground/WholeFileWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 ChunkSize = qint64(1) << 20;
const QByteArray ProgressStart = QByteArrayLiteral("{\"stored\":");
// More than a progress line holds, so one cut by a chunk's end is found whole.
constexpr qint64 ProgressOverlap = 64;

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString cannotKeep(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot keep the readings in \"%1\": %2").arg(native(path), reason);
}
} // namespace

PendingReadings::PendingReadings(const QString& programDir)
    : m_path(QDir(programDir).filePath(FileName))
{
    for (const QByteArray& mark : PendingEntry::countMarks()) {
        m_readingMarks.append(QByteArrayMatcher(mark));
        m_longestMark = std::max(m_longestMark, mark.size());
    }
}

bool PendingReadings::decode(const QByteArray& line, Reply* reply)
{
    PendingEntry entry;
    if (!PendingEntry::decode(line, &entry) || entry.kind != PendingEntry::Kind::Readings)
        return false;
    *reply = entry.readings;
    return true;
}

qint64 PendingReadings::readingsIn(const QByteArray& lines) const
{
    qint64 found = 0;
    for (const QByteArrayMatcher& mark : m_readingMarks) {
        for (qsizetype at = mark.indexIn(lines); at >= 0; at = mark.indexIn(lines, at + 1))
            ++found;
    }
    return found;
}

void PendingReadings::look()
{
    // A failure below leaves m_usable false, so the next call tries again; success makes later
    // calls return here.
    if (m_usable)
        return;
    const QFileInfo info(m_path);
    if (info.isDir()) {
        m_problem = cannotKeep(m_path, QStringLiteral("it is a folder"));
        return;
    }
    // Behind what waits from before, as they were meant to be.
    if (!takeBackLeftovers())
        return;
    if (QFileInfo::exists(m_path)) {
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
        // Counting starts there too: with 900 bytes and a last progress of 600, 300 bytes are left
        // to count.
        if (!m_looked)
            m_head = m_read = m_counted = lastProgress(file);
    }
    m_usable = true;
    m_problem.clear();
    if (!m_looked)
        countDamagedLines();
    m_looked = true;
}

bool PendingReadings::takeBackLeftovers()
{
    const LeftoverFile leftovers(m_path);
    QString problem;
    const QByteArray lines = leftovers.read(&problem);
    if (!problem.isEmpty()) {
        m_problem = problem;
        return false;
    }
    if (lines.isEmpty())
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        m_problem = cannotKeep(m_path, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    char last = '\n';
    const bool cut = oldSize > 0 && file.seek(oldSize - 1) && file.getChar(&last) && last != '\n';
    if (const auto reason = WholeFileWriter::writeThrough(file, cut ? '\n' + lines : lines)) {
        file.resize(oldSize);
        m_problem = QStringLiteral("Cannot put the readings left in \"%1\" back into \"%2\": %3")
                        .arg(native(leftovers.places().join(QStringLiteral("\", \""))), native(m_path), *reason);
        return false;
    }
    // Removed only once written through; after a failure above they are still there for the next
    // try.
    leftovers.remove();
    return true;
}

QByteArray PendingReadings::progressLine(qint64 offset)
{
    return ProgressStart + QByteArray::number(offset) + '}';
}

qint64 PendingReadings::progressOffset(const QByteArray& line)
{
    const QByteArray content = line.trimmed();
    // {"stored":120} gives 120; a negative, missing or unreadable number gives -1, which the
    // caller takes for another kind of line.
    if (!content.startsWith(ProgressStart) || !content.endsWith('}'))
        return -1;
    bool ok = false;
    const qint64 offset = content.mid(ProgressStart.size(), content.size() - ProgressStart.size() - 1).toLongLong(&ok);
    return ok && offset >= 0 ? offset : -1;
}

qint64 PendingReadings::lastProgress(QFile& file) const
{
    // From the end: the last progress line is behind every line it counts as stored.
    const QByteArray needle = '\n' + ProgressStart;
    // An offset counts only if it is not beyond its own line and is 0 or follows a line feed, so
    // reading resumes at the start of a line.
    const auto valid = [&](qint64 offset, qint64 linePosition) {
        if (offset < 0 || offset > linePosition)
            return false;
        char before = '\n';
        return offset == 0 || (file.seek(offset - 1) && file.getChar(&before) && before == '\n');
    };
    for (qint64 end = m_size; end > 0;) {
        // With ChunkSize at 1 MiB, a file of 2.5 MiB is searched from 1.5 to 2.5, then 0.5 to 1.5,
        // then 0 to 0.5, the steps after the first reading 64 bytes past their end.
        const qint64 start = std::max<qint64>(0, end - ChunkSize);
        const qint64 readEnd = std::min(m_size, end + ProgressOverlap);
        if (!file.seek(start))
            return 0;
        const QByteArray chunk = file.read(readEnd - start);
        if (chunk.size() != readEnd - start)
            return 0;
        // Matches that begin in the overlap belong to the step before, so the search starts just
        // below end.
        for (qsizetype from = end - start - 1; from >= 0;) {
            const qsizetype at = chunk.lastIndexOf(needle, from);
            if (at < 0)
                break;
            const QByteArray rest = chunk.mid(at + 1, ProgressOverlap);
            const qsizetype lineEnd = rest.indexOf('\n');
            const qint64 offset = progressOffset(lineEnd < 0 ? rest : rest.left(lineEnd));
            if (valid(offset, start + at + 1))
                return offset;
            // A match at 0 gives -1 and ends the loop; lastIndexOf() would take -1 as the last
            // byte and start over.
            from = at - 1;
        }
        if (start == 0) {
            if (chunk.startsWith(ProgressStart)) {
                const qsizetype lineEnd = chunk.indexOf('\n');
                if (valid(progressOffset(lineEnd < 0 ? chunk : chunk.left(lineEnd)), 0))
                    return 0;
            }
            break;
        }
        end = start;
    }
    return 0;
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
    // A last line without its line feed counts too; an empty file adds nothing, as last starts as
    // a line feed.
    if (last != '\n')
        ++m_damagedLines;
}

// Returns true when nothing is left to count, also when the file cannot be used or read. The
// deadline is looked at after a chunk, so even an expired one moves the count on and repeated
// calls finish.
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
    const bool fileDone = !m_usable || (m_head >= m_size && m_counted >= m_size);
    return fileDone && m_memory.isEmpty();
}

// Entries held in memory are written in one go with the new one. While some of them are handed out
// (m_memoryRead above 0) the list must stay, since forgetRead() drops by position, so the new
// entry joins them in memory.
void PendingReadings::append(const Entry& reply)
{
    look();
    // Replies that waited in memory go first, so the order holds.
    if (m_usable && m_memoryRead == 0 && writeLines(linesOf(m_memory) + reply.encode() + '\n')) {
        m_memory.clear();
        m_memoryReadings = 0;
        return;
    }
    keepInMemory(reply);
}

QByteArray PendingReadings::linesOf(const QList<Entry>& entries)
{
    QByteArray lines;
    for (const Entry& entry : entries)
        lines += entry.encode() + '\n';
    return lines;
}

bool PendingReadings::writeLines(const QByteArray& lines)
{
    const QByteArray data = m_endsCut ? '\n' + lines : lines;
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_problem = cannotKeep(m_path, file.errorString());
        return false;
    }
    const qint64 oldSize = file.size();
    if (const auto reason = WholeFileWriter::writeThrough(file, data)) {
        // A cut line would glue itself to the next reply's; a file made for it goes.
        file.resize(oldSize);
        if (oldSize == 0)
            file.remove();
        m_problem = cannotKeep(m_path, *reason);
        return false;
    }
    // Asked before m_size grows. With 500 of 500 bytes counted, 80 new ones are counted here and
    // both reach 580; with 300 of 500, only m_size moves and count() comes to them later.
    const bool countedAll = m_counted >= m_size;
    m_size = oldSize + data.size();
    if (countedAll) {
        m_counted = m_size;
        m_fileReadings += readingsIn(data);
    }
    m_endsCut = false;
    m_problem.clear();
    return true;
}

void PendingReadings::writeProgress()
{
    // Not needed for anything to be kept: a progress line that cannot be
    // written only makes the next start look at more lines again.
    const QString problem = m_problem;
    if (writeLines(progressLine(m_head) + '\n'))
        m_sinceProgress.start();
    // writeLines() sets or clears m_problem, and neither should come from a progress line.
    m_problem = problem;
}

ExitAccount PendingReadings::saveAtExit()
{
    // What was read but not reported as stored counts as waiting again, and memory is saved whole.
    rewind();
    ExitAccount account;
    account.waitingFile = native(m_path);
    QStringList why;
    if (m_lostReadings > 0) {
        account.lost += m_lostReadings;
        why << QStringLiteral("more than %1 waited in memory").arg(MemoryLimit);
    }
    if (!m_memory.isEmpty()) {
        look();
        const QByteArray lines = linesOf(m_memory);
        if (!m_usable || !writeLines(lines)) {
            if (const auto reason = LeftoverFile(m_path).save(lines)) {
                account.lost += m_memoryReadings;
                why << QStringLiteral("%1; nor could they be kept elsewhere (%2)").arg(m_problem, *reason);
            } else {
                // Only these are added by hand: lines in the waiting file are part of
                // m_fileReadings, those beside it are not.
                account.waiting += m_memoryReadings;
            }
        }
        m_memory.clear();
        m_memoryReadings = 0;
    }
    // Counting may take about a second here, so the number covers what was reached by then.
    count(QDeadlineTimer(1000));
    account.waiting += int(m_fileReadings);
    account.lostWhy = why.join(QStringLiteral("; "));
    return account;
}

void PendingReadings::keepInMemory(const Entry& reply)
{
    m_memory.append(reply);
    m_memoryReadings += reply.size();
    // The oldest go first until the limit holds. The newest stays even if it alone is over it, and
    // nothing goes while entries are handed out, as their positions would shift.
    while (m_memoryReadings > MemoryLimit && m_memory.size() > 1 && m_memoryRead == 0) {
        m_lostReadings += int(m_memory.first().size());
        m_memoryReadings -= int(m_memory.first().size());
        m_memory.removeFirst();
    }
}

bool PendingReadings::fillBuffer(qint64 offset)
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
        m_problem = QStringLiteral("Cannot read the waiting readings in \"%1\": %2")
                        .arg(native(m_path), file.errorString());
        return false;
    }
    m_bufferStart = offset;
    // Nothing beyond m_counted is read, so an entry is handed out only after it was counted.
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

// The copy is written before the original is blanked, so stopping in between leaves the line in
// both files, not in neither.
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
    QFile file(m_path);
    if (file.open(QIODevice::ReadWrite) && file.seek(offset))
        file.write(blanks);
    // The buffer gets the same blanks, or a rewind would find the damaged line again. Their number
    // equals the bytes replaced, 39 for a line of 40 with its line feed, so no offset moves.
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
        while (replies.size() < limit && m_read < m_counted) {
            // After a rewind m_read may lie before the buffer; the negative position then forces a
            // new fill.
            qsizetype at = m_read - m_bufferStart;
            const bool inBuffer = at >= 0 && at < m_buffer.size();
            // A line is whole when its line feed is in the buffer, or when the buffer reaches
            // m_counted and the last line simply has none.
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
            bool entry = false;
            if (content.isEmpty() || progressOffset(content) >= 0) {
                // a blank line, a damaged one moved aside before, or a progress line
            } else if (PendingEntry::decode(content, &reply)) {
                replies.append(reply);
                m_readReadings += readingsIn(line);
                entry = true;
            } else if (!moveAside(line, m_read)) {
                break; // it stays where it is, and what follows waits behind it
            }
            // Taken before m_read moves. A 20-byte blank line at 100 takes both offsets to 120,
            // but with an entry read and not yet forgotten before it, m_head stays at that entry.
            const bool atHead = m_read == m_head;
            m_read += end - at;
            // A line that holds nothing to store waits for nothing.
            if (atHead && !entry)
                m_head = m_read;
        }
    }
    // Entries in memory came after those in the file, so they wait until it is read to its end.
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

void PendingReadings::forgetRead()
{
    const bool moved = m_read > m_head;
    m_head = m_read;
    m_fileReadings -= m_readReadings;
    m_readReadings = 0;
    // Sizes are taken off before the entries go, as remove() shifts the rest down.
    for (int i = 0; i < m_memoryRead; ++i)
        m_memoryReadings -= int(m_memory[i].size());
    m_memory.remove(0, m_memoryRead);
    m_memoryRead = 0;
    // Storing goes on from here after a restart; at the end the file goes anyway.
    if (moved && m_usable && m_head < m_size &&
        (!m_sinceProgress.isValid() || m_sinceProgress.hasExpired(ProgressEveryMs)))
        writeProgress();
}

void PendingReadings::rewind()
{
    // Positions go back but nothing is dropped: the next read() hands out the same entries.
    m_read = m_head;
    m_readReadings = 0;
    m_memoryRead = 0;
}

void PendingReadings::settle()
{
    rewind();
    if (!m_usable || m_head < m_size || m_counted < m_size)
        return;
    if (!QFile::remove(m_path) && QFile::exists(m_path))
        return; // its replies are found stored when it is read again
    m_size = m_head = m_counted = m_read = 0;
    m_fileReadings = 0;
    // Left from the old file, these would spoil the next: the carry could complete a mark, and the
    // buffer would pass for its first lines.
    m_countCarry.clear();
    m_buffer.clear();
    m_bufferStart = 0;
}
