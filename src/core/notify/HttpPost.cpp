/*
 * Posts a body and turns the reply into one finished() signal with a result and a reason. post()
 * keeps the running reply in m_reply, onFinished() clears it and words the outcome, and the
 * destructor aborts a reply still running. There is room for a single reply, so a caller waits for
 * finished() before it posts again.
 */
#include "HttpPost.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Qt's own error texts may hold the whole address, path and query too.
QString errorName(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the server closed the connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS handshake failed (certificate not trusted?)");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("network not available");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("proxy not reachable");
    default:
        return QStringLiteral("network error %1").arg(int(error));
    }
}

} // namespace

HttpPost::HttpPost(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

HttpPost::~HttpPost()
{
    if (m_reply) {
        // Disconnected first, because abort() emits the reply's finished(), which would call
        // onFinished() on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void HttpPost::post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                    const QByteArray& body)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // Qt aborts a transfer on which nothing has moved for this long and reports
    // OperationCanceledError, which onFinished() words as a missing answer.
    request.setTransferTimeout(TimeoutMs);
    // A server that moved the address is not followed to where a secret header could leak.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_network->post(request, body);
    connect(m_reply, &QNetworkReply::finished, this, &HttpPost::onFinished);
}

void HttpPost::onFinished()
{
    // Cleared before the signal goes out, so that a slot on finished() may call post() at once.
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    // Not a plain delete: this runs inside a signal of the reply itself.
    reply->deleteLater();
    // Without an HTTP answer the attribute is invalid and the status becomes 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        emit finished(true, QString());
        return;
    }
    // Qt's error texts name the whole address; only the host is said.
    QString reason;
    // The status comes before the error code, since a 404 sets both. A redirect that is not
    // followed also ends here, for example as "answered HTTP 302".
    if (status > 0) {
        reason = QStringLiteral("%1 answered HTTP %2 %3")
                     .arg(reply->url().host())
                     .arg(status)
                     .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        reason =
            QStringLiteral("%1 did not answer within %2 s").arg(reply->url().host()).arg(TimeoutMs / 1000);
    } else {
        reason = QStringLiteral("%1: %2").arg(reply->url().host(), errorName(reply->error()));
    }
    // The reason phrase may be empty, which would leave a space at the end.
    emit finished(false, reason.trimmed());
}
