#pragma once

#include "UnitRecord.h"

#include <QList>
#include <QString>

// Replies whose readings the database could not take yet, kept in a small file
// beside the settings so that a restart of the program loses none of them. One
// line per reply; the oldest is stored first and removed once it is stored.
class PendingReadings
{
public:
    static inline const QString FileName = QStringLiteral("VAVAVURIR.PENDING");
    using Reply = QList<UnitRecord>;

    explicit PendingReadings(const QString& programDir);

    const QString& path() const { return m_path; }
    // Reads the file again; lines that cannot be read (a cut-off last line)
    // are dropped and counted.
    void load();
    int damagedLines() const { return m_damaged; }
    bool isEmpty() const { return m_replies.isEmpty(); }
    int readingCount() const;
    const Reply& first() const { return m_replies.first(); }
    // Throws when the file cannot be written: the caller still holds the reply.
    void append(const Reply& reply);
    void removeFirst();

    static QByteArray encode(const Reply& reply);
    static bool decode(const QByteArray& line, Reply* reply);

private:
    void rewrite();

    QString m_path;
    QList<Reply> m_replies;
    int m_damaged = 0;
};
