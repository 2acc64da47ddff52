/*
 * Exports one function that builds the channels and hands them out as ChannelPart objects. Each
 * wrapper turns its channel's delivered and failed signals into a call of the callback given with
 * the send, and an AppError becomes a text and a false result.
 */
#include "ChannelPart.h"
#include "NotifyChannel.h"
#include "NotifyChannels.h"
#include "ground/AppError.h"

#include <memory>
#include <vector>

// The notification module: the channels with Qt Network and libcurl, loaded
// by the viewer when the owner first turns notifications on or tries them.
namespace {
class ModuleChannel : public ChannelPart
{
public:
    explicit ModuleChannel(std::unique_ptr<NotifyChannel> channel) : m_channel(std::move(channel))
    {
        // These connections have no context object, so they last as long as the sender, which this
        // object owns.
        QObject::connect(m_channel.get(), &NotifyChannel::delivered, [this] { finish(true, QString()); });
        QObject::connect(m_channel.get(), &NotifyChannel::failed,
                         [this](const QString& reason) { finish(false, reason); });
    }

    QString name() const override { return m_channel->name(); }
    QString kind() const override { return m_channel->kind(); }
    void send(const QList<AlarmNotice>& notices, Done done) override
    {
        // Stored before the send, so that an answer given during the send itself finds it.
        m_done = std::move(done);
        m_channel->send(notices);
    }

private:
    void finish(bool ok, const QString& reason)
    {
        // The member is emptied before the call: a second signal for the same send does nothing,
        // and a callback that starts another send does not get its new callback wiped.
        if (Done done = std::exchange(m_done, nullptr))
            done(ok, reason);
    }

    std::unique_ptr<NotifyChannel> m_channel;
    Done m_done;
};
} // namespace

extern "C" __attribute__((visibility("default"))) bool
qvlMakeNotifyChannels(const NotifyOptions& options, const Environment& clock,
                      std::vector<std::unique_ptr<ChannelPart>>& out, QString& failure)
{
    try {
        // make() ends before the first push_back, so when it throws, out is as it was.
        for (auto& channel : NotifyChannels::make(options, clock))
            out.push_back(std::make_unique<ModuleChannel>(std::move(channel)));
        return true;
    } catch (const AppError& error) {
        failure = error.text();
        return false;
    }
}
