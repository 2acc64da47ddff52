/*
 * Posts notices as compact JSON to one address. send() builds the body with message(), which uses
 * object() for each alarm, and passes it to HttpPost, whose finished signal leads to finish(). The
 * static builders use nothing but their arguments, so the format can be produced without a
 * channel.
 */
#include "WebhookChannel.h"

#include "HttpPost.h"

#include <QJsonArray>
#include <QJsonDocument>

WebhookChannel::WebhookChannel(const QUrl& url, const QByteArray& secret, QObject* parent)
    : NotifyChannel(parent), m_url(url), m_secret(secret), m_post(new HttpPost(this))
{
    connect(m_post, &HttpPost::finished, this, &WebhookChannel::finish);
}

QString WebhookChannel::name() const
{
    // Only the host is shown; a path or query in the address, which may hold a key, stays out of
    // the name.
    return QStringLiteral("webhook at ") + m_url.host();
}

namespace {
// With its offset from UTC, so that a receiver elsewhere reads the same moment.
QString isoTime(const QDateTime& time)
{
    // Qt writes a local time without its offset. Converting to the offset it already has keeps the
    // clock reading and adds the offset: 14:00 at 7200 seconds ends in "T14:00:00+02:00".
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}
} // namespace

QJsonObject WebhookChannel::object(const AlarmNotice& notice)
{
    return QJsonObject{
        {QStringLiteral("event"), notice.eventName()},
        {QStringLiteral("stack"), notice.stack},
        {QStringLiteral("module"), notice.alarm.module},
        {QStringLiteral("cell"), notice.alarm.cell},
        {QStringLiteral("alarm"), notice.alarm.what},
        {QStringLiteral("value"), notice.alarm.value},
        {QStringLiteral("time"), isoTime(notice.time())},
        {QStringLiteral("kind"), Alarm::kindName(notice.alarm.kind)},
    };
}

QByteArray WebhookChannel::message(const QList<AlarmNotice>& notices)
{
    // A single notice is sent as the bare object, not as a list of one, so receivers must handle
    // both shapes.
    if (notices.size() == 1)
        return QJsonDocument(object(notices.first())).toJson(QJsonDocument::Compact);
    QJsonArray alarms;
    for (const AlarmNotice& notice : notices)
        alarms.append(object(notice));
    // Stack and time are those of the first notice; each entry under "alarms" has its own. Three
    // notices give a count of 3, and an empty list gives a count of 0 with empty texts.
    const QJsonObject burst{
        {QStringLiteral("event"), QStringLiteral("burst")},
        {QStringLiteral("stack"), notices.isEmpty() ? QString() : notices.first().stack},
        {QStringLiteral("time"), notices.isEmpty() ? QString() : isoTime(notices.first().time())},
        {QStringLiteral("count"), int(notices.size())},
        {QStringLiteral("alarms"), alarms},
    };
    return QJsonDocument(burst).toJson(QJsonDocument::Compact);
}

void WebhookChannel::send(const QList<AlarmNotice>& notices)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
    if (!m_secret.isEmpty())
        headers.append({SecretHeader, m_secret});
    m_post->post(m_url, headers, message(notices));
}
