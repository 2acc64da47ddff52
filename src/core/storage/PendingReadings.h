#pragma once

#include "ExitAccount.h"
#include "PendingEntry.h"
#include "core/records/ModuleReading.h"

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QElapsedTimer>
#include <QList>
#include <QString>

class QDeadlineTimer;
class QFile;

// Replies whose readings the database could not take yet (and the cell
// tables and alarm changes queued with them), kept in a file beside the
// settings so that a restart loses none of them: one line per reply, the
// oldest first. Nothing is read before the database store needs
// it, and then a piece at a time, so a large file costs nothing at start and
// never holds the window up for long.
//
// Replies read for storing leave the queue once the database has them,
// without the file being rewritten: it is removed once nothing waits. Until
// then a progress line appended now and then says how far it is stored,
// {"stored":OFFSET}: every line before the byte OFFSET is in the database. A
// restart goes on from the last of them, found from the end of the file, so
// what was stored before is not looked at again; a file without them (made
// by an older version) is read from its start, as before. A damaged line is
// moved to a file beside it, where it stays until the user removes it. A
// reply the file cannot take waits in memory; at the end of the run it goes
// into the file, or beside it or into the temporary folder (LeftoverFile),
// or is counted as lost.
class PendingReadings
{
public:
    static inline const QString FileName = QStringLiteral("VAVAVURIR.PENDING");
    static inline const QString DamagedSuffix = QStringLiteral(".damaged");
    // At most this often a progress line is written while storing goes on.
    static constexpr int ProgressEveryMs = 250;
    // Readings kept in memory at most while the file cannot take them (some
    // hours of a 16-unit stack polled every 5 s); the oldest give way.
    static constexpr int MemoryLimit = 50000;
    using Reply = QList<ModuleReading>;
    using Entry = PendingEntry;

    explicit PendingReadings(const QString& programDir);

    const QString& path() const { return m_path; }
    QString damagedPath() const { return m_path + DamagedSuffix; }

    // Counts the waiting readings of the file until the deadline; true once
    // the whole file is counted.
    bool count(const QDeadlineTimer& deadline);
    // Readings that wait, in the file (as far as counted) and in memory.
    int readingCount() const { return int(m_fileReadings) + m_memoryReadings; }
    int memoryReadings() const { return m_memoryReadings; }
    // Readings given up because memory was full; said, never silent.
    int lostReadings() const { return m_lostReadings; }
    // Lines kept aside in the file of damaged lines, also from earlier runs.
    int damagedLines() const { return m_damagedLines; }
    // Why the file cannot be read or written (which file, why); empty while it serves.
    const QString& problem() const { return m_problem; }
    bool isEmpty();

    // Keeps a reply (or another entry) behind the others: in the file, or in
    // memory when the file cannot take it. Never throws.
    void append(const Entry& entry);

    // The next waiting entries after the ones read before, at most `limit`.
    // Damaged lines met on the way are moved aside. Empty when nothing more
    // can be read (see problem()).
    QList<Entry> read(int limit);
    // Every waiting entry has been read (and the whole file counted).
    bool allRead() const;
    // The replies read are in the database: they wait no more.
    void forgetRead();
    // They are not: the next read starts again at the first waiting reply.
    void rewind();
    // Storing stops: with nothing left the file is removed. Stored replies
    // otherwise stay in it until then; after a restart they are met again
    // and found in the database, so they are neither lost nor stored twice.
    void settle();

    // The end of the run: what waits only in memory is written to the file,
    // or else kept as leftovers; what neither takes is lost. Says which.
    ExitAccount saveAtExit();

    static QByteArray encode(const Entry& entry) { return entry.encode(); }
    // The progress line saying that the lines before byte `offset` are stored.
    static QByteArray progressLine(qint64 offset);
    // The offset a progress line names; -1 for any other line.
    static qint64 progressOffset(const QByteArray& line);
    // False also for a line that holds no readings of a reply.
    static bool decode(const QByteArray& line, Reply* reply);

private:
    // The first look at the file, and again while it cannot be used.
    void look();
    // Puts what earlier runs left beside back behind the file's lines; false
    // (with the problem said) while that cannot be done.
    bool takeBackLeftovers();
    // Where the last progress line says storing goes on; 0 without one.
    qint64 lastProgress(QFile& file) const;
    void writeProgress();
    // Appends whole lines to the file; false (with the problem said) when it cannot.
    bool writeLines(const QByteArray& lines);
    static QByteArray linesOf(const QList<Entry>& entries);
    qint64 readingsIn(const QByteArray& lines) const;
    // Fills the read-ahead with the bytes from `offset` up to a line's end.
    bool fillBuffer(qint64 offset);
    // Copies a damaged line to the file beside and blanks it in place, so no
    // later read meets it again. False when it cannot be copied.
    bool moveAside(const QByteArray& line, qint64 offset);
    void keepInMemory(const Entry& entry);
    void countDamagedLines();

    QString m_path;
    // Each reading (or cell, or alarm) of a line names one of them once.
    QList<QByteArrayMatcher> m_readingMarks;
    qsizetype m_longestMark = 0;
    bool m_looked = false;
    bool m_usable = false;
    QString m_problem;
    // The file's bytes: [m_head, m_size) wait; [0, m_counted) are counted;
    // reading goes on at m_read.
    qint64 m_size = 0;
    qint64 m_head = 0;
    qint64 m_counted = 0;
    qint64 m_read = 0;
    bool m_endsCut = false;
    // The end of the bytes counted, where a mark may begin.
    QByteArray m_countCarry;
    qint64 m_fileReadings = 0;
    qint64 m_readReadings = 0;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;

    QElapsedTimer m_sinceProgress;

    QList<Entry> m_memory;
    int m_memoryReadings = 0;
    int m_memoryRead = 0;
    int m_lostReadings = 0;
    int m_damagedLines = 0;
};
