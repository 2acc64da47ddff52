#pragma once

#include "NotifyChannel.h"

#include <QByteArray>
#include <QUrl>

class HttpPost;

// Publishes to an ntfy topic: the alarm lines as the message, the title,
// priority and tags in ntfy's headers, the access token (if any) as a
// bearer token.
class NtfyChannel : public NotifyChannel
{
    Q_OBJECT
public:
    NtfyChannel(const QUrl& topicUrl, const QByteArray& token, QObject* parent = nullptr);

    QString name() const override;
    QString kind() const override { return QStringLiteral("ntfy"); }
    void send(const QList<AlarmNotice>& notices) override;

    // A header's text as ntfy reads it: as it is in ASCII, else RFC 2047.
    static QByteArray headerText(const QString& text);

private:
    QUrl m_url;
    QByteArray m_token;
    HttpPost* m_post;
};
