/*
 * Makes the channels by calling a function in a shared module and wraps each part it returns, so
 * that callers see plain NotifyChannel objects. Notices go down through the wrapper to the part,
 * and the outcome comes back through a callback into finish().
 */
#include "ChannelPart.h"
#include "NotifyChannel.h"
#include "NotifyChannels.h"
#include "ground/AppError.h"
#include "ground/PartModule.h"

// The viewer: Qt Network and libcurl come with the notification module, on first use.
namespace {
// The module's channel behind the notifier's interface, its signals made here.
class LoadedChannel : public NotifyChannel
{
public:
    explicit LoadedChannel(std::unique_ptr<ChannelPart> part) : m_part(std::move(part)) {}

    QString name() const override { return m_part->name(); }
    QString kind() const override { return m_part->kind(); }
    void send(const QList<AlarmNotice>& notices) override
    {
        // The callback holds a bare this; the part that receives it is owned by this same object.
        m_part->send(notices, [this](bool ok, const QString& reason) { finish(ok, reason); });
    }

private:
    std::unique_ptr<ChannelPart> m_part;
};
} // namespace

std::vector<std::unique_ptr<NotifyChannel>> NotifyChannels::make(const NotifyOptions& options,
                                                                 const Environment& clock)
{
    // Looked up on the first call and kept for later ones. The signature is written out by hand
    // and must match qvlMakeNotifyChannels exactly, since a lookup by name cannot check types.
    static const auto make =
        PartModule::function<bool(const NotifyOptions&, const Environment&, std::vector<std::unique_ptr<ChannelPart>>&,
                                  QString&)>("qvl-battery-viewer-notify.so", "qvlMakeNotifyChannels");
    std::vector<std::unique_ptr<ChannelPart>> parts;
    QString failure;
    if (!make(options, clock, parts, failure))
        throw AppError(failure);
    std::vector<std::unique_ptr<NotifyChannel>> channels;
    for (auto& part : parts)
        channels.push_back(std::make_unique<LoadedChannel>(std::move(part)));
    return channels;
}
