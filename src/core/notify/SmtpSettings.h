#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where and as whom e-mail is submitted: smtp://HOST:PORT (STARTTLS, which
// must succeed before the login) or smtps://HOST:PORT (TLS from the start).
struct SmtpSettings
{
    QString url;
    QString user; // empty: no login
    // Never logged, shown or written anywhere.
    QByteArray password;
    // Certificate authorities the server's certificate must chain to; empty: the system's.
    QString caFile;
    QString from;
    QStringList to;
};
