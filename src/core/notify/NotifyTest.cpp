/*
 * Sends one test message through a fresh set of channels and reports once all of them have
 * answered. start() makes the channels and sends, each answer lands in answered() under its
 * channel's index, and the last one emits finished(). The pending count and the two outcome lists
 * must fit the current channels, so they are reset together.
 */
#include "NotifyTest.h"

#include "NotifyChannel.h"
#include "NotifyChannels.h"
#include "core/settings/NotifyOptions.h"
#include "ground/AppError.h"
#include "ground/Environment.h"

#include <QTimer>

NotifyTest::NotifyTest(const Environment& environment, QObject* parent)
    : QObject(parent), m_environment(environment)
{
}

NotifyTest::~NotifyTest() = default;

// The stack goes into both the notice and its alarm, since each has a field for it.
AlarmNotice NotifyTest::notice(const QString& stack, const QDateTime& time)
{
    AlarmNotice notice;
    notice.stack = stack;
    notice.alarm.stack = stack;
    notice.alarm.kind = AlarmKind::Limit;
    notice.alarm.subject = QStringLiteral("test");
    notice.alarm.what = QStringLiteral("Test message: alarms reach you this way");
    notice.alarm.value = QStringLiteral("test");
    notice.alarm.raised = time;
    return notice;
}

// Everything that can refuse the options comes first: when the check or make() throws, a test
// already under way still has its channels and its count.
void NotifyTest::start(const NotifyOptions& given, const QString& stack)
{
    NotifyOptions options = given;
    if (const QString wrong = NotifyOptions::checkToSend(options); !wrong.isEmpty())
        throw AppError(QStringLiteral("No test message was sent: %1").arg(wrong));
    auto channels = NotifyChannels::make(options, m_environment);
    // The channels of a test under way go later: one may be telling of its end.
    for (auto& old : m_channels)
        old.release()->deleteLater();
    m_channels = std::move(channels);
    // The full count is set before the first send. Counted up in the loop instead, a channel that
    // answers during its own send would bring the count to zero and finish the test too early.
    m_pending = int(m_channels.size());
    m_ok.assign(m_channels.size(), false);
    m_reasons.assign(m_channels.size(), QString());
    const QList<AlarmNotice> message{notice(stack, m_environment.now())};
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        NotifyChannel* channel = m_channels[i].get();
        // Connected before the send so that an immediate answer is not missed. The index is
        // captured by value and ties the answer to its place in the lists.
        connect(channel, &NotifyChannel::delivered, this, [this, i] { answered(i, true, {}); });
        connect(channel, &NotifyChannel::failed, this,
                [this, i](const QString& reason) { answered(i, false, reason); });
        channel->send(message);
    }
}

void NotifyTest::answered(std::size_t channel, bool ok, const QString& reason)
{
    m_ok[channel] = ok;
    m_reasons[channel] = reason;
    // With three channels the count goes 3, 2, 1 and the first two answers return here; the third
    // reaches 0 and reports for all.
    if (--m_pending > 0)
        return;
    QStringList delivered;
    QStringList failed;
    // Walking by index gives the same order in each report, whichever channel answered first.
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        if (m_ok[i])
            delivered << m_channels[i]->name();
        else
            failed << m_channels[i]->name() + QStringLiteral(": ") + m_reasons[i];
    }
    emit finished(delivered, failed);
}
