#pragma once

#include "DatabaseSession.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

// Keeps a stack's rows within bounds: readings, cells and cleared alarms older
// than a number of days are deleted a slice at a time, each slice a short
// transaction of its own along the indexes that begin with the stack, with a
// pause between, so writers never wait long. Over the session it is given and
// on that session's thread (the archive's, in the programs), each slice a
// bounded call; once at the start and then every PruneEveryMs.
class ReadingPruner : public QObject
{
    Q_OBJECT
public:
    static constexpr int PruneEveryMs = 3600 * 1000;
    static constexpr int SliceRows = 5000;
    static constexpr int PauseMs = 50;
    static constexpr int MaxKeepDays = 36500;

    ReadingPruner(int keepDays, DatabaseSession& session, QObject* parent = nullptr);

    // Whose rows; empty: none yet.
    void setStack(const QString& stack) { m_stack = stack; }
    const QString& stack() const { return m_stack; }
    // A run now, then one every PruneEveryMs.
    void start();
    void stop();
    // A run now, slice after slice (when the stack has just become known).
    void pruneNow() { run(); }
    // One slice of each table now; true while more wait. Throws DatabaseError.
    bool pruneSlice(const QDateTime& now);
    void setSliceRows(int rows) { m_sliceRows = rows; }
    int slices() const { return m_slices; }

signals:
    // A run has ended: rows deleted (readings, cells and alarms together).
    void pruned(int rows, int keepDays);
    void failed(const QString& text);

private:
    void run();
    void next();
    int deleteSlice(const QString& sql, const QVariantList& values);

    int m_keepDays;
    QString m_stack;
    DatabaseSession& m_session;
    QTimer m_every;
    QTimer m_nextSlice;
    int m_sliceRows = SliceRows;
    int m_slices = 0;
    int m_deleted = 0;
};
