/*
 * Submits a ready-made message over SMTP with libcurl, blocking the calling thread until the
 * server has answered, a timeout strikes or abort() is called. send() sets up a new handle for
 * each message, libcurl pulls the text through readMessage() and polls the abort flag through
 * progress(). Each path through send() emits finished() once.
 */
#include "SmtpSender.h"

#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace {

// How far the message has been read. It only points to the message, which must live until the
// transfer ends.
struct Upload
{
    const QByteArray* message;
    qsizetype offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* data)
{
    auto* upload = static_cast<Upload*>(data);
    const size_t left = size_t(upload->message->size() - upload->offset);
    // Never more than the buffer holds or the message has left: 100000 bytes with a 65536 byte
    // buffer go as 65536, then 34464, then 0, which libcurl takes as the end.
    const size_t n = std::min(left, size * count);
    std::memcpy(buffer, upload->message->constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// A result other than 0 makes libcurl break off the transfer. The flag is not cleared by send(),
// so it also stops later submissions of the same sender.
int progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool>*>(data)->load() ? 1 : 0;
}

// The envelope wants the bare address of "Name <address>".
QByteArray envelope(const QString& address)
{
    // The last bracket counts, so one inside the display name does no harm. "Name <box>" and plain
    // "box" both give "<box>".
    const qsizetype open = address.lastIndexOf(QLatin1Char('<'));
    const QString bare = open >= 0 ? address.mid(open + 1).section(QLatin1Char('>'), 0, 0) : address;
    return "<" + bare.trimmed().toUtf8() + ">";
}

struct CurlDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

SmtpSender::SmtpSender(const SmtpSettings& settings) : m_settings(settings) {}

void SmtpSender::send(const QByteArray& message)
{
    const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        emit finished(false, QStringLiteral("libcurl could not start"));
        return;
    }
    std::unique_ptr<curl_slist, CurlDeleter> recipients;
    // curl_slist_append() returns the head of the list, mostly the same pointer as before. Without
    // release(), reset() would free the very list it is given.
    for (const QString& to : m_settings.to)
        recipients.reset(curl_slist_append(recipients.release(), envelope(to).constData()));
    const QByteArray url = m_settings.url.toUtf8();
    const QByteArray from = envelope(m_settings.from);
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray caFile = m_settings.caFile.toLocal8Bit();
    Upload upload{&message};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // An address with any other scheme fails instead of being opened by one of libcurl's other
    // protocols.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS or nothing: the login never goes over a plain line.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_settings.password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy this list; it must stay alive until the transfer is over, as must the
    // upload and the error buffer.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeoutS));
    // This bounds the whole submission, the connecting included.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(TimeoutS));
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Progress is off by default, and without this line progress() would not be called and abort()
    // would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &m_abort);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK) {
        emit finished(true, QString());
        return;
    }
    // libcurl's texts name the server and what it said, never the login.
    const QString host = QUrl(m_settings.url).host();
    QString reason = QString::fromUtf8(error).trimmed();
    // The error buffer starts zeroed and libcurl may leave it so; the general text for the code
    // then stands in.
    if (reason.isEmpty())
        reason = QString::fromUtf8(curl_easy_strerror(result));
    emit finished(false, QStringLiteral("%1: %2").arg(host, reason));
}
