/*
 * Turns a list of notices into one finished mail on the caller's thread and queues its bytes to a
 * sender that lives on a worker thread. The sender's answer comes back through finish(), which
 * emits delivered() or failed().
 */
#include "EmailChannel.h"

#include "MailMessage.h"
#include "NoticeText.h"
#include "SmtpSender.h"
#include "ground/Environment.h"

#include <QCoreApplication>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

EmailChannel::EmailChannel(const SmtpSettings& settings, const Environment& clock, QObject* parent)
    : NotifyChannel(parent), m_settings(settings), m_clock(clock), m_sender(new SmtpSender(settings))
{
    // Once, before any thread of libcurl's runs.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_thread.setObjectName(QStringLiteral("smtp"));
    // The sender is made without a parent because Qt refuses to move an object that has one; the
    // destructor deletes it instead.
    m_sender->moveToThread(&m_thread);
    connect(m_sender, &SmtpSender::finished, this, &EmailChannel::finish);
    m_thread.start();
}

EmailChannel::~EmailChannel()
{
    // Called straight from this thread: the worker's event loop can act on quit() only once a
    // running send returns.
    m_sender->abort();
    m_thread.quit();
    m_thread.wait();
    delete m_sender;
}

QString EmailChannel::name() const
{
    return QStringLiteral("e-mail by %1").arg(QUrl(m_settings.url).host());
}

void EmailChannel::send(const QList<AlarmNotice>& notices)
{
    const QByteArray message = MailMessage::make(
        m_settings.from, m_settings.to, NoticeText::title(notices),
        NoticeText::body(notices) + QStringLiteral("\n\n-- \n%1\n").arg(QCoreApplication::applicationName()),
        m_clock.now());
    QMetaObject::invokeMethod(
        m_sender, [sender = m_sender, message] { sender->send(message); }, Qt::QueuedConnection);
}
