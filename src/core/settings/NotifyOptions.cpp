/*
 * Converts a map of option names and texts into notification options and back, and judges whether
 * they fit together. parse() takes the texts over and refuses a bad quiet time; check() judges
 * addresses and combinations and fills in a missing sender; read() runs the two in that order.
 * values() goes the other way and leaves out what is empty or at its default. Errors come back as
 * texts, an empty one meaning success. The option names are spelled out again in keys(), parse(),
 * check() and values(), so a renamed option has to change in each place.
 */
#include "NotifyOptions.h"

#include <QUrl>

const QList<OptionKey>& NotifyOptions::keys()
{
    // NotifySettings walks this list to know which keys to load and save, so an option missing
    // here would be neither read from nor written to the settings file.
    static const QList<OptionKey> list{
        {"notify-ntfy", "URL", "Send alarms to this ntfy topic (https://ntfy.sh/TOPIC)."},
        {"notify-ntfy-token-file", "FILE", "File holding the ntfy access token."},
        {"notify-webhook", "URL", "POST each alarm as JSON to this address."},
        {"notify-webhook-secret-file", "FILE", "File holding a secret sent in the X-Webhook-Secret header."},
        {"notify-email", "ADDRESS[,...]", "Mail alarms to these addresses (needs smtp)."},
        {"notify-from", "ADDRESS", "Sender of the alarm mails (default: smtp-user when it is an address)."},
        {"notify-quiet", "MINUTES", "An alarm raised again within this time is not sent again (default 30)."},
        {"smtp", "URL", "Mail server: smtp://host:587 (STARTTLS) or smtps://host:465."},
        {"smtp-user", "USER", "Login at the mail server."},
        {"smtp-password-file", "FILE", "File holding the mail server password."},
        {"smtp-ca-file", "FILE", "Certificate authorities for the mail server (default: the system's)."},
    };
    return list;
}

namespace {
bool isHttp(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
} // namespace

QString NotifyOptions::read(const QMap<QString, QString>& values, NotifyOptions& options)
{
    // check() runs only on options that parsed. After a parse error `options` already holds the
    // other fields, but the quiet time it had before.
    const QString wrong = parse(values, options);
    return wrong.isEmpty() ? check(options) : wrong;
}

QString NotifyOptions::parse(const QMap<QString, QString>& values, NotifyOptions& options)
{
    // A missing key reads as an empty text, the same as a blank one.
    const auto value = [&](const char* key) { return values.value(QString::fromLatin1(key)).trimmed(); };
    options.ntfyUrl = value("notify-ntfy");
    options.ntfyTokenFile = value("notify-ntfy-token-file");
    options.webhookUrl = value("notify-webhook");
    options.webhookSecretFile = value("notify-webhook-secret-file");
    // SkipEmptyParts drops "" but not a part made of blanks, hence the second test: "one, ,two,"
    // gives "one" and "two".
    for (const QString& address : value("notify-email").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!address.trimmed().isEmpty())
            options.emailTo << address.trimmed();
    }
    options.smtpUrl = value("smtp");
    options.smtpUser = value("smtp-user");
    options.smtpPasswordFile = value("smtp-password-file");
    options.smtpCaFile = value("smtp-ca-file");
    options.from = value("notify-from");
    // A blank quiet time leaves the value `options` came with. Otherwise 0 to 10080 (seven days)
    // is taken; "-1", "10081" and "1h" are refused.
    if (!value("notify-quiet").isEmpty()) {
        bool ok = false;
        const int quietMin = value("notify-quiet").toInt(&ok);
        if (!ok || quietMin < 0 || quietMin > MaxQuietMin)
            return QStringLiteral("notify-quiet must be 0 to %1 minutes, not \"%2\"")
                .arg(MaxQuietMin)
                .arg(value("notify-quiet"));
        options.quietMin = quietMin;
    }
    return QString();
}

QString NotifyOptions::check(NotifyOptions& options)
{
    // An empty address passes, as a channel left out is no error here; checkToSend() is the one
    // that asks for a channel.
    for (const auto& [key, url] :
         {std::pair{"notify-ntfy", options.ntfyUrl}, {"notify-webhook", options.webhookUrl}}) {
        if (!url.isEmpty() && !isHttp(url))
            return QStringLiteral("%1 must be an http:// or https:// address").arg(QString::fromLatin1(key));
    }
    for (const QString& address : std::as_const(options.emailTo)) {
        if (!address.contains(QLatin1Char('@')))
            return QStringLiteral("notify-email: \"%1\" is no mail address").arg(address);
    }
    if (!options.smtpUrl.isEmpty()) {
        const QUrl url(options.smtpUrl, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("smtp") && url.scheme() != QLatin1String("smtps")))
            return QStringLiteral("smtp must be smtp://host:port or smtps://host:port");
        if (!url.userInfo().isEmpty())
            return QStringLiteral(
                "smtp: give the login with smtp-user and smtp-password-file, not in the address");
    }
    if (!options.emailTo.isEmpty() && options.smtpUrl.isEmpty())
        return QStringLiteral("notify-email needs a mail server: smtp smtp://host:port");
    if (!options.smtpPasswordFile.isEmpty() && options.smtpUser.isEmpty())
        return QStringLiteral("smtp-password-file needs smtp-user");
    // This must come before the sender test below: with a login that contains "@" and no
    // notify-from, the login becomes the sender and mail is accepted. It changes `options`, so
    // values() will then list the address under notify-from.
    if (options.from.isEmpty() && options.smtpUser.contains(QLatin1Char('@')))
        options.from = options.smtpUser;
    if (!options.emailTo.isEmpty() && !options.from.contains(QLatin1Char('@')))
        return QStringLiteral("notify-email needs a sender address: notify-from ADDRESS");
    return QString();
}

QString NotifyOptions::checkToSend(NotifyOptions& options)
{
    // A malformed option is reported ahead of a missing channel.
    const QString wrong = check(options);
    if (wrong.isEmpty() && !options.any())
        return QStringLiteral("no channel is given: an ntfy topic, a webhook or a mail address");
    return wrong;
}

QMap<QString, QString> NotifyOptions::values() const
{
    // The default quiet time of 30 becomes an empty text and is dropped below, while 0 stays as
    // "0". The addresses are joined with ", ", which parse() splits and trims again.
    const QMap<QString, QString> all{
        {QStringLiteral("notify-ntfy"), ntfyUrl},
        {QStringLiteral("notify-ntfy-token-file"), ntfyTokenFile},
        {QStringLiteral("notify-webhook"), webhookUrl},
        {QStringLiteral("notify-webhook-secret-file"), webhookSecretFile},
        {QStringLiteral("notify-email"), emailTo.join(QStringLiteral(", "))},
        {QStringLiteral("notify-from"), from},
        {QStringLiteral("notify-quiet"), quietMin == DefaultQuietMin ? QString() : QString::number(quietMin)},
        {QStringLiteral("smtp"), smtpUrl},
        {QStringLiteral("smtp-user"), smtpUser},
        {QStringLiteral("smtp-password-file"), smtpPasswordFile},
        {QStringLiteral("smtp-ca-file"), smtpCaFile},
    };
    QMap<QString, QString> given;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value().isEmpty())
            given.insert(it.key(), it.value());
    }
    return given;
}
