#pragma once

#include "core/settings/OptionKey.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Where the logger tells the owner of its alarms: an ntfy topic, a webhook,
// e-mail. Secrets come from files of their own, never from the options.
struct NotifyOptions
{
    static constexpr int DefaultQuietMin = 30;
    static constexpr int MaxQuietMin = 7 * 24 * 60;

    QString ntfyUrl;
    QString ntfyTokenFile;
    QString webhookUrl;
    QString webhookSecretFile;
    QStringList emailTo;
    QString smtpUrl;
    QString smtpUser;
    QString smtpPasswordFile;
    QString smtpCaFile;
    QString from;
    int quietMin = DefaultQuietMin;

    bool any() const { return !ntfyUrl.isEmpty() || !webhookUrl.isEmpty() || !emailTo.isEmpty(); }

    static const QList<OptionKey>& keys();
    // Takes the keys of `values` (option name to text); an empty text when
    // they make sense, else what is wrong.
    static QString read(const QMap<QString, QString>& values, NotifyOptions& options);
    // Only takes them, as they are: what is wrong with the quiet time, else nothing.
    static QString parse(const QMap<QString, QString>& values, NotifyOptions& options);
    // Whether `options` make sense, as read() says it; the sender defaults to
    // an address that stands as the login.
    static QString check(NotifyOptions& options);
    // The same, and they must name a channel.
    static QString checkToSend(NotifyOptions& options);
    // The options as read() takes them: option name to text, the empty ones left out.
    QMap<QString, QString> values() const;
    bool operator==(const NotifyOptions&) const = default;
};
