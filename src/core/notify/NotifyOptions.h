#pragma once

#include "core/program/OptionKey.h"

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
};
