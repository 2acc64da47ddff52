#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The discovery configs published from one state folder, kept in it with the
// stack id they belong to, so that those of an id given up (the port's name,
// before "info" named the barcode) can be removed.
class DiscoveryRecord
{
public:
    static inline const QString FileName = QStringLiteral("discovery-topics");

    explicit DiscoveryRecord(const QString& stateDir);

    // Publishing goes on under `stackId`: the configs recorded under another
    // id are returned, to be removed, and forgotten with the next add().
    QStringList begin(const QString& stackId);
    // These configs are published under the current id; the record is
    // written when one is new. Throws AppError when it cannot be.
    void add(const QStringList& topics);
    const QStringList& topics() const { return m_topics; }

private:
    void write() const;

    QString m_path;
    QString m_stackId;
    QStringList m_topics;
    QSet<QString> m_known;
    bool m_dirty = false;
};
