/*
 * Holds at most one Notifier and passes updates to it. apply() replaces it whole: the old one's
 * waiting notices go to the file, it is destroyed, and make() builds the next from the base
 * settings and the options and restores the file into it. Updates that arrive while it is off are
 * dropped.
 */
#include "NotifierSwitch.h"

#include "NotifyChannel.h"
#include "NotifyChannels.h"
#include "WaitingNoticeFile.h"
#include "ground/AppError.h"

NotifierSwitch::NotifierSwitch(const Environment& environment, const QString& waitingFile,
                               const Notifier::Settings& base, QObject* parent)
    : QObject(parent), m_environment(environment), m_waitingFile(waitingFile), m_base(base)
{
}

NotifierSwitch::~NotifierSwitch() = default;

void NotifierSwitch::apply(const NotifySetup& setup)
{
    if (m_notifier) {
        // Kept for the new notifier, or for the next start while off.
        if (const QString kept = keepWaiting(); !kept.isEmpty())
            emit event(kept, false);
        // Gone before make() runs, so an exception there leaves notifications off rather than on
        // with the old setup.
        m_notifier.reset();
    }
    if (setup.on)
        make(setup);
}

void NotifierSwitch::make(const NotifySetup& setup)
{
    NotifyOptions options = setup.channels;
    // Checked before m_notifier is set.
    if (const QString wrong = NotifyOptions::checkToSend(options); !wrong.isEmpty())
        throw AppError(QStringLiteral("Alarms are not sent: %1").arg(wrong));
    auto channels = NotifyChannels::make(options, m_environment);
    Notifier::Settings settings = m_base;
    settings.quietS = options.quietMin * 60;
    m_notifier = std::make_unique<Notifier>(settings);
    for (auto& channel : channels)
        m_notifier->addChannel(std::move(channel));
    // Connected before the restore, which may already report drops from a full queue. The channels
    // are in by then, because restoring matches notices to them by kind.
    connect(m_notifier.get(), &Notifier::event, this, &NotifierSwitch::event);
    QString problem;
    const QString restored = WaitingNoticeFile(m_waitingFile).restore(*m_notifier, &problem);
    if (!problem.isEmpty())
        emit event(problem, true);
    if (!restored.isEmpty())
        emit event(restored, false);
}

void NotifierSwitch::take(const StackUpdate& update)
{
    if (m_notifier)
        m_notifier->take(update);
}

// Writes the notices but leaves the notifier running.
QString NotifierSwitch::keepWaiting()
{
    if (!m_notifier)
        return QString();
    return WaitingNoticeFile(m_waitingFile)
        .keep(m_notifier->waitingNotices(), QStringLiteral("when notifications next start"));
}
