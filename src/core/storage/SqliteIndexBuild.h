#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>

class QThread;

// Builds the indexes an SQLite file lacks (one made by an older version) on a
// thread of its own, over a connection of its own, so the window shows the
// rows while it works. Each index is one statement and one transaction; the
// file's other readers see it only once it is whole.
class SqliteIndexBuild : public QObject
{
    Q_OBJECT
public:
    explicit SqliteIndexBuild(QObject* parent = nullptr);
    // Waits for the index being built: a half-made index is never left behind.
    ~SqliteIndexBuild() override;

    // The CREATE INDEX statements of the script whose index `db` lacks, in order.
    static QStringList missing(QSqlDatabase db, const QStringList& scriptStatements);
    // The index a "CREATE INDEX [IF NOT EXISTS] NAME ON ..." statement makes;
    // empty for any other statement.
    static QString indexName(const QString& statement);

    // Runs `statements` on the file `databaseFile`; ignored while a build runs.
    void start(const QString& databaseFile, const QStringList& statements);
    bool running() const { return m_running; }
    int done() const { return m_done; }
    int total() const { return m_total; }

signals:
    void progress(int done, int total);
    // `error` is empty when every index was built.
    void finished(const QString& error);

private:
    void onProgress(int done);
    void onFinished(const QString& error);

    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
    int m_done = 0;
    int m_total = 0;
};
