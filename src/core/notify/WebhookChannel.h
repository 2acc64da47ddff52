#pragma once

#include "NotifyChannel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

class HttpPost;

// POSTs one JSON object a message: for one alarm its fields (event, stack,
// module, cell, alarm, value, time, kind); for several, event "burst" with
// the list under "alarms". The secret, if any, goes in a header of its own.
class WebhookChannel : public NotifyChannel
{
    Q_OBJECT
public:
    static inline const QByteArray SecretHeader = "X-Webhook-Secret";

    WebhookChannel(const QUrl& url, const QByteArray& secret, QObject* parent = nullptr);

    QString name() const override;
    QString kind() const override { return QStringLiteral("webhook"); }
    void send(const QList<AlarmNotice>& notices) override;

    static QJsonObject object(const AlarmNotice& notice);
    static QByteArray message(const QList<AlarmNotice>& notices);

private:
    QUrl m_url;
    QByteArray m_secret;
    HttpPost* m_post;
};
