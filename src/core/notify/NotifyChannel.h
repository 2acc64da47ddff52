#pragma once

#include "AlarmNotice.h"

#include <QList>
#include <QObject>
#include <QString>

// A way to tell the owner: ntfy, a webhook, e-mail. It sends one message
// for a list of notices without waiting for it and answers with
// delivered() or failed(); the notifier sends it nothing more meanwhile.
class NotifyChannel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "ntfy at ntfy.sh": the kind and the server, never a path, a token or a
    // topic, which may be secrets.
    virtual QString name() const = 0;
    // "ntfy", "webhook" or "e-mail": what names the channel in the file of
    // waiting notices, so that a changed server still gets them.
    virtual QString kind() const = 0;
    virtual void send(const QList<AlarmNotice>& notices) = 0;

signals:
    void delivered();
    // `reason` says what went wrong, without a secret.
    void failed(const QString& reason);

protected:
    // delivered() or failed(), as a sender finished.
    void finish(bool ok, const QString& reason)
    {
        if (ok)
            emit delivered();
        else
            emit failed(reason);
    }
};
