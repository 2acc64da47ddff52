/*
 * Turns a batch of notices into one ntfy publish request, with the text in the body and the rest
 * in headers. The request goes out through HttpPost, whose finished signal leads straight to
 * finish().
 */
#include "NtfyChannel.h"

#include "HttpPost.h"
#include "NoticeText.h"

NtfyChannel::NtfyChannel(const QUrl& topicUrl, const QByteArray& token, QObject* parent)
    : NotifyChannel(parent), m_url(topicUrl), m_token(token), m_post(new HttpPost(this))
{
    connect(m_post, &HttpPost::finished, this, &NtfyChannel::finish);
}

QString NtfyChannel::name() const
{
    return QStringLiteral("ntfy at ") + m_url.host();
}

QByteArray NtfyChannel::headerText(const QString& text)
{
    // One character outside printable ASCII encodes the whole text, so a line break cannot split
    // the header. A lone é becomes "=?UTF-8?B?w6k=?=".
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
    }
    return text.toLatin1();
}

void NtfyChannel::send(const QList<AlarmNotice>& notices)
{
    const bool raised = NoticeText::anyRaised(notices);
    QList<QPair<QByteArray, QByteArray>> headers{
        {"Title", headerText(NoticeText::title(notices))},
        // 4 is ntfy's "high": a phone makes a sound for a raised alarm.
        {"Priority", raised ? "4" : "3"},
        {"Tags", raised ? "warning" : "white_check_mark"},
        {"Content-Type", "text/plain; charset=utf-8"},
    };
    if (!m_token.isEmpty())
        headers.append({"Authorization", "Bearer " + m_token});
    m_post->post(m_url, headers, NoticeText::body(notices).toUtf8());
}
