#pragma once

#include "SmtpSettings.h"

#include <QObject>

#include <atomic>

// Submits one message at a time with libcurl, on the thread it was moved
// to, so that a slow or silent server never holds the event loop.
class SmtpSender : public QObject
{
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutS = 15;
    static constexpr int TimeoutS = 60;

    explicit SmtpSender(const SmtpSettings& settings);

    // Runs on the sender's thread; finished() says how it went.
    void send(const QByteArray& message);
    // From any thread: a submission under way ends as soon as it can.
    void abort() { m_abort = true; }

signals:
    void finished(bool ok, const QString& reason);

private:
    const SmtpSettings m_settings;
    std::atomic<bool> m_abort{false};
};
