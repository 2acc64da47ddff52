/*
 * Fans alarms out to several channels, each at its own pace. take() filters and queues a notice,
 * the burst timer dispatches to idle lanes, and a channel's answer either moves its lane on or
 * arms its back-off, whose due() dispatches again. Queued notices have running numbers from
 * m_firstSeq up to end(). Lanes hold these numbers rather than positions, so removing notices from
 * the front shifts nothing. A notice stays until every lane has passed it or the full queue drops
 * it.
 */
#include "Notifier.h"

#include "ground/RetryBackoff.h"
#include "NotifyChannel.h"
#include "core/updates/StackUpdate.h"

#include <algorithm>

// One channel's place in the shared queue. It is idle while sendingEnd is -1. Once set up, next
// moves on by a delivery, a drop or a skipped notice, never by a failure, so a failed message is
// built again from the same place.
struct Notifier::Lane
{
    std::unique_ptr<NotifyChannel> channel;
    std::unique_ptr<RetryBackoff> backoff;
    quint64 bit = 0;        // its mark in a queued notice's lanes
    qint64 next = 0;        // the first notice it has not delivered
    qint64 sendingEnd = -1; // while a message is on its way: the notice after its last
    qint64 sendingCount = 0;
    int failures = 0;
    QString lastReason;
    qint64 dropped = 0; // notices the full queue took from it since it last delivered
};

Notifier::Notifier(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_burst(this)
{
    m_burst.setSingleShot(true);
    m_burst.setInterval(settings.burstMs);
    connect(&m_burst, &QTimer::timeout, this, &Notifier::burstOver);
}

Notifier::~Notifier() = default;

void Notifier::addChannel(std::unique_ptr<NotifyChannel> channel)
{
    auto lane = std::make_unique<Lane>();
    // The pointer held by the connections below stays valid when m_lanes grows, because the lane
    // itself is on the heap.
    Lane* l = lane.get();
    l->channel = std::move(channel);
    l->backoff = std::make_unique<RetryBackoff>(m_settings.retryFirstMs, m_settings.retryLongestMs);
    l->next = end();
    // The bit follows the order of adding: 1, 2, 4 and so on. A quint64 has room for 64 channels.
    l->bit = quint64(1) << m_lanes.size();
    connect(l->channel.get(), &NotifyChannel::delivered, this, [this, l] { delivered(*l); });
    connect(l->channel.get(), &NotifyChannel::failed, this,
            [this, l](const QString& reason) { failed(*l, reason); });
    connect(l->backoff.get(), &RetryBackoff::due, this, [this, l] { dispatch(*l); });
    m_lanes.push_back(std::move(lane));
}

QStringList Notifier::channelNames() const
{
    QStringList names;
    for (const auto& lane : m_lanes)
        names << lane->channel->name();
    return names;
}

void Notifier::take(const StackUpdate& update)
{
    const bool raised = update.event == StackUpdate::Event::AlarmRaised;
    // Without a channel a raise is not remembered for the quiet time either, so it cannot hold
    // back a later one.
    if ((!raised && update.event != StackUpdate::Event::AlarmCleared) || m_lanes.empty())
        return;
    const AlarmNotice notice{raised, update.stack, update.alarm};
    if (!quieted(notice))
        enqueue(notice, allLanes());
}

quint64 Notifier::allLanes() const
{
    quint64 lanes = 0;
    for (const auto& lane : m_lanes)
        lanes |= lane->bit;
    return lanes;
}

// Says whether a notice is to be held back; a clearing is when its raise was. With 1800 s, a raise
// at 12:00 is sent, one at 12:10 is held back along with its clearing, and one at 12:30 is sent
// again. The held-back raise does not renew the time, which still counts from 12:00.
bool Notifier::quieted(const AlarmNotice& notice)
{
    if (m_settings.quietS <= 0)
        return false;
    const QString key = notice.stack + QLatin1Char('\n') + notice.alarm.key();
    if (!notice.raised)
        return m_quieted.remove(key);
    // Time is taken from the alarm itself, not from a clock.
    const QDateTime now = notice.alarm.raised;
    // Only raises within the quiet time matter; older ones are forgotten.
    for (auto it = m_lastRaised.begin(); it != m_lastRaised.end();) {
        if (it.value().addSecs(m_settings.quietS) <= now)
            it = m_lastRaised.erase(it);
        else
            ++it;
    }
    if (m_lastRaised.contains(key)) {
        m_quieted.insert(key);
        return true;
    }
    m_lastRaised.insert(key, now);
    return false;
}

void Notifier::enqueue(const AlarmNotice& notice, quint64 lanes)
{
    m_queue.push_back({notice, lanes});
    if (qsizetype(m_queue.size()) > m_settings.maxQueued) {
        // One notice comes in at a time, so removing one is enough to be within the limit again.
        const quint64 droppedFor = m_queue.front().lanes;
        m_queue.pop_front();
        ++m_firstSeq;
        for (const auto& lane : m_lanes) {
            if (lane->next >= m_firstSeq)
                continue;
            // No lane may point before the queue's front, as dispatch() computes its index from
            // next - m_firstSeq. Only the first loss since a delivery is reported here;
            // delivered() tells the total.
            lane->next = m_firstSeq;
            if ((droppedFor & lane->bit) && lane->dropped++ == 0)
                emit event(
                    QStringLiteral("Notification queue full (%1 alarms): the oldest alarm for %2 is dropped")
                        .arg(m_settings.maxQueued)
                        .arg(lane->channel->name()),
                    true);
        }
    }
    // A running window is not restarted, so a steady stream of alarms cannot put off sending: the
    // window ends burstMs after the notice that opened it.
    if (!m_burst.isActive())
        m_burst.start();
}

void Notifier::burstOver()
{
    for (const auto& lane : m_lanes) {
        // A busy lane goes on from delivered() and one in back-off from due(); dispatching the
        // latter here would cut its wait short.
        if (lane->sendingEnd < 0 && !lane->backoff->scheduled())
            dispatch(*lane);
    }
}

void Notifier::dispatch(Lane& lane)
{
    if (lane.sendingEnd >= 0)
        return;
    // Notices kept from an earlier run may be for other channels only.
    while (lane.next < end() && !(m_queue[std::size_t(lane.next - m_firstSeq)].lanes & lane.bit))
        ++lane.next;
    if (lane.next >= end())
        return;
    QList<AlarmNotice> batch;
    qint64 seq = lane.next;
    // Notices for other lanes are passed over but still counted in seq. With maxBatch 2 and this
    // lane's notices at 10, 12 and 13, the batch holds 10 and 12 and sendingEnd is 13.
    for (; seq < end() && batch.size() < m_settings.maxBatch; ++seq) {
        const Queued& queued = m_queue[std::size_t(seq - m_firstSeq)];
        if (queued.lanes & lane.bit)
            batch.append(queued.notice);
    }
    // Set before send(), so that the lane is already marked busy if the channel answers from
    // within the call.
    lane.sendingEnd = seq;
    lane.sendingCount = batch.size();
    lane.channel->send(batch);
}

void Notifier::delivered(Lane& lane)
{
    QString line =
        QStringLiteral("Notified by %1: %2 alarm(s)").arg(lane.channel->name()).arg(lane.sendingCount);
    if (lane.failures > 0)
        line += QStringLiteral(", after %1 failed tries").arg(lane.failures);
    if (lane.dropped > 0)
        line += QStringLiteral("; %1 older alarm(s) were dropped from the full queue").arg(lane.dropped);
    emit event(line, false);
    // While the message was on its way, the full queue may have pushed next beyond sendingEnd:
    // with 60 against 50, going back would point at notices already gone.
    lane.next = std::max(lane.next, lane.sendingEnd);
    lane.sendingEnd = -1;
    lane.failures = 0;
    lane.dropped = 0;
    lane.lastReason.clear();
    lane.backoff->reset();
    trim();
    // What came while it was on its way, once its own window is over.
    if (!m_burst.isActive())
        dispatch(lane);
}

void Notifier::failed(Lane& lane, const QString& reason)
{
    // The lane is free again but next stays, so the retry reads the queue afresh and may also
    // carry notices that came meanwhile.
    lane.sendingEnd = -1;
    ++lane.failures;
    const int waitMs = lane.backoff->schedule();
    // A server that stays down gives one journal line until the reason changes. The wait is
    // rounded up to whole seconds: 2500 ms reads as 3 s.
    if (lane.failures == 1 || reason != lane.lastReason)
        emit event(QStringLiteral("Cannot notify by %1: %2; trying again in %3 s, %4 alarm(s) wait")
                       .arg(lane.channel->name(), reason)
                       .arg((waitMs + 999) / 1000)
                       .arg(pendingFor(lane)),
                   true);
    lane.lastReason = reason;
}

void Notifier::trim()
{
    // The slowest lane decides: with lanes at 7 and 4, everything from 4 on is kept.
    qint64 keepFrom = end();
    for (const auto& lane : m_lanes)
        keepFrom = std::min(keepFrom, lane->next);
    while (m_firstSeq < keepFrom) {
        m_queue.pop_front();
        ++m_firstSeq;
    }
}

// Includes notices on their way, since next moves past them only on delivery.
qint64 Notifier::pendingFor(const Lane& lane) const
{
    qint64 count = 0;
    for (qint64 seq = std::max(lane.next, m_firstSeq); seq < end(); ++seq) {
        if (m_queue[std::size_t(seq - m_firstSeq)].lanes & lane.bit)
            ++count;
    }
    return count;
}

// The longest backlog of a single lane, not a sum: lanes with 3 and 5 waiting give 5, so an alarm
// two channels wait for is not counted twice.
int Notifier::waiting() const
{
    qint64 most = 0;
    for (const auto& lane : m_lanes)
        most = std::max(most, pendingFor(*lane));
    return int(most);
}

QList<WaitingNotice> Notifier::waitingNotices() const
{
    QList<WaitingNotice> waiting;
    for (qint64 seq = m_firstSeq; seq < end(); ++seq) {
        const Queued& queued = m_queue[std::size_t(seq - m_firstSeq)];
        QStringList channels;
        for (const auto& lane : m_lanes) {
            // Kinds are given instead of bits, because a bit depends on the order in which
            // channels are added and may mean another channel in the next run.
            if (lane->next <= seq && (queued.lanes & lane->bit))
                channels << lane->channel->kind();
        }
        if (!channels.isEmpty())
            waiting.append({queued.notice, channels});
    }
    return waiting;
}

// Channels must be added first: a lane starts at the end of the queue and would miss what is
// already there. Notices whose kinds match no lane are left out. The rest go straight to
// enqueue(), past quieted().
int Notifier::restore(const QList<WaitingNotice>& waiting)
{
    int queued = 0;
    for (const WaitingNotice& kept : waiting) {
        quint64 lanes = 0;
        for (const auto& lane : m_lanes) {
            if (kept.channels.contains(lane->channel->kind()))
                lanes |= lane->bit;
        }
        if (lanes == 0)
            continue;
        enqueue(kept.notice, lanes);
        ++queued;
    }
    return queued;
}
