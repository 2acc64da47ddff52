#pragma once

#include "AlarmNotice.h"
#include "WaitingNotice.h"
#include "core/updates/MonitorOutput.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class RetryBackoff;
class NotifyChannel;

// Tells the owner of every alarm raised and cleared, by each of its
// channels. Alarms wait in one bounded queue; those that come within the
// burst window go as one message per channel. An alarm raised again within
// the quiet time is not sent again, nor its clearing. A channel that fails
// is tried again with back-off and then sends all that waits for it; the
// others go on meanwhile. Nothing here waits for a server.
class Notifier : public QObject, public MonitorOutput
{
    Q_OBJECT
public:
    struct Settings
    {
        int burstMs = 3000;
        int quietS = 30 * 60; // 0: every raise is sent
        int maxQueued = 500;
        int maxBatch = 50; // alarms in one message
        int retryFirstMs = 2000;
        int retryLongestMs = 5 * 60 * 1000;
    };

    explicit Notifier(const Settings& settings, QObject* parent = nullptr);
    ~Notifier() override;

    // Sends the alarms that come after it is added.
    void addChannel(std::unique_ptr<NotifyChannel> channel);
    int channelCount() const { return int(m_lanes.size()); }
    QStringList channelNames() const;

    void take(const StackUpdate& update) override;

    // Alarms some channel has not delivered yet.
    int waiting() const;
    // Each of them, with the kinds of the channels still to deliver it (a
    // message on its way counts as not delivered): what the end keeps.
    QList<WaitingNotice> waitingNotices() const;
    // Queues what an earlier run kept, for those of its channels that are
    // here, ahead of anything new; returns how many are queued. Their raises
    // count for no quiet time: the alarm's clearing may never have gone.
    int restore(const QList<WaitingNotice>& waiting);
    int maxQueued() const { return m_settings.maxQueued; }

signals:
    // A line for the journal: sent, failed, dropped. Never a secret.
    // `problem`: a failure or a loss rather than news.
    void event(const QString& line, bool problem);

private:
    struct Lane;
    // A notice and the lanes that are to send it, one bit each.
    struct Queued
    {
        AlarmNotice notice;
        quint64 lanes = 0;
    };

    bool quieted(const AlarmNotice& notice);
    void enqueue(const AlarmNotice& notice, quint64 lanes);
    quint64 allLanes() const;
    qint64 pendingFor(const Lane& lane) const;
    void burstOver();
    void dispatch(Lane& lane);
    void delivered(Lane& lane);
    void failed(Lane& lane, const QString& reason);
    void trim();
    qint64 end() const { return m_firstSeq + qint64(m_queue.size()); }

    const Settings m_settings;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::deque<Queued> m_queue;
    qint64 m_firstSeq = 0; // number of the queue's first notice
    QTimer m_burst;
    // When each alarm (by stack and key) was last sent raised, and those whose
    // raise the quiet time kept back.
    QHash<QString, QDateTime> m_lastRaised;
    QSet<QString> m_quieted;
};
