/*
 * Builds the notification channels straight from the options: one for each target whose address is
 * set, in the order ntfy, webhook, e-mail. Secrets are read from their files while the channels
 * are made, so the finished channels hold the secret itself and not its path. The list is local
 * until it is returned, so an exception on the way leaves the caller without a half-built set.
 */
#include "NotifyChannels.h"

#include "EmailChannel.h"
#include "core/settings/NotifyOptions.h"
#include "NtfyChannel.h"
#include "WebhookChannel.h"
#include "ground/SecretFile.h"

#include <QUrl>

namespace {
// No path means no secret: the empty array makes the ntfy and webhook channels leave out their
// secret header.
QByteArray secret(const QString& path, const QString& what)
{
    return path.isEmpty() ? QByteArray() : SecretFile::read(path, what);
}
} // namespace

std::vector<std::unique_ptr<NotifyChannel>> NotifyChannels::make(const NotifyOptions& options,
                                                                 const Environment& clock)
{
    std::vector<std::unique_ptr<NotifyChannel>> channels;
    if (!options.ntfyUrl.isEmpty())
        channels.push_back(std::make_unique<NtfyChannel>(
            QUrl(options.ntfyUrl), secret(options.ntfyTokenFile, QStringLiteral("the ntfy token file"))));
    if (!options.webhookUrl.isEmpty())
        channels.push_back(std::make_unique<WebhookChannel>(
            QUrl(options.webhookUrl),
            secret(options.webhookSecretFile, QStringLiteral("the webhook secret file"))));
    if (!options.emailTo.isEmpty()) {
        SmtpSettings smtp;
        smtp.url = options.smtpUrl;
        smtp.user = options.smtpUser;
        smtp.password = secret(options.smtpPasswordFile, QStringLiteral("the mail server password file"));
        smtp.caFile = options.smtpCaFile;
        smtp.from = options.from;
        smtp.to = options.emailTo;
        channels.push_back(std::make_unique<EmailChannel>(smtp, clock));
    }
    return channels;
}
