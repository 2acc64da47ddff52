/*
 * Makes a channel for each address set, ntfy before webhook, and hands ownership to the caller;
 * with neither address the list is empty.
 */
#include "NotifyChannels.h"

#include "NotifyOptions.h"
#include "NtfyChannel.h"
#include "WebhookChannel.h"
#include "ground/SecretFile.h"

#include <QUrl>

namespace {
// No path means no secret: the result is empty and no file is read. Otherwise `what` is passed
// along to describe the file.
QByteArray secret(const QString& path, const QString& what)
{
    return path.isEmpty() ? QByteArray() : SecretFile::read(path, what);
}
} // namespace

std::vector<std::unique_ptr<NotifyChannel>> NotifyChannels::make(const NotifyOptions& options)
{
    std::vector<std::unique_ptr<NotifyChannel>> channels;
    if (!options.ntfyUrl.isEmpty())
        channels.push_back(std::make_unique<NtfyChannel>(
            QUrl(options.ntfyUrl), secret(options.ntfyTokenFile, QStringLiteral("the ntfy token file"))));
    if (!options.webhookUrl.isEmpty())
        channels.push_back(std::make_unique<WebhookChannel>(
            QUrl(options.webhookUrl),
            secret(options.webhookSecretFile, QStringLiteral("the webhook secret file"))));
    return channels;
}
