#pragma once

#include "NotifyChannel.h"
#include "SmtpSettings.h"

#include <QThread>

class Environment;
class SmtpSender;

// Sends each message as one e-mail to all recipients, by SMTP submission on
// a thread of its own.
class EmailChannel : public NotifyChannel
{
    Q_OBJECT
public:
    EmailChannel(const SmtpSettings& settings, const Environment& clock, QObject* parent = nullptr);
    ~EmailChannel() override;

    QString name() const override;
    QString kind() const override { return QStringLiteral("e-mail"); }
    void send(const QList<AlarmNotice>& notices) override;

private:
    const SmtpSettings m_settings;
    const Environment& m_clock;
    QThread m_thread;
    SmtpSender* m_sender;
};
