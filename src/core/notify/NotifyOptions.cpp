/*
 * Lists the command options for ntfy and webhook notifications and turns their texts into
 * NotifyOptions, checking form only: addresses are parsed but not contacted, and secret files are
 * not opened. The e-mail fields are not touched here. Problems come back as a text for the user,
 * and the first one found ends the reading.
 */
#include "NotifyOptions.h"

#include <QUrl>

const QList<OptionKey>& NotifyOptions::keys()
{
    static const QList<OptionKey> list{
        {"notify-ntfy", "URL", "Send alarms to this ntfy topic (https://ntfy.sh/TOPIC)."},
        {"notify-ntfy-token-file", "FILE", "File holding the ntfy access token."},
        {"notify-webhook", "URL", "POST each alarm as JSON to this address."},
        {"notify-webhook-secret-file", "FILE", "File holding a secret sent in the X-Webhook-Secret header."},
        {"notify-quiet", "MINUTES", "An alarm raised again within this time is not sent again (default 30)."},
    };
    return list;
}

namespace {
// The host is checked apart from validity, as "http:topic" parses well but has none. Text without
// a scheme is refused too; "HTTPS" in capitals passes because QUrl lowers the scheme.
bool isHttp(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

// Fields are filled before they are checked, so after a refusal options already holds some of the
// new values.
QString NotifyOptions::read(const QMap<QString, QString>& values, NotifyOptions& options)
{
    const auto value = [&](const char* key) { return values.value(QString::fromLatin1(key)).trimmed(); };
    options.ntfyUrl = value("notify-ntfy");
    options.ntfyTokenFile = value("notify-ntfy-token-file");
    options.webhookUrl = value("notify-webhook");
    options.webhookSecretFile = value("notify-webhook-secret-file");
    for (const auto& [key, url] : {std::pair{"notify-ntfy", options.ntfyUrl}, {"notify-webhook", options.webhookUrl}}) {
        if (!url.isEmpty() && !isHttp(url))
            return QStringLiteral("%1 must be an http:// or https:// address").arg(QString::fromLatin1(key));
    }
    // Without a text quietMin keeps the value it came with. Zero and 10080 (7 * 24 * 60) are
    // accepted, 10081 is not; ok is needed because toInt() gives 0 for text such as "abc", which
    // would pass the range.
    if (!value("notify-quiet").isEmpty()) {
        bool ok = false;
        options.quietMin = value("notify-quiet").toInt(&ok);
        if (!ok || options.quietMin < 0 || options.quietMin > MaxQuietMin)
            return QStringLiteral("notify-quiet must be 0 to %1 minutes, not \"%2\"")
                .arg(MaxQuietMin)
                .arg(value("notify-quiet"));
    }
    return QString();
}
