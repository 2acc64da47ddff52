#pragma once

#include "AlarmNotice.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class Environment;
class NotifyChannel;
struct NotifyOptions;

// "Send a test message": one message by each channel the options name, at
// once and once, without the notifier's queue or retries, so that the owner
// learns at once whether each channel works.
class NotifyTest : public QObject
{
    Q_OBJECT
public:
    explicit NotifyTest(const Environment& environment, QObject* parent = nullptr);
    ~NotifyTest() override;

    // Throws AppError when the options cannot work (what is wrong with them,
    // a secret file that cannot be read). A test under way is dropped.
    void start(const NotifyOptions& options, const QString& stack);
    bool running() const { return m_pending > 0; }

    // The test message: an alarm raised now that says what it is.
    static AlarmNotice notice(const QString& stack, const QDateTime& time);

signals:
    // Once every channel answered: the names of those that delivered, and
    // "name: reason" of each that failed.
    void finished(const QStringList& delivered, const QStringList& failed);

private:
    void answered(std::size_t channel, bool ok, const QString& reason);

    const Environment& m_environment;
    std::vector<std::unique_ptr<NotifyChannel>> m_channels;
    int m_pending = 0;
    // Each channel's outcome, said in the channels' order once all answered.
    std::vector<bool> m_ok;
    std::vector<QString> m_reasons;
};
