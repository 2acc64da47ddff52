#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP POST at a time on Qt Network, never waited for: finished() says
// whether the server took it (a 2xx answer) and, if not, why, in words
// that hold the server's host but no path or query, which may be secrets.
class HttpPost : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 30000;

    explicit HttpPost(QObject* parent = nullptr);
    ~HttpPost() override;

    void post(const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body);

signals:
    void finished(bool ok, const QString& reason);

private:
    void onFinished();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
};
